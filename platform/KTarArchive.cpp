// The tar reader: ustar and the old (v7) format, regular files only. Entries
// are read in place with pread; a damaged header ends the index there.

#include "KResourceArchive.h"

#include "KSystem.h"

#include <cstring>
#include <unistd.h>

namespace {

// Indexes the regular files of a tar file once, then hands out handles onto byte ranges of the
// same descriptor. The opener walks from header to header: it checks the sum, decodes size, time
// and name, stores the data offset under the normalised name, and jumps over the data to the next
// 512-byte boundary. A file whose first block is no valid header gives null, while later damage
// ends the walk and keeps what was indexed so far. The descriptor is not closed here on a null
// return, so it stays with the caller.
constexpr int kBlock = 512;

class KTarArchive : public KResourceArchive {
public:
    KResourceHandle* open(const KArchiveEntry& entry, int* result) override
    {
        *result = K_RES_OK;
        // The handle gets a shared reference to the archive along with the descriptor, so the
        // archive object can outlive the caller's own pointer while a handle holds it.
        return new KRangeHandle(shared_from_this(), fd, false, entry.offset, entry.size);
    }
};

// An octal field (blanks and NULs around it ignored), or GNU's base-256 form.
bool readNumber(const unsigned char* field, int length, uint64_t* value)
{
    uint64_t v = 0;
    if (field[0] & 0x80) {
        for (int i = 1; i < length; i++) {
            // Tested before the shift: a set top byte would be pushed out of the 64 bits.
            if (v >> 56)
                return false;
            v = (v << 8) | field[i];
        }
        *value = v;
        return true;
    }
    int i = 0;
    while (i < length && (field[i] == ' ' || field[i] == 0))
        i++;
    for (; i < length && field[i] >= '0' && field[i] <= '7'; i++) {
        // Refuses before multiplying by 8 can overflow. The octal text "1750" gives 1, 15, 125,
        // then 1000; a field with no digits reads as 0.
        if (v >> 60)
            return false;
        v = v * 8 + static_cast<uint64_t>(field[i] - '0');
    }
    *value = v;
    return true;
}

bool allZero(const unsigned char* block)
{
    for (int i = 0; i < kBlock; i++)
        if (block[i])
            return false;
    return true;
}

// Both the unsigned and the (historic) signed header sums are accepted.
bool checksumMatches(const unsigned char* h)
{
    uint64_t stored;
    if (!readNumber(h + 148, 8, &stored))
        return false;
    long unsignedSum = 0, signedSum = 0;
    for (int i = 0; i < kBlock; i++) {
        // The sum was made before it could be stored, so its own eight bytes count as blanks.
        const bool inField = i >= 148 && i < 156;
        unsignedSum += inField ? ' ' : h[i];
        signedSum += inField ? ' ' : static_cast<signed char>(h[i]);
    }
    return static_cast<long>(stored) == unsignedSum || static_cast<long>(stored) == signedSum;
}

std::string fieldText(const unsigned char* field, int length)
{
    int n = 0;
    // A name that fills its field has no closing NUL, so the field length must bound the scan.
    while (n < length && field[n])
        n++;
    return std::string(reinterpret_cast<const char*>(field), static_cast<size_t>(n));
}

}  // namespace

std::shared_ptr<KResourceArchive> kOpenTarArchive(const char* path, int fd, int64_t fileSize)
{
    unsigned char h[kBlock];
    auto archive = std::make_shared<KTarArchive>();
    uint64_t offset = 0;
    bool first = true;
    while (offset + kBlock <= static_cast<uint64_t>(fileSize)) {
        if (::pread(fd, h, kBlock, static_cast<off_t>(offset)) != kBlock)
            break;
        if (allZero(h))
            break;  // end of archive
        if (!checksumMatches(h)) {
            if (first)
                return nullptr;  // not a tar at all
            KSystem::log("Resource: damaged tar header at %llu in '%s'", static_cast<unsigned long long>(offset), path);
            break;
        }
        first = false;
        uint64_t size = 0, mtime = 0;
        readNumber(h + 124, 12, &size);
        readNumber(h + 136, 12, &mtime);
        std::string name = fieldText(h, 100);
        if (std::memcmp(h + 257, "ustar", 5) == 0) {
            const std::string prefix = fieldText(h + 345, 155);
            if (!prefix.empty())
                name = prefix + "/" + name;
        }
        const char type = static_cast<char>(h[156]);
        const uint64_t data = offset + kBlock;
        // The size is compared alone first, so that a huge value cannot wrap data + size round to
        // a small number.
        if (size > static_cast<uint64_t>(fileSize) || data + size > static_cast<uint64_t>(fileSize)) {
            KSystem::log("Resource: truncated tar entry '%s' in '%s'", name.c_str(), path);
            break;
        }
        // Type '0', NUL from the old format and '7' are files; the old format marks a folder with
        // a trailing slash.
        const bool regular = (type == '0' || type == 0 || type == '7') && !name.empty() && name.back() != '/';
        if (regular) {
            const std::string key = kNormaliseEntryName(name);
            if (!key.empty() && !archive->entries.count(key)) {
                KArchiveEntry e;
                e.name = name;
                e.size = static_cast<int64_t>(size);
                // Seconds become nanoseconds. The bound keeps the product under 2^64; a time of 0
                // or beyond the bound becomes 1.
                e.stamp = mtime > 0 && mtime < 18000000000ull ? mtime * 1000000000ull : 1;
                e.offset = data;
                archive->entries.emplace(key, std::move(e));
            }
        }
        // Entries that were not indexed are stepped over too. A size of 1000 rounds up to 1024, a
        // size of 0 adds nothing.
        offset = data + (size + kBlock - 1) / kBlock * kBlock;
    }
    if (first)
        return nullptr;
    archive->path = path;
    archive->fd = fd;
    archive->fileSize = fileSize;
    return archive;
}
