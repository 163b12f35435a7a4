// The store: the mount list, lookups through archives and loose files, the
// loose-file and range handles, and KResourceFile over a handle.

#include "KResourceArchive.h"

#include "KPathParts.h"
#include "KSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef VO_ARCHIVE_PASSWORD
// Resolves a path to bytes in two stages: the path becomes a lookup key, the mounted archives are
// tried in order with that key, and on a miss a loose file is searched for on disk. Mounting
// appends to one process-wide list under a lock, while lookups walk a copy of that list. Shared
// ownership ties the two together: an archive found through a copy stays open for as long as a
// handle refers to it, even after it is unmounted. Loose files come back as a range handle with
// its own descriptor, and KResourceFile wraps either kind of handle for callers.
#define VO_ARCHIVE_PASSWORD ""
#endif

namespace {

using ArchiveList = std::vector<std::shared_ptr<KResourceArchive>>;

// Never destroyed: handles and threads may outlive static destruction order.
std::mutex& mountLock()
{
    static std::mutex* m = new std::mutex();
    return *m;
}

ArchiveList& mounts()
{
    static ArchiveList* list = new ArchiveList();
    return *list;
}

// A snapshot of the mount list, so lookups run without the lock.
ArchiveList mountSnapshot()
{
    // The copy is made before hold is released, so the caller gets its own list of shared
    // pointers. An unmount during a lookup changes only the shared list and cannot invalidate the
    // caller's iterators.
    std::lock_guard<std::mutex> hold(mountLock());
    return mounts();
}

std::string slashes(const char* path)
{
    std::string s = path ? path : "";
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// The data folder as a prefix ("" for the working folder).
std::string dataPrefix()
{
    std::string df = slashes(KSystem::dataFolder().c_str());
    // Trailing separators go because callers test for the "/" after the prefix themselves. The
    // size test leaves a lone "/" intact.
    while (df.size() > 1 && df.back() == '/')
        df.pop_back();
    return df;
}

// Finds a loose file ignoring case, one folder level at a time; the exact
// spelling is tried first so the common case costs one stat.
bool findLoose(const std::string& path, std::string* actual, struct stat* st)
{
    // When the exact path exists but is a folder or a device, the answer is false at once and no
    // other spelling is tried.
    if (::stat(path.c_str(), st) == 0) {
        *actual = path;
        return S_ISREG(st->st_mode);
    }
    const std::string df = dataPrefix();
    std::string current;
    std::string rest;
    // The data folder is taken as spelled, so case folding starts below it. With the prefix
    // "/game/data", the path "/game/data/Gfx/A.png" starts at "/game/data" with "Gfx/A.png" left
    // to walk. The test for "/" keeps "/game/database/A.png" from counting as inside the folder.
    if (!df.empty() && path.size() > df.size() && path.compare(0, df.size(), df) == 0 && path[df.size()] == '/') {
        current = df;
        rest = path.substr(df.size() + 1);
    } else if (!path.empty() && path[0] == '/') {
        current = "/";
        rest = path.substr(1);
    } else {
        current = ".";
        rest = path;
    }
    KPathParts parts(rest);
    std::string part;
    while (parts.next(&part)) {
        if (part.empty())
            continue;
        const std::string joined = current == "/" ? "/" + part : current + "/" + part;
        struct stat probe;
        // An exact match at this level avoids reading the folder. Only a level whose case differs
        // pays for the directory scan below.
        if (::stat(joined.c_str(), &probe) == 0) {
            current = joined;
            continue;
        }
        DIR* dir = ::opendir(current.c_str());
        if (!dir)
            return false;
        std::string match;
        while (dirent* d = ::readdir(dir)) {
            // The first name that matches wins, so when two names differ only in case the choice
            // follows the directory's own order.
            if (::strcasecmp(d->d_name, part.c_str()) == 0) {
                match = d->d_name;
                break;
            }
        }
        ::closedir(dir);
        if (match.empty())
            return false;
        current = current == "/" ? "/" + match : current + "/" + match;
    }
    // The loop filled only its local probe, so the caller's st still has to be set for the path
    // really found. This also rejects a path that ends at a folder.
    if (::stat(current.c_str(), st) != 0 || !S_ISREG(st->st_mode))
        return false;
    *actual = current;
    return true;
}

uint64_t looseStamp(const struct stat& st)
{
    const uint64_t ns = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000ull + static_cast<uint64_t>(st.st_mtim.tv_nsec);
    // A file dated exactly at the epoch would give 0, which is reserved for "not found", so it
    // becomes 1.
    return ns ? ns : 1;
}

// The first mounted archive holding key, with the archive kept alive.
const KArchiveEntry* findEntry(const std::string& key, std::shared_ptr<KResourceArchive>* owner)
{
    // An empty key means the path lies outside the data folder, so no archive can hold it and only
    // the loose search remains.
    if (key.empty())
        return nullptr;
    for (const auto& a : mountSnapshot()) {
        // The entry lives inside the archive's own map, so the pointer returned is good only while
        // *owner holds the archive. The snapshot's reference ends with this function.
        if (const KArchiveEntry* e = a->find(key)) {
            *owner = a;
            return e;
        }
    }
    return nullptr;
}

}  // namespace

KResourceArchive::~KResourceArchive()
{
    if (fd >= 0)
        ::close(fd);
}

// Archive entries and requested paths must pass through the same folding for their keys to meet.
// For example "Gfx\UI\..\Logo.PNG" becomes "gfx/logo.png". Only the letters A to Z are lowered, so
// the bytes of UTF-8 names stay as they are.
std::string kNormaliseEntryName(const std::string& name)
{
    std::vector<std::string> parts;
    const std::string s = slashes(name.c_str());
    KPathParts walk(s);
    std::string part;
    while (walk.next(&part)) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // A ".." with nothing left to remove would climb above the root, so the whole name is
            // refused rather than clamped.
            if (parts.empty())
                return std::string();
            parts.pop_back();
            continue;
        }
        for (char& c : part)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        parts.push_back(std::move(part));
    }
    std::string key;
    for (const auto& p : parts) {
        if (!key.empty())
            key += '/';
        key += p;
    }
    return key;
}

