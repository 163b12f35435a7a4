// libFuzzer target: the zip and tar readers over bytes held in memory (a
// memory file, so no disk is touched). Every entry is opened and read to its
// end, with a seek back and a second read, through our decryption and
// inflate; sizes and positions are checked as it goes.

#include "KResourceArchive.h"
#include "KResourceStore.h"
#include "KSystem.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void quiet(const char*, void*) {}

// Bytes read over all entries of one input: an inflate bomb of a few
// kilobytes must not turn one input into seconds.
constexpr int64_t kReadBudget = 8 << 20;

void readEntries(KResourceArchive& archive)
{
    int64_t budget = kReadBudget;
    std::vector<char> buffer(65536);
    for (const auto& [key, entry] : archive.entries) {
        check(!key.empty());
        int result = -1;
        KResourceHandle* h = archive.open(entry, &result);
        check((h != nullptr) == (result == K_RES_OK));
        if (!h)
            continue;
        check(h->size() == entry.size);
        int64_t total = 0;
        while (budget > 0) {
            size_t got = 0;
            if (h->read(buffer.data(), buffer.size(), &got) != K_RES_OK)
                break;
            check(got <= buffer.size());
            total += static_cast<int64_t>(got);
            budget -= static_cast<int64_t>(got);
            check(total <= h->size() && h->tell() == total);
            if (got < buffer.size())
                break;
        }
        // A seek into the middle restarts the stream for the second read.
        h->seek(h->size() / 2);
        check(h->tell() >= 0 && h->tell() <= h->size());
        size_t got = 0;
        if (h->read(buffer.data(), 4096, &got) == K_RES_OK)
            check(got <= 4096);
        delete h;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        KSystem::setLogListener(quiet, nullptr);
        return true;
    }();
    (void)ready;
    const int fd = memfd_create("fuzz_archive", 0);
    if (fd < 0)
        return 0;
    if (size && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    const int64_t length = static_cast<int64_t>(size);
    // Each opener takes over its own descriptor on success.
    int zipFd = ::dup(fd);
    if (auto zip = kOpenZipArchive("fuzz.zip", zipFd, length, KResourceStore::defaultPassword()))
        readEntries(*zip);
    else
        ::close(zipFd);
    int tarFd = ::dup(fd);
    if (auto tar = kOpenTarArchive("fuzz.tar", tarFd, length))
        readEntries(*tar);
    else
        ::close(tarFd);
    ::close(fd);
    return 0;
}
