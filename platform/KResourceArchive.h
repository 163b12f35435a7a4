// KResourceArchive: one mounted archive (zip or tar) with its entry index,
// shared by the store and every handle opened on it, so an unmount never
// pulls an archive away from a reader. Internal to the file layer.
#pragma once

#include "KResourceStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

struct KArchiveEntry {
    std::string name;             // as stored in the archive (for messages)
    int64_t size = 0;             // uncompressed bytes
    uint64_t stamp = 0;           // entry time in nanoseconds, never 0
    uint64_t offset = 0;          // tar: data offset; zip: central directory offset
    uint64_t fileNumber = 0;      // zip: index in the central directory
    uint64_t compressedSize = 0;  // zip: stored bytes (with the encryption header)
    uint32_t crc = 0;             // zip: checksum of the uncompressed bytes
    uint32_t dosDate = 0;         // zip: date and time fields as stored
    uint64_t localHeader = 0;     // zip: offset of the entry's local header
    bool localKnown = false;      // zip: localHeader was read from the directory
    int method = 0;               // zip compression method
    bool encrypted = false;       // zip: traditional encryption
    bool dataDescriptor = false;  // zip: sizes and checksum follow the data
};

class KResourceArchive : public std::enable_shared_from_this<KResourceArchive> {
public:
    virtual ~KResourceArchive();

    const KArchiveEntry* find(const std::string& key) const
    {
        auto it = entries.find(key);
        return it == entries.end() ? nullptr : &it->second;
    }
    // A new handle on one of this archive's entries, or null with *result set.
    virtual KResourceHandle* open(const KArchiveEntry& entry, int* result) = 0;

    std::string path;
    int fd = -1;           // shared by every handle, read with pread only
    int64_t fileSize = 0;
    // Immutable after mount: lookups need no lock.
    std::unordered_map<std::string, KArchiveEntry> entries;
};

// Lower case, "/" separators, "." and ".." folded; empty when it climbs out.
std::string kNormaliseEntryName(const std::string& name);
// Builds the archive over an open descriptor (taking it over on success);
// null when the file is not of that kind.
std::shared_ptr<KResourceArchive> kOpenZipArchive(const char* path, int fd, int64_t fileSize, const char* password);
std::shared_ptr<KResourceArchive> kOpenTarArchive(const char* path, int fd, int64_t fileSize);

// A handle reading a byte range of a descriptor with pread; keeps `owner`
// (the archive) alive and closes the descriptor itself when `ownsFd`.
class KRangeHandle : public KResourceHandle {
public:
    KRangeHandle(std::shared_ptr<void> owner, int fd, bool ownsFd, uint64_t base, int64_t size)
        : owner(std::move(owner)), fd(fd), ownsFd(ownsFd), base(base), length(size) {}
    ~KRangeHandle() override;
    int read(void* buffer, size_t size, size_t* got) override;
    int seek(int64_t offset) override;
    int64_t tell() const override { return position; }
    int64_t size() const override { return length; }

private:
    std::shared_ptr<void> owner;
    int fd;
    bool ownsFd;
    uint64_t base;
    int64_t length;
    int64_t position = 0;
};