KRangeHandle::~KRangeHandle()
{
    if (ownsFd && fd >= 0)
        ::close(fd);
}

int KRangeHandle::read(void* buffer, size_t size, size_t* got)
{
    *got = 0;
    // position stays within 0..length, so the difference is never negative, and at the end of the
    // range want is 0 and the loop does not run.
    const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), length - position));
    char* out = static_cast<char*>(buffer);
    size_t total = 0;
    while (total < want) {
        // The offset is explicit because the descriptor may be shared and its own file position
        // must not matter. With base 4096, position 100 and 50 bytes already read, the next call
        // reads at 4246.
        const ssize_t n = ::pread(fd, out + total, want - total, static_cast<off_t>(base + static_cast<uint64_t>(position) + total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Bytes that arrived before the error still count: position moves past them and *got
            // reports them along with the error code.
            position += static_cast<int64_t>(total);
            *got = total;
            return K_RES_READ_ERROR;
        }
        if (n == 0)
            break;  // the file shrank under us: a short read
        total += static_cast<size_t>(n);
    }
    position += static_cast<int64_t>(total);
    *got = total;
    return K_RES_OK;
}

int KRangeHandle::seek(int64_t offset)
{
    position = std::clamp<int64_t>(offset, 0, length);
    return K_RES_OK;
}

const char* KResourceStore::defaultPassword()
{
    return VO_ARCHIVE_PASSWORD;
}

int KResourceStore::mountArchive(const char* path, const char* password)
{
    if (!path || !*path)
        return K_RES_ARCHIVE_MISSING;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        KSystem::log("Resource: missing archive '%s'", path);
        return K_RES_ARCHIVE_MISSING;
    }
    // A successful opener takes over fd, so it is closed here only when both have refused it. The
    // list is not locked yet, so lookups continue while the index is built.
    std::shared_ptr<KResourceArchive> archive = kOpenZipArchive(path, fd, st.st_size, password);
    if (!archive)
        archive = kOpenTarArchive(path, fd, st.st_size);
    if (!archive) {
        ::close(fd);
        KSystem::log("Resource: unreadable archive '%s'", path);
        return K_RES_ARCHIVE_MISSING;
    }
    std::lock_guard<std::mutex> hold(mountLock());
    mounts().push_back(std::move(archive));
    return K_RES_OK;
}

