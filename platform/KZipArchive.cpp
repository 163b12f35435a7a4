// The zip reader: minizip reads the directory and finds each entry's bytes;
// handles then read those bytes with pread on the shared descriptor, decrypt
// and inflate them themselves, so threads read entries side by side.

#include "KResourceArchive.h"

#include "KSystem.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

// What minizip's "file name" points to: the archive's descriptor and size.
struct ZipSource {
    // Borrowed: closing a minizip stream frees only the ZipStream, so the descriptor stays open
    // for the handles.
    int fd;
    int64_t size;
};

// One minizip stream: its own position over the shared descriptor, and a
// small read-ahead, since minizip reads its headers a byte or two at a time.
struct ZipStream {
    static constexpr int kCache = 4096;
    int fd;
    int64_t size;
    // Passed to pread as an explicit offset. The descriptor's own file offset is never used or
    // moved, which is what lets several streams and handles share it.
    int64_t position;
    int error;
    // The cache holds archive bytes from cacheStart up to, not including, cacheStart +
    // cacheLength. A length of 0 makes the first read miss.
    int64_t cacheStart;
    int cacheLength;
    unsigned char cache[kCache];
};

voidpf ZCALLBACK zipOpen(voidpf, const void* name, int mode)
{
    if (!name || (mode & ZLIB_FILEFUNC_MODE_WRITE))
        return nullptr;
    // minizip hands the "name" through untouched, so this is the address of the archive's
    // ZipSource given to unzOpen2_64.
    const ZipSource* src = static_cast<const ZipSource*>(name);
    ZipStream* s = new ZipStream;
    s->fd = src->fd;
    s->size = src->size;
    s->position = 0;
    s->error = 0;
    s->cacheStart = 0;
    s->cacheLength = 0;
    return s;
}

// Serves what it can from the cache, then reads either straight into the caller's buffer or
// through a cache refill. It returns fewer bytes than asked at the end of the file or on an error;
// zipError tells the two apart.
uLong ZCALLBACK zipRead(voidpf, voidpf stream, void* buf, uLong size)
{
    ZipStream* s = static_cast<ZipStream*>(stream);
    unsigned char* out = static_cast<unsigned char*>(buf);
    uLong done = 0;
    while (done < size) {
        // Seeks leave the cache alone, so the position may lie outside it. With cacheStart 8192
        // and position 8190 the offset is -2, which counts as a miss.
        const int64_t offset = s->position - s->cacheStart;
        if (offset >= 0 && offset < s->cacheLength) {
            const uLong n = std::min<uLong>(size - done, static_cast<uLong>(s->cacheLength - offset));
            std::memcpy(out + done, s->cache + offset, n);
            done += n;
            s->position += static_cast<int64_t>(n);
            continue;
        }
        // The test is on what remains: a 10000-byte read with 100 bytes cached copies those 100,
        // then reads the other 9900 directly and leaves the cache as it was.
        if (size - done >= static_cast<uLong>(ZipStream::kCache)) {
            // Large reads go straight through.
            const ssize_t n = ::pread(s->fd, out + done, size - done, static_cast<off_t>(s->position));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                s->error = n < 0;
                break;
            }
            done += static_cast<uLong>(n);
            s->position += n;
            continue;
        }
        const ssize_t n = ::pread(s->fd, s->cache, ZipStream::kCache, static_cast<off_t>(s->position));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means end of file, which is a short read and not an error.
        if (n <= 0) {
            s->error = n < 0;
            break;
        }
        // Only the cache is filled here; the next turn of the loop copies from it and moves the
        // position.
        s->cacheStart = s->position;
        s->cacheLength = static_cast<int>(n);
    }
    return done;
}

uLong ZCALLBACK zipWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK zipTell(voidpf, voidpf stream)
{
    return static_cast<ZPOS64_T>(static_cast<ZipStream*>(stream)->position);
}

// Moves the stream's position only, with no system call. A target past the end is accepted, and
// the next read there returns 0 bytes.
long ZCALLBACK zipSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    ZipStream* s = static_cast<ZipStream*>(stream);
    int64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = s->position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = s->size;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    // The offset arrives unsigned; the cast turns a wrapped negative one back, so 2^64 - 4 from
    // the current position means 4 bytes back.
    const int64_t target = base + static_cast<int64_t>(offset);
    if (target < 0)
        return -1;
    s->position = target;
    return 0;
}

