// VoSaveArchive: the one symmetric stream through which the profile list and
// saved games are written and read. A file is a run of records: payload bytes
// scrambled by their file offset, each followed by one check byte, so a
// damaged, truncated or foreign file fails record by record. The scramble
// proves only that this program wrote the file; it protects nothing.
//
// Main thread, except that a content built on the loader thread reads its
// profile list there: every archive owns its buffers, so two archives never
// share a work area. Made on the stack for one save or load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct NValue;
class NSceneElement;
class NSceneGroup;
class VoContent;
class VoInventoryItem;
class VoScene;
class VoScriptFunction;
class VoScriptSignal;
class VoScriptTask;
class VoSound;

class VoSaveArchive {
public:
    // The format's fixed scramble constants (a multiplier and an addend of
    // the linear state s = offset x M + A, modulo 2^32); every build shares
    // them, so every build reads every build's files.
    static constexpr uint32_t kScrambleMultiplier = 1664525u;
    static constexpr uint32_t kScrambleAddend = 1013904223u;
    static constexpr int32_t kVersion = 37;
    // A record holds fewer than this many payload bytes.
    static constexpr uint32_t kRecordLimit = 65536;
    // The write buffer grows, and is written, in steps of this size.
    static constexpr uint32_t kBufferStep = 4u * 1024u * 1024u;
    // Arrays read with more slots than this are refused as damaged.
    static constexpr int32_t kArrayCountMax = 1000000;

    explicit VoSaveArchive(VoContent* owner);
    ~VoSaveArchive();
    VoSaveArchive(const VoSaveArchive&) = delete;
    VoSaveArchive& operator=(const VoSaveArchive&) = delete;

    // Reads the whole file and its header (two equal stamps, the version);
    // false, closed, when a record fails. missing (optional) tells a file
    // that does not exist from one that cannot be read or is damaged.
    bool openRead(const char* path, bool* missing = nullptr);
    // The same over bytes already in memory (tests and the fuzz target).
    bool openReadBytes(const void* data, size_t size);
    // Starts a buffered write: the stamp twice and the version.
    bool openWrite();
    // Names the file close writes the buffer to (unless one is named).
    bool openFile(const char* path);
    // Writes the buffer through the atomic writer: the old file stays whole
    // until the new one is complete. False when nothing could be written.
    bool flushBuffer();
    // Writes the buffer when a file is named; false when that write failed.
    bool close();

    // One record of n bytes (no length prefix) and its check byte.
    bool serializeBytes(void* bytes, uint32_t n);
    bool serializeByte(uint8_t* value) { return serializeBytes(value, 1); }
    bool serializeInt(int32_t* value);
    bool serializeFloat(float* value);
    bool serializeInt64(int64_t* value);
    // Length (-1 for null), then the bytes; a read string is interned.
    bool serializeString(const char** text);
    bool serializeElementRef(NSceneElement** element);
    bool serializeGroupRef(NSceneGroup** group);
    bool serializeSceneRef(VoScene** scene);
    bool serializeItemRef(VoInventoryItem** item);
    bool serializeSoundRef(VoSound** sound);
    bool serializeFunctionRef(VoScriptFunction** function);
    bool serializeTaskRef(VoScriptTask** task);
    bool serializeSignalRef(VoScriptSignal** signal);
    // The kind code, then the payload by kind.
    bool serializeValue(NValue* value);
    // The count, then a presence byte per slot and the present values.
    bool serializeValueArray(NValue* arrayValue);

    // The scene a two-name reference names, when applying; else null.
    VoScene* sceneNamed(const char* sceneName) const;
    // The bytes written so far (the whole file image once serialized).
    const uint8_t* bytes() const { return buffer; }
    uint32_t size() const { return length; }

    VoContent* owner = nullptr;
    std::string file;  // the path close writes to; empty when none
    bool writing = false;
    bool applying = false;
    int32_t version = 0;
    bool buffered = false;
    uint8_t* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t length = 0;

private:
    bool readHeader();
    bool writeHeader();
    // Two names read or written; on reading both are interned or null.
    bool serializeNamePair(const char** sceneName, const char** name);

    // Reading: the whole file and the offset of the next record.
    std::vector<uint8_t> input;
    size_t position = 0;
    // A read string and its terminator (one archive's own, never shared).
    std::vector<char> textArea;
};

// The stamp a next32 draw gives: the draw as a fraction of 2^32 times 2^31,
// truncated, and below 2^31 even when the float product rounds up to it.
int32_t saveStampOf(uint32_t draw);