bool KResourceStore::unmountArchive(const char* path)
{
    if (!path)
        return false;
    std::lock_guard<std::mutex> hold(mountLock());
    ArchiveList& list = mounts();
    for (auto it = list.begin(); it != list.end(); ++it) {
        // The comparison is exact, with no folding of case or separators, so pass the path just as
        // it was mounted.
        if ((*it)->path == path) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

void KResourceStore::unmountAll()
{
    ArchiveList dropped;
    {
        std::lock_guard<std::mutex> hold(mountLock());
        dropped.swap(mounts());
    }
    // Archives close here, outside the lock, unless a handle still holds one.
}

int KResourceStore::archiveCount()
{
    std::lock_guard<std::mutex> hold(mountLock());
    return static_cast<int>(mounts().size());
}

std::string KResourceStore::entryKey(const char* path)
{
    const std::string p = slashes(path);
    const std::string df = dataPrefix();
    // Both forms of a path lead to one key: with the data folder "/game/data",
    // "/game/data/Gfx/A.png" and the relative "Gfx/A.png" both give "gfx/a.png".
    if (!df.empty() && p.size() > df.size() && p.compare(0, df.size(), df) == 0 && p[df.size()] == '/')
        return kNormaliseEntryName(p.substr(df.size() + 1));
    if (!p.empty() && p[0] != '/')
        return kNormaliseEntryName(p);
    return std::string();
}

bool KResourceStore::queryFile(const char* path, KResourceInfo* info)
{
    KResourceInfo result;
    std::shared_ptr<KResourceArchive> owner;
    if (const KArchiveEntry* e = findEntry(entryKey(path), &owner)) {
        result.exists = true;
        result.size = e->size;
        result.stamp = e->stamp;
    } else {
        std::string actual;
        struct stat st;
        if (path && findLoose(slashes(path), &actual, &st)) {
            result.exists = true;
            result.size = st.st_size;
            result.stamp = looseStamp(st);
        }
    }
    // The caller's info is overwritten on a miss too, with the default values, so no old size or
    // stamp survives.
    if (info)
        *info = result;
    return result.exists;
}

KResourceHandle* KResourceStore::openFile(const char* path, int* result)
{
    int ignored;
    if (!result)
        result = &ignored;
    std::shared_ptr<KResourceArchive> owner;
    // The local owner keeps the archive alive during open even if another thread unmounts it in
    // the meantime.
    if (const KArchiveEntry* e = findEntry(entryKey(path), &owner))
        return owner->open(*e, result);
    std::string actual;
    struct stat st;
    if (!path || !findLoose(slashes(path), &actual, &st)) {
        *result = K_RES_FILE_NOT_FOUND;
        return nullptr;
    }
    const int fd = ::open(actual.c_str(), O_RDONLY | O_CLOEXEC);
    // The size is taken again from the opened descriptor, as the file may have been replaced since
    // the lookup.
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        *result = K_RES_FILE_NOT_FOUND;
        return nullptr;
    }
    *result = K_RES_OK;
    return new KRangeHandle(nullptr, fd, true, 0, st.st_size);
}

int KResourceFile::open(const char* path)
{
    // The previous handle goes first, so a failed open leaves the object closed rather than on the
    // old file.
    close();
    int result = K_RES_FILE_NOT_FOUND;
    handle = KResourceStore::openFile(path, &result);
    return handle ? K_RES_OK : result;
}

void KResourceFile::close()
{
    delete handle;
    handle = nullptr;
}

int KResourceFile::read(void* buffer, size_t size, size_t* got)
{
    size_t ignored;
    if (!got)
        got = &ignored;
    *got = 0;
    if (!handle)
        return K_RES_NOT_OPEN;
    return handle->read(buffer, size, got);
}

int KResourceFile::seek(int64_t offset, Origin origin)
{
    if (!handle)
        return K_RES_NOT_OPEN;
    // The handle clamps the sum: on a 100-byte file, -10 from kEnd gives 90, and -200 gives 0.
    const int64_t base = origin == kCurrent ? handle->tell() : origin == kEnd ? handle->size() : 0;
    return handle->seek(base + offset);
}

int64_t KResourceFile::tell() const
{
    return handle ? handle->tell() : 0;
}

int64_t KResourceFile::size() const
{
    return handle ? handle->size() : -1;
}