int ZCALLBACK zipClose(voidpf, voidpf stream)
{
    delete static_cast<ZipStream*>(stream);
    return 0;
}

int ZCALLBACK zipError(voidpf, voidpf stream)
{
    return static_cast<ZipStream*>(stream)->error;
}

zlib_filefunc64_def zipFunctions()
{
    zlib_filefunc64_def f;
    f.zopen64_file = zipOpen;
    f.zread_file = zipRead;
    f.zwrite_file = zipWrite;
    f.ztell64_file = zipTell;
    f.zseek64_file = zipSeek;
    f.zclose_file = zipClose;
    f.zerror_file = zipError;
    // No shared state is needed: each callback finds its own in the stream pointer that zipOpen
    // returned.
    f.opaque = nullptr;
    return f;
}

// Zip times are local wall-clock fields; they are read as UTC so the stamp
// does not depend on the machine's time zone.
uint64_t entryStamp(const tm_unz& t)
{
    struct tm tmv;
    std::memset(&tmv, 0, sizeof(tmv));
    tmv.tm_sec = static_cast<int>(t.tm_sec);
    tmv.tm_min = static_cast<int>(t.tm_min);
    tmv.tm_hour = static_cast<int>(t.tm_hour);
    tmv.tm_mday = static_cast<int>(t.tm_mday);
    tmv.tm_mon = static_cast<int>(t.tm_mon);
    // minizip gives the full year while struct tm counts from 1900, so 2008 becomes 108. Months
    // count from 0 in both and need no shift.
    tmv.tm_year = static_cast<int>(t.tm_year) - 1900;
    const time_t secs = timegm(&tmv);
    // Seconds become nanoseconds. A date that can't be converted (-1) or isn't after 1970 began
    // gives 1, so the stamp is never 0.
    return secs > 0 ? static_cast<uint64_t>(secs) * 1000000000ull : 1;
}

class KZipArchive;

uint32_t le16(const unsigned char* p);
uint32_t le32(const unsigned char* p);
uint64_t le64(const unsigned char* p);

// The traditional zip encryption's key schedule (public since 1989).
class ZipCrypt {
public:
    // Must run before decrypt, which needs the table and the keys. Running it again puts the
    // keystream back at the entry's first raw byte.
    void init(const std::string& password)
    {
        table = get_crc_table();
        keys[0] = 0x12345678u;
        keys[1] = 0x23456789u;
        keys[2] = 0x34567890u;
        for (unsigned char c : password)
            update(c);
    }
    void decrypt(unsigned char* data, size_t n)
    {
        for (size_t i = 0; i < n; i++) {
            // t is at most 65535, so the product is at most 65535 * 65534 = 4294770690 and fits 32
            // bits. Bits 8 to 15 of it are the keystream byte.
            const uint32_t t = (keys[2] | 2u) & 0xFFFFu;
            data[i] = static_cast<unsigned char>(data[i] ^ ((t * (t ^ 1u)) >> 8));
            // The keys advance with the decrypted byte, so the data must pass through once and in
            // order; going back means starting again from init.
            update(data[i]);
        }
    }

private:
    uint32_t crcByte(uint32_t crc, unsigned char b) const { return static_cast<uint32_t>(table[(crc ^ b) & 0xFFu]) ^ (crc >> 8); }
    void update(unsigned char c)
    {
        // The order matters: keys[1] takes the new keys[0], and keys[2] takes the top byte of the
        // new keys[1].
        keys[0] = crcByte(keys[0], c);
        keys[1] = (keys[1] + (keys[0] & 0xFFu)) * 134775813u + 1u;
        keys[2] = crcByte(keys[2], static_cast<unsigned char>(keys[1] >> 24));
    }

    const z_crc_t* table = nullptr;
    uint32_t keys[3] = {};
};

// Reads one entry from its raw bytes: stored plain entries in place (seekable
// at no cost); encrypted ones are decrypted here and deflated ones inflated
// here, with the checksum checked at the end.
class KZipHandle : public KResourceHandle {
public:
    KZipHandle(std::shared_ptr<KZipArchive> archive, const KArchiveEntry& entry) : archive(std::move(archive)), entry(entry) {}
    ~KZipHandle() override
    {
        // Set only once inflateInit2 has succeeded, so a handle that failed earlier or never
        // inflates has nothing to release.
        if (inflating)
            inflateEnd(&zs);
    }

