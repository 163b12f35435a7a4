// The zip reader over minizip. Every handle gets its own minizip reader over
// the archive's shared descriptor (read with pread), so threads read entries
// of one archive side by side; stored entries are read in place.

#include "KResourceArchive.h"

#include "KSystem.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

// What minizip's "file name" points to: the archive's descriptor and size.
struct ZipSource {
    int fd;
    int64_t size;
};

// One minizip stream: its own position over the shared descriptor.
struct ZipStream {
    int fd;
    int64_t size;
    int64_t position;
    int error;
};

voidpf ZCALLBACK zipOpen(voidpf, const void* name, int mode)
{
    if (!name || (mode & ZLIB_FILEFUNC_MODE_WRITE))
        return nullptr;
    const ZipSource* src = static_cast<const ZipSource*>(name);
    return new ZipStream{src->fd, src->size, 0, 0};
}

uLong ZCALLBACK zipRead(voidpf, voidpf stream, void* buf, uLong size)
{
    ZipStream* s = static_cast<ZipStream*>(stream);
    uLong done = 0;
    while (done < size) {
        const ssize_t n = ::pread(s->fd, static_cast<char*>(buf) + done, size - done, static_cast<off_t>(s->position));
        if (n < 0) {
            s->error = 1;
            break;
        }
        if (n == 0)
            break;
        done += static_cast<uLong>(n);
        s->position += n;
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
    tmv.tm_year = static_cast<int>(t.tm_year) - 1900;
    const time_t secs = timegm(&tmv);
    return secs > 0 ? static_cast<uint64_t>(secs) * 1000000000ull : 1;
}

class KZipArchive;

// Reads one entry: in place for stored plain entries, else through minizip.
class KZipHandle : public KResourceHandle {
public:
    KZipHandle(std::shared_ptr<KZipArchive> archive, const KArchiveEntry& entry) : archive(std::move(archive)), entry(entry) {}
    ~KZipHandle() override;

    int start();
    int read(void* buffer, size_t size, size_t* got) override;
    int seek(int64_t offset) override;
    int64_t tell() const override { return position; }
    int64_t size() const override { return entry.size; }

private:
    int openCurrent();
    int fail(const char* what);

    std::shared_ptr<KZipArchive> archive;
    const KArchiveEntry& entry;  // the archive's index is immutable while we hold it
    unzFile reader = nullptr;
    bool currentOpen = false;
    bool direct = false;
    bool failed = false;
    uint64_t dataOffset = 0;
    int64_t position = 0;
};

class KZipArchive : public KResourceArchive {
public:
    KResourceHandle* open(const KArchiveEntry& entry, int* result) override
    {
        auto self = std::static_pointer_cast<KZipArchive>(shared_from_this());
        KZipHandle* h = new KZipHandle(self, entry);
        *result = h->start();
        if (*result != K_RES_OK) {
            delete h;
            return nullptr;
        }
        return h;
    }

    unzFile openReader()
    {
        zlib_filefunc64_def f = zipFunctions();
        return unzOpen2_64(&source, &f);
    }

    ZipSource source{-1, 0};
    std::string password;  // in memory only; never logged
};

KZipHandle::~KZipHandle()
{
    if (reader) {
        if (currentOpen)
            unzCloseCurrentFile(reader);
        unzClose(reader);
    }
}

int KZipHandle::fail(const char* what)
{
    if (!failed)
        KSystem::log("Resource: %s '%s' in archive '%s'", what, entry.name.c_str(), archive->path.c_str());
    failed = true;
    return K_RES_READ_ERROR;
}

int KZipHandle::openCurrent()
{
    const char* pw = entry.encrypted ? archive->password.c_str() : nullptr;
    if (unzOpenCurrentFilePassword(reader, pw) != UNZ_OK)
        return fail("cannot open entry");
    currentOpen = true;
    position = 0;
    return K_RES_OK;
}

int KZipHandle::start()
{
    if (entry.encrypted && archive->password.empty())
        return fail("no password for encrypted entry");
    reader = archive->openReader();
    if (!reader)
        return fail("cannot reopen archive for entry");
    unz64_file_pos pos{entry.offset, entry.fileNumber};
    if (unzGoToFilePos64(reader, &pos) != UNZ_OK)
        return fail("cannot find entry");
    if (int r = openCurrent(); r != K_RES_OK)
        return r;
    if (entry.method == 0 && !entry.encrypted) {
        // Stored and plain: read the bytes in place, seekable at no cost.
        dataOffset = unzGetCurrentFileZStreamPos64(reader);
        if (dataOffset + static_cast<uint64_t>(entry.size) > static_cast<uint64_t>(archive->fileSize))
            return fail("truncated entry");
        direct = true;
        unzCloseCurrentFile(reader);
        unzClose(reader);
        reader = nullptr;
        currentOpen = false;
    }
    return K_RES_OK;
}

int KZipHandle::read(void* buffer, size_t size, size_t* got)
{
    *got = 0;
    if (failed)
        return K_RES_READ_ERROR;
    const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), entry.size - position));
    if (want == 0)
        return K_RES_OK;
    char* out = static_cast<char*>(buffer);
    size_t total = 0;
    if (direct) {
        while (total < want) {
            const ssize_t n = ::pread(archive->fd, out + total, want - total, static_cast<off_t>(dataOffset + static_cast<uint64_t>(position) + total));
            if (n <= 0)
                return fail("cannot read entry");
            total += static_cast<size_t>(n);
        }
        position += static_cast<int64_t>(total);
        *got = total;
        return K_RES_OK;
    }
    if (!currentOpen)
        return fail("cannot read entry");
    while (total < want) {
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(want - total, 1u << 30));
        const int n = unzReadCurrentFile(reader, out + total, chunk);
        if (n < 0)
            return fail("damaged entry");
        if (n == 0)
            return fail("short entry");
        total += static_cast<size_t>(n);
    }
    position += static_cast<int64_t>(total);
    *got = total;
    if (position == entry.size) {
        // The checksum is known only at the end: a wrong password or damaged
        // data shows here, and the last read reports it.
        currentOpen = false;
        if (unzCloseCurrentFile(reader) != UNZ_OK)
            return fail("checksum mismatch in entry");
    }
    return K_RES_OK;
}

