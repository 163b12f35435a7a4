// Whole-file reads through the archive layer.

#include "NFileBuffer.h"

#include "KResourceStore.h"
#include "KSystem.h"
#include "KThread.h"

#include <climits>
#include <cstdlib>
#include <string>

KCriticalSection& NFileBuffer::fileLock()
{
    static KCriticalSection* lock = new KCriticalSection();
    return *lock;
}

bool NFileBuffer::read(const char* gamePath)
{
    if (!gamePath)
        return false;
    KCriticalSectionLock hold(fileLock());
    const std::string path = KSystem::resolveDataPath(gamePath);
    KResourceFile file;
    if (file.open(path.c_str()) != K_RES_OK)
        return false;
    // A size that cannot be known, or does not fit the buffer's count, is a
    // failure: an empty buffer must never pass for the file's contents.
    const int64_t fileSize = file.size();
    if (fileSize < 0 || fileSize >= INT_MAX) {
        KSystem::log("Resource: cannot size file '%s'", gamePath);
        return false;
    }
    char* bytes = static_cast<char*>(std::malloc(static_cast<size_t>(fileSize) + 1));
    if (!bytes) {
        KSystem::log("Resource: no memory for file '%s'", gamePath);
        return false;
    }
    size_t got = 0;
    const int result = file.read(bytes, static_cast<size_t>(fileSize), &got);
    if (result != K_RES_OK || got != static_cast<size_t>(fileSize)) {
        std::free(bytes);
        KSystem::log("Resource: short read of file '%s'", gamePath);
        return false;
    }
    bytes[fileSize] = 0;
    release();
    data = bytes;
    size = static_cast<int>(fileSize);
    return true;
}

void NFileBuffer::release()
{
    std::free(data);
    data = nullptr;
    size = 0;
}