    int start();
    int read(void* buffer, size_t size, size_t* got) override;
    int seek(int64_t offset) override;
    int64_t tell() const override { return position; }
    int64_t size() const override { return entry.size; }

private:
    int restart();
    bool findData();
    int afterFound();
    int fail(const char* what);
    // Raw (decrypted) entry bytes; -1 on a read error.
    long readRaw(unsigned char* out, size_t n);
    int decode(char* out, size_t want);

    std::shared_ptr<KZipArchive> archive;
    const KArchiveEntry& entry;  // the archive's index is immutable while we hold it
    // True for stored, unencrypted entries. A position then maps straight to an archive offset,
    // and no checksum is computed.
    bool direct = false;
    // Sticky: after the first failure read and seek refuse at once, since the decryption and
    // inflate state can no longer be relied on.
    bool failed = false;
    bool inflating = false;
    // Absolute offset in the archive of the entry's first raw byte; for an encrypted entry that is
    // its 12-byte encryption header.
    uint64_t dataOffset = 0;
    // Counts raw bytes consumed, including the encryption header, whereas position counts bytes of
    // the unpacked entry.
    uint64_t rawPosition = 0;
    int64_t position = 0;
    // Runs over the unpacked bytes from 0 to position, so it can be compared with the entry's
    // checksum only when position reaches the size.
    uint32_t crc = 0;
    ZipCrypt crypt;
    z_stream zs{};
    unsigned char input[16384];
};

class KZipArchive : public KResourceArchive {
public:
    KResourceHandle* open(const KArchiveEntry& entry, int* result) override
    {
        // Needs the archive to be owned by a shared_ptr, as kOpenZipArchive makes it. The handle's
        // copy keeps the archive alive while the handle exists.
        auto self = std::static_pointer_cast<KZipArchive>(shared_from_this());
        KZipHandle* h = new KZipHandle(self, entry);
        *result = h->start();
        if (*result != K_RES_OK) {
            delete h;
            return nullptr;
        }
        return h;
    }

    // Each call gives an independent reader with its own stream, which the caller must close with
    // unzClose. The source must be filled in first.
    unzFile openReader()
    {
        zlib_filefunc64_def f = zipFunctions();
        return unzOpen2_64(&source, &f);
    }

    ZipSource source{-1, 0};
    std::string password;  // in memory only; never logged
};

// Logs only the handle's first failure and returns the error code, so callers can write "return
// fail(...)".
int KZipHandle::fail(const char* what)
{
    if (!failed)
        KSystem::log("Resource: %s '%s' in archive '%s'", what, entry.name.c_str(), archive->path.c_str());
    failed = true;
    return K_RES_READ_ERROR;
}

int KZipHandle::start()
{
    if (entry.method != 0 && entry.method != Z_DEFLATED)
        return fail("unsupported compression of entry");
    if (entry.encrypted && archive->password.empty())
        return fail("no password for encrypted entry");
    // The quick way: findData reads the local header at the offset found when the archive was
    // opened, and checks its signature.
    if (entry.localKnown && findData())
        return afterFound();
    // Otherwise minizip finds where the entry's bytes start (it also knows
    // archives with bytes before the zip, at the cost of a full open).
    unzFile reader = archive->openReader();
    if (!reader)
        return fail("cannot reopen archive for entry");
    unz64_file_pos pos{entry.offset, entry.fileNumber};
    int method = 0, level = 0;
    // The last argument asks for raw mode: only the position of the data is wanted, so minizip
    // need not set up its own decompression.
    const bool found = unzGoToFilePos64(reader, &pos) == UNZ_OK && unzOpenCurrentFile2(reader, &method, &level, 1) == UNZ_OK;
    if (found) {
        // Valid only while the entry is open in the reader, so it is taken before the close.
        dataOffset = unzGetCurrentFileZStreamPos64(reader);
        unzCloseCurrentFile(reader);
    }
    unzClose(reader);
    if (!found)
        return fail("cannot open entry");
    return afterFound();
}