int KZipHandle::seek(int64_t offset)
{
    if (failed)
        return K_RES_READ_ERROR;
    const int64_t target = std::clamp<int64_t>(offset, 0, entry.size);
    if (direct || target == position) {
        position = target;
        return K_RES_OK;
    }
    if (target < position || !currentOpen) {
        if (currentOpen)
            unzCloseCurrentFile(reader);
        currentOpen = false;
        if (int r = openCurrent(); r != K_RES_OK)
            return r;
    }
    // Compressed data can only be skipped forward.
    char scratch[16384];
    while (position < target) {
        size_t got = 0;
        const size_t step = static_cast<size_t>(std::min<int64_t>(target - position, sizeof(scratch)));
        if (int r = read(scratch, step, &got); r != K_RES_OK)
            return r;
    }
    return K_RES_OK;
}

}  // namespace

std::shared_ptr<KResourceArchive> kOpenZipArchive(const char* path, int fd, int64_t fileSize, const char* password)
{
    auto archive = std::make_shared<KZipArchive>();
    archive->source = ZipSource{fd, fileSize};
    unzFile uf = archive->openReader();
    if (!uf)
        return nullptr;
    char name[1024];
    int r = unzGoToFirstFile(uf);
    for (; r == UNZ_OK; r = unzGoToNextFile(uf)) {
        unz_file_info64 info;
        if ((r = unzGetCurrentFileInfo64(uf, &info, name, sizeof(name), nullptr, 0, nullptr, 0)) != UNZ_OK)
            break;
        const size_t len = std::strlen(name);
        if (len == 0 || name[len - 1] == '/' || name[len - 1] == '\\')
            continue;  // folders
        unz64_file_pos pos;
        if ((r = unzGetFilePos64(uf, &pos)) != UNZ_OK)
            break;
        const std::string key = kNormaliseEntryName(name);
        if (key.empty() || archive->entries.count(key))
            continue;  // first of duplicate names wins
        KArchiveEntry e;
        e.name = name;
        e.size = static_cast<int64_t>(info.uncompressed_size);
        e.stamp = entryStamp(info.tmu_date);
        e.offset = pos.pos_in_zip_directory;
        e.fileNumber = pos.num_of_file;
        e.method = static_cast<int>(info.compression_method);
        e.encrypted = (info.flag & 1) != 0;
        archive->entries.emplace(key, std::move(e));
    }
    unzClose(uf);
    if (r != UNZ_END_OF_LIST_OF_FILE)
        KSystem::log("Resource: damaged directory in archive '%s' (%d entries kept)", path, static_cast<int>(archive->entries.size()));
    archive->path = path;
    archive->fd = fd;
    archive->fileSize = fileSize;
    archive->password = password ? password : "";
    return archive;
}
