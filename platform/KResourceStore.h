// KResourceStore, KResourceHandle and KResourceFile: the file layer. Game
// files come from mounted zip and tar archives (searched in mount order) and
// then from loose files under the data folder. Lookups ignore case and accept
// "\" and "/" alike. Any thread: mounts are guarded, handles are independent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Platform result codes shared by the file layer.
enum KResourceResult : int {
    K_RES_OK = 0,
    K_RES_NOT_OPEN = 1000,
    K_RES_READ_ERROR = 1002,
    K_RES_FILE_NOT_FOUND = 1003,
    K_RES_ARCHIVE_MISSING = 1004,
};

// What queryFile answers: the stamp is the loose file's modification time in
// nanoseconds, or an archive entry's time in nanoseconds (never 0 when found).
struct KResourceInfo {
    bool exists = false;
    int64_t size = 0;
    uint64_t stamp = 0;
};

// One open file (a loose file or an archive entry). A handle keeps what it
// reads from alive, so unmounting its archive never breaks it. One thread at a
// time per handle; different handles may be used from different threads.
class KResourceHandle {
public:
    virtual ~KResourceHandle() = default;
    // Reads up to size bytes; *got receives the count. K_RES_OK also at the
    // end of the file (with *got short); K_RES_READ_ERROR on a broken entry.
    virtual int read(void* buffer, size_t size, size_t* got) = 0;
    // Moves to an absolute offset, clamped to 0..size().
    virtual int seek(int64_t offset) = 0;
    virtual int64_t tell() const = 0;
    virtual int64_t size() const = 0;
};

// The file object engine code uses: open by resolved path, read, seek, close.
class KResourceFile {
public:
    enum Origin { kSet, kCurrent, kEnd };

    KResourceFile() = default;
    ~KResourceFile() { close(); }
    KResourceFile(const KResourceFile&) = delete;
    KResourceFile& operator=(const KResourceFile&) = delete;

    // Opens a path resolved with KSystem::resolveDataPath: archives first,
    // then loose files. K_RES_OK or K_RES_FILE_NOT_FOUND (or a read error for
    // an entry that cannot be opened).
    int open(const char* path);
    void close();
    bool isOpen() const { return handle != nullptr; }

    int read(void* buffer, size_t size, size_t* got = nullptr);
    int seek(int64_t offset, Origin origin = kSet);
    int64_t tell() const;
    int64_t size() const;

private:
    KResourceHandle* handle = nullptr;
};

class KResourceStore {
public:
    // Mounts a zip archive, or a tar archive when it is no zip, at the end of
    // the search order. The password (may be null) opens entries protected
    // with the traditional zip encryption; it is kept only in memory and never
    // logged. K_RES_OK, or K_RES_ARCHIVE_MISSING (logged) when the file is
    // missing or is neither a readable zip nor a tar.
    static int mountArchive(const char* path, const char* password);
    // The password every data archive is mounted with (a build setting).
    static const char* defaultPassword();
    // Removes the first mount of path; open handles stay valid.
    static bool unmountArchive(const char* path);
    static void unmountAll();
    static int archiveCount();

    // Existence, size and stamp of a resolved path (archives, then loose).
    static bool queryFile(const char* path, KResourceInfo* info);
    // A new handle for a resolved path, or null with *result set.
    static KResourceHandle* openFile(const char* path, int* result);

    // The normalised lookup key of a resolved path: relative to the data
    // folder, lower case, "/" separators, "." and ".." folded. Empty when the
    // path lies outside the data folder or climbs out of it.
    static std::string entryKey(const char* path);
};