uint32_t le16(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t le32(const unsigned char* p)
{
    // Built byte by byte, so neither alignment nor the machine's byte order matters: 50 4B 03 04
    // gives 0x04034b50.
    return le16(p) | le16(p + 2) << 16;
}

uint64_t le64(const unsigned char* p)
{
    return static_cast<uint64_t>(le32(p)) | static_cast<uint64_t>(le32(p + 4)) << 32;
}

bool KZipHandle::findData()
{
    unsigned char h[30];
    if (::pread(archive->fd, h, sizeof(h), static_cast<off_t>(entry.localHeader)) != static_cast<ssize_t>(sizeof(h)) || le32(h) != 0x04034b50u)
        return false;
    // The name and extra lengths must come from the local header, since its extra field may differ
    // from the directory's. A header at 1000 with an 8-byte name and 28 extra bytes puts the data
    // at 1000 + 30 + 8 + 28 = 1066.
    dataOffset = entry.localHeader + sizeof(h) + le16(h + 26) + le16(h + 28);
    return true;
}

int KZipHandle::afterFound()
{
    if (dataOffset + entry.compressedSize > static_cast<uint64_t>(archive->fileSize))
        return fail("truncated entry");
    direct = entry.method == 0 && !entry.encrypted;
    // Direct reads are bounded by the unpacked size alone, so it has to equal the number of bytes
    // really stored.
    if (direct && entry.compressedSize != static_cast<uint64_t>(entry.size))
        return fail("inconsistent sizes of entry");
    return direct ? K_RES_OK : restart();
}

// Puts the handle back at the entry's first byte. It serves both the first start and backward
// seeks, so it must reset every piece of decoding state.
int KZipHandle::restart()
{
    position = 0;
    rawPosition = 0;
    crc = 0;
    if (entry.encrypted) {
        unsigned char header[12];
        // The keys must be ready before readRaw, which decrypts what it reads. Reading the header
        // also moves the keystream and rawPosition to 12, where the entry's own data begins.
        crypt.init(archive->password);
        if (entry.compressedSize < sizeof(header) || readRaw(header, sizeof(header)) != static_cast<long>(sizeof(header)))
            return fail("truncated entry");
        // The last header byte repeats the checksum's (or, with a trailing
        // descriptor, the time's) high byte: most wrong passwords stop here.
        const unsigned char check = header[11];
        // For a checksum of 0xA1B2C3D4 the expected byte is 0xA1. One byte lets about one wrong
        // password in 256 through by chance.
        const bool matches = check == static_cast<unsigned char>(entry.crc >> 24) ||
                             (entry.dataDescriptor && check == static_cast<unsigned char>(entry.dosDate >> 8));
        if (!matches)
            return fail("wrong password for entry");
    }
    if (entry.method == Z_DEFLATED) {
        // Negative window bits select raw deflate, as zip entries carry no zlib header. A reset
        // reuses the memory of the first initialisation.
        const int r = inflating ? inflateReset(&zs) : inflateInit2(&zs, -MAX_WBITS);
        if (r != Z_OK)
            return fail("cannot inflate entry");
        inflating = true;
        // Drops input left over from the old position, so decode fetches fresh bytes from the
        // entry's start.
        zs.avail_in = 0;
        zs.next_in = input;
    }
    return K_RES_OK;
}

long KZipHandle::readRaw(unsigned char* out, size_t n)
{
    // Can't wrap: each read is cut to what is left, so rawPosition never passes compressedSize. At
    // the end of the data the result is 0.
    const uint64_t left = entry.compressedSize - rawPosition;
    if (n > left)
        n = static_cast<size_t>(left);
    size_t total = 0;
    while (total < n) {
        const ssize_t got = ::pread(archive->fd, out + total, n - total, static_cast<off_t>(dataOffset + rawPosition + total));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is an error here too, because the entry was found to lie within the archive's size.
        if (got <= 0)
            return -1;
        total += static_cast<size_t>(got);
    }
    if (entry.encrypted)
        crypt.decrypt(out, total);
    rawPosition += total;
    return static_cast<long>(total);
}

// Produces exactly the wanted number of bytes or fails. The caller must not ask for more than the
// entry has left; read sees to that.
int KZipHandle::decode(char* out, size_t want)
{
    unsigned char* dst = reinterpret_cast<unsigned char*>(out);
    if (entry.method == 0) {
        if (readRaw(dst, want) != static_cast<long>(want))
            return fail("short entry");
        return K_RES_OK;
    }
    zs.next_out = dst;
    zs.avail_out = static_cast<uInt>(want);
    while (zs.avail_out > 0) {
        // Refilled only when empty, because the refill overwrites the buffer that next_in points
        // into.
        if (zs.avail_in == 0) {
            const long n = readRaw(input, sizeof(input));
            if (n <= 0)
                return fail(n < 0 ? "cannot read entry" : "short entry");
            zs.next_in = input;
            zs.avail_in = static_cast<uInt>(n);
        }
        const int r = inflate(&zs, Z_NO_FLUSH);
        if (r == Z_STREAM_END) {
            // The stream ended before giving the size the directory promised. Ending just as the
            // output fills is fine.
            if (zs.avail_out > 0)
                return fail("short entry");
            break;
        }
        // Z_BUF_ERROR with no input left only means that inflate needs more, and the next turn
        // supplies it.
        if (r != Z_OK && !(r == Z_BUF_ERROR && zs.avail_in == 0))
            return fail("damaged entry");
    }
    return K_RES_OK;
}

int KZipHandle::read(void* buffer, size_t size, size_t* got)
{
    *got = 0;
    if (failed)
        return K_RES_READ_ERROR;
    // Cut at the entry's end: at position 900 of 1000 a request for 256 gives 100, and at 1000 it
    // succeeds with 0 bytes.
    const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), entry.size - position));
    char* out = static_cast<char*>(buffer);
    size_t total = 0;
    while (total < want) {
        // Keeps each piece within the 32-bit counts that zlib takes.
        const size_t chunk = std::min<size_t>(want - total, 1u << 30);
        if (direct) {
            const ssize_t n = ::pread(archive->fd, out + total, chunk, static_cast<off_t>(dataOffset + static_cast<uint64_t>(position)));
            if (n < 0 && errno == EINTR)
                continue;
            // Returning here leaves the caller's count at 0, even if earlier turns already filled
            // part of the buffer.
            if (n <= 0)
                return fail("cannot read entry");
            total += static_cast<size_t>(n);
            position += n;
            continue;
        }
        if (int r = decode(out + total, chunk); r != K_RES_OK)
            return r;
        crc = static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(out + total), static_cast<uInt>(chunk)));
        total += chunk;
        position += static_cast<int64_t>(chunk);
        // The checksum is known only at the end: damaged data or a password
        // that slipped past the header check shows here.
        if (position == entry.size && crc != entry.crc)
            return fail("checksum mismatch in entry");
    }
    *got = total;
    return K_RES_OK;
}

