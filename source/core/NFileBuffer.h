// NFileBuffer: a whole file read through the archive layer into one buffer
// (its bytes and a NUL), under the process-wide file lock.
#pragma once

class KCriticalSection;

class NFileBuffer {
public:
    NFileBuffer() = default;
    ~NFileBuffer() { release(); }
    NFileBuffer(const NFileBuffer&) = delete;
    NFileBuffer& operator=(const NFileBuffer&) = delete;

    // Loads the whole file named by a game path; true on success. On failure
    // (missing, unreadable, short read, too large) the buffer is untouched.
    bool read(const char* gamePath);
    // Frees the data; size 0.
    void release();

    // The file lock: whole-file reads and sound loads. Innermost: nothing else
    // is taken while it is held. Created on first use, never destroyed.
    static KCriticalSection& fileLock();

    int size = 0;
    char* data = nullptr;
};