int KZipHandle::seek(int64_t offset)
{
    if (failed)
        return K_RES_READ_ERROR;
    // Offsets out of range are clamped, not refused: -5 goes to 0 and anything past the end goes
    // to the size.
    const int64_t target = std::clamp<int64_t>(offset, 0, entry.size);
    if (direct || target == position) {
        position = target;
        return K_RES_OK;
    }
    // Going back means decoding from the start: from 50000 to 40000 restarts, then unpacks 40000
    // bytes in steps of 16384, 16384 and 7232.
    if (target < position)
        if (int r = restart(); r != K_RES_OK)
            return r;
    // Compressed data can only be skipped forward.
    char scratch[16384];
    while (position < target) {
        size_t got = 0;
        const size_t step = static_cast<size_t>(std::min<int64_t>(target - position, static_cast<int64_t>(sizeof(scratch))));
        // Skipping through read keeps the running checksum complete, so the check at the entry's
        // end still holds after a seek.
        if (int r = read(scratch, step, &got); r != K_RES_OK)
            return r;
    }
    return K_RES_OK;
}

// The local header's offset from an entry's directory record (with the
// zip64 extra field when the record says so), so that opening an entry needs
// no second pass of minizip over the archive.
bool readLocalHeaderOffset(int fd, uint64_t record, uint64_t* offset)
{
    unsigned char c[46];
    if (::pread(fd, c, sizeof(c), static_cast<off_t>(record)) != static_cast<ssize_t>(sizeof(c)) || le32(c) != 0x02014b50u)
        return false;
    *offset = le32(c + 42);
    // This value is the zip64 mark for "see the extra field"; any other is the offset itself.
    if (*offset != 0xFFFFFFFFu)
        return true;
    const uint32_t nameLength = le16(c + 28);
    const uint32_t extraLength = le16(c + 30);
    // The extra byte keeps the buffer non-empty when the record has no extra field.
    std::vector<unsigned char> buffer(extraLength + 1);
    unsigned char* extra = buffer.data();
    if (::pread(fd, extra, extraLength, static_cast<off_t>(record + sizeof(c) + nameLength)) != static_cast<ssize_t>(extraLength))
        return false;
    // The extra field is a chain of blocks, each with a 2-byte id, a 2-byte size and then that
    // many bytes; id 1 is zip64.
    for (uint32_t at = 0; at + 4 <= extraLength;) {
        const uint32_t id = le16(extra + at);
        const uint32_t size = le16(extra + at + 2);
        if (at + 4 + size > extraLength)
            return false;
        if (id == 1) {
            // Only the fields saturated in the record are present, in order.
            uint32_t field = at + 4;
            // The unpacked and the packed size come before the offset. With both saturated the
            // offset starts 16 bytes into the block's data, with neither at its beginning.
            if (le32(c + 24) == 0xFFFFFFFFu)
                field += 8;
            if (le32(c + 20) == 0xFFFFFFFFu)
                field += 8;
            if (field + 8 > at + 4 + size)
                return false;
            *offset = le64(extra + field);
            return true;
        }
        at += 4 + size;
    }
    // With no offset found the entry is still indexed, but start must then ask minizip for its
    // data.
    return false;
}

}  // namespace

// Indexes every usable entry once, so that later opens need only the map. Returns null when
// minizip can't open the archive; fd is not closed here in that case.
std::shared_ptr<KResourceArchive> kOpenZipArchive(const char* path, int fd, int64_t fileSize, const char* password)
{
    auto archive = std::make_shared<KZipArchive>();
    // Must come before openReader, whose open callback reads the descriptor and size from it.
    archive->source = ZipSource{fd, fileSize};
    unzFile uf = archive->openReader();
    if (!uf)
        return nullptr;
    // Room for the longest name a zip can hold (16-bit length) and its NUL:
    // minizip leaves a name that fills the buffer unterminated.
    std::vector<char> nameBuffer(65536);
    char* name = nameBuffer.data();
    int r = unzGoToFirstFile(uf);
    for (; r == UNZ_OK; r = unzGoToNextFile(uf)) {
        unz_file_info64 info;
        // The result is kept in r, so that after the loop an error can be told from the normal end
        // of the list.
        if ((r = unzGetCurrentFileInfo64(uf, &info, name, nameBuffer.size(), nullptr, 0, nullptr, 0)) != UNZ_OK)
            break;
        const size_t len = std::strlen(name);
        if (len == 0 || name[len - 1] == '/' || name[len - 1] == '\\')
            continue;  // folders
        unz64_file_pos pos;
        if ((r = unzGetFilePos64(uf, &pos)) != UNZ_OK)
            break;
        // Entries are looked up by the normalised name, while the name as written in the archive
        // is kept for messages.
        const std::string key = kNormaliseEntryName(name);
        if (key.empty() || archive->entries.count(key))
            continue;  // first of duplicate names wins
        KArchiveEntry e;
        // If the directory position isn't a true file offset, as with bytes before the zip, the
        // signature check fails and the entry is left to minizip.
        e.localKnown = readLocalHeaderOffset(fd, pos.pos_in_zip_directory, &e.localHeader);
        e.name = name;
        e.size = static_cast<int64_t>(info.uncompressed_size);
        e.stamp = entryStamp(info.tmu_date);
        // Together with the file number this is the position start passes to minizip to find the
        // entry again without a search.
        e.offset = pos.pos_in_zip_directory;
        e.fileNumber = pos.num_of_file;
        e.compressedSize = info.compressed_size;
        e.crc = static_cast<uint32_t>(info.crc);
        e.dosDate = static_cast<uint32_t>(info.dosDate);
        e.method = static_cast<int>(info.compression_method);
        // Bit 0 of the flags marks encryption, and bit 3 sizes and checksum that follow the data.
        e.encrypted = (info.flag & 1) != 0;
        e.dataDescriptor = (info.flag & 8) != 0;
        archive->entries.emplace(key, std::move(e));
    }
    unzClose(uf);
    // Damage partway through isn't fatal: the entries read before it stay usable.
    if (r != UNZ_END_OF_LIST_OF_FILE)
        KSystem::log("Resource: damaged directory in archive '%s' (%d entries kept)", path, static_cast<int>(archive->entries.size()));
    archive->path = path;
    archive->fd = fd;
    archive->fileSize = fileSize;
    // No password becomes an empty one, with which start refuses encrypted entries while plain
    // ones still open.
    archive->password = password ? password : "";
    return archive;
}
