// The save archive: records with their scramble and check byte, the header,
// the typed members and the resolution of references on reading.

#include "VoSaveArchive.h"

#include "KRandomSource.h"
#include "KSystem.h"
#include "NSceneElement.h"
#include "NValue.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoInventoryItem.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptRecords.h"
#include "VoSound.h"

#include <cstdlib>
#include <cstring>

namespace {

// Folds a 32-bit value to one byte, so all four of its bytes count. It makes both the scramble key
// and the starting value of a record's check byte: offset 5 gives 5, offset 0x0105 gives 0x05 ^
// 0x01 = 4.
uint8_t xorBytes(uint32_t v)
{
    return static_cast<uint8_t>(v ^ (v >> 8) ^ (v >> 16) ^ (v >> 24));
}

// Expects r in 0 to 7, which the mask in keyAt ensures. 0x81 turned left by 1 is 0x102 | 1, cut to
// 0x03; rotateRight(0x03, 1) gives 0x81 back.
uint8_t rotateLeft(uint8_t v, unsigned r)
{
    return r == 0 ? v : static_cast<uint8_t>((v << r) | (v >> (8 - r)));
}

uint8_t rotateRight(uint8_t v, unsigned r)
{
    return r == 0 ? v : static_cast<uint8_t>((v >> r) | (v << (8 - r)));
}

// The key of the byte at file offset p: the XOR of the four bytes of the
// state p x M + A, and its rotation.
struct ByteKey {
    uint8_t key;
    unsigned shift;
};

// The rotation comes from the key itself, by folding its high half onto its low half and keeping
// three bits. At offset 0 the state is 0x3C6EF35F, so the key is 0xFE and the shift is (0xFE ^
// 0x0F) & 7 = 1.
ByteKey keyAt(uint32_t state)
{
    const uint8_t k = xorBytes(state);
    return ByteKey{k, static_cast<unsigned>((k ^ (k >> 4)) & 7)};
}

uint32_t stateAt(uint32_t offset)
{
    // Unsigned arithmetic wraps modulo 2^32, so the state of any offset is found directly. Adding
    // the multiplier once gives the state of the next offset, which the loops in serializeBytes
    // use instead of multiplying for each byte.
    return offset * VoSaveArchive::kScrambleMultiplier + VoSaveArchive::kScrambleAddend;
}

// Kinds whose payload is saved; every other kind is its code alone and reads
// back as none (a pointer payload such as a block or a closure would be
// stale in a later run).
bool kindHasPayload(int32_t kind)
{
    // This list has to agree with the switch in serializeValue: a kind named here without a case
    // there would write its code and no payload.
    switch (kind) {
    case NVALUE_NUMBER:
    case NVALUE_STRING:
    case NVALUE_ELEMENT:
    case NVALUE_GROUP:
    case NVALUE_SCENE:
    case NVALUE_ITEM:
    case NVALUE_RESOURCE:
    case NVALUE_FUNCTION:
    case NVALUE_TASK:
    case NVALUE_SIGNAL:
    case NVALUE_ARRAY:
    case NVALUE_INT64:
        return true;
    default:
        return false;
    }
}

// Null for a script outside a scene. Such a reference is then written with a null scene name and
// reads back as null.
const char* sceneNameOf(const VoScript* script)
{
    return script && script->scene ? script->scene->name : nullptr;
}

}  // namespace

int32_t saveStampOf(uint32_t draw)
{
    // Converting to float keeps 24 significant bits, while the scaling by a power of two is exact.
    // A draw of 0x80000000 becomes 0.5 and the stamp 1073741824.
    const float fraction = static_cast<float>(draw) * (1.0f / 4294967296.0f);
    const double stamp = static_cast<double>(fraction) * 2147483648.0;
    // The float draw rounds up to exactly 2^32 for the topmost draws.
    if (stamp >= 2147483647.0)
        return 2147483647;
    // The clamp above has to come first, since casting 2147483648.0 to int32_t is undefined. The
    // largest fraction below 1 gives 2147483520.
    return static_cast<int32_t>(stamp);
}

VoSaveArchive::VoSaveArchive(VoContent* archiveOwner) : owner(archiveOwner) {}

VoSaveArchive::~VoSaveArchive()
{
    // The buffer comes from realloc in serializeBytes, so it has to go back through free, not
    // delete.
    std::free(buffer);
}

bool VoSaveArchive::openRead(const char* path, bool* missing)
{
    // Cleared before the path is tested, so the caller gets a defined answer on every way out, a
    // null path included.
    if (missing)
        *missing = false;
    if (!path)
        return false;
    std::vector<uint8_t> bytes;
    const KSystem::ReadResult r = KSystem::readFile(path, &bytes);
    if (missing)
        *missing = r == KSystem::kMissing;
    if (r != KSystem::kRead)
        return false;
    // The input is replaced only after the file was read completely. A path that cannot be read
    // leaves the archive's earlier state alone.
    input.swap(bytes);
    position = 0;
    applying = true;
    writing = false;
    return readHeader();
}

bool VoSaveArchive::openReadBytes(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Null data counts as zero bytes, whatever the size says; readHeader then fails on its first
    // record because nothing is left to read.
    input.assign(p, p + (p ? size : 0));
    position = 0;
    applying = true;
    writing = false;
    return readHeader();
}

bool VoSaveArchive::readHeader()
{
    // Three records of four bytes and a check byte each make the header 15 bytes long, so the
    // first record of the body starts at offset 15. The version is kept for the caller and is not
    // compared with kVersion here.
    int32_t first = 0, second = 0;
    version = 0;
    if (serializeInt(&first) && serializeInt(&second) && first == second && serializeInt(&version))
        return true;
    // With applying off, serializeBytes refuses each later read, so a caller that ignores the
    // failure still gets no data.
    applying = false;
    input.clear();
    return false;
}

bool VoSaveArchive::openWrite()
{
    // The flags are set before the header goes out because serializeInt takes its direction from
    // writing. A buffer from an earlier write is kept and filled again from offset 0.
    buffered = true;
    writing = true;
    applying = false;
    length = 0;
    return writeHeader();
}

bool VoSaveArchive::writeHeader()
{
    int32_t stamp = saveStampOf(KRandomSource::next32());
    int32_t again = stamp;
    version = kVersion;
    return serializeInt(&stamp) && serializeInt(&again) && serializeInt(&version);
}

bool VoSaveArchive::openFile(const char* path)
{
    // The first name stays until close clears it. A second call reports success but does not
    // change the path.
    if (!file.empty())
        return true;
    if (!path || !*path)
        return false;
    file = path;
    return true;
}

bool VoSaveArchive::flushBuffer()
{
    if (file.empty() || !buffered)
        return false;
    // Neither the buffer nor length changes here, so a further flush writes the whole image again,
    // with any records added since.
    return KSystem::writeFileAtomic(file, buffer, length);
}

bool VoSaveArchive::close()
{
    // The archive is closed even when the write fails, and the result is the only sign of that
    // failure. The buffer and length stay, so bytes() and size() still give the image afterwards.
    bool ok = true;
    if (!file.empty() && writing)
        ok = flushBuffer();
    file.clear();
    input.clear();
    position = 0;
    writing = false;
    applying = false;
    return ok;
}

bool VoSaveArchive::serializeBytes(void* bytes, uint32_t n)
{
    // The limit holds in both directions. Zero bytes are allowed, even with a null pointer: the
    // record is then its check byte alone, 0x0F at offset 15.
    if (n >= kRecordLimit || (n > 0 && !bytes))
        return false;
    uint8_t* data = static_cast<uint8_t*>(bytes);
    if (writing) {
        if (!buffered)
            return false;
        // One step is enough, because a record with its check byte takes at most 65536 bytes and a
        // step is 4 MiB. If realloc fails, the old buffer and its records stay as they were.
        if (!buffer || capacity < length + n + 1) {
            const uint32_t grown = capacity + kBufferStep;
            uint8_t* bigger = static_cast<uint8_t*>(std::realloc(buffer, grown));
            if (!bigger)
                return false;
            buffer = bigger;
            capacity = grown;
        }
        const uint32_t start = length;
        // Starting the check from the record's offset ties the record to its place: the same
        // stored bytes moved elsewhere fail, unless both offsets fold to the same byte.
        uint8_t check = xorBytes(start);
        uint32_t state = stateAt(start);
        for (uint32_t i = 0; i < n; i++, state += kScrambleMultiplier) {
            const ByteKey k = keyAt(state);
            const uint8_t stored = rotateLeft(static_cast<uint8_t>(data[i] ^ k.key), k.shift);
            buffer[start + i] = stored;
            // The check covers the bytes as stored, not the plain ones. That lets the reading side
            // test a record before it unscrambles anything.
            check ^= stored;
        }
        buffer[start + n] = check;
        length = start + n + 1;
        return true;
    }
    // The check byte counts as part of the record. With 15 bytes of input and position 10, a
    // four-byte payload just fits, since 10 + 4 + 1 is 15.
    if (!applying || position + n + 1 > input.size())
        return false;
    const uint32_t start = static_cast<uint32_t>(position);
    const uint8_t* stored = input.data() + position;
    uint8_t check = xorBytes(start);
    for (uint32_t i = 0; i < n; i++)
        check ^= stored[i];
    // Nothing reaches the destination from a record that fails its check.
    if (check != stored[n])
        return false;
    uint32_t state = stateAt(start);
    for (uint32_t i = 0; i < n; i++, state += kScrambleMultiplier) {
        const ByteKey k = keyAt(state);
        data[i] = static_cast<uint8_t>(rotateRight(stored[i], k.shift) ^ k.key);
    }
    // The position moves only past a good record, so after a failure the stream still stands at
    // the start of the record that failed.
    position += n + 1;
    return true;
}

// Multi-byte values are little-endian on disk whatever the machine.
bool VoSaveArchive::serializeInt(int32_t* value)
{
    uint8_t b[4];
    // The value is read here in both directions, so a reading caller has to pass an initialised
    // one. On a failed read it keeps what it held.
    const uint32_t v = static_cast<uint32_t>(*value);
    for (int i = 0; i < 4; i++)
        b[i] = static_cast<uint8_t>(v >> (8 * i));
    if (!serializeBytes(b, 4))
        return false;
    if (!writing)
        *value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                      static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool VoSaveArchive::serializeFloat(float* value)
{
    // The bit pattern travels as an integer, so negative zero, infinities and NaN payloads come
    // back unchanged.
    int32_t bits = 0;
    std::memcpy(&bits, value, 4);
    if (!serializeInt(&bits))
        return false;
    if (!writing)
        std::memcpy(value, &bits, 4);
    return true;
}

bool VoSaveArchive::serializeInt64(int64_t* value)
{
    // The eight bytes form one record, nine bytes with its check. Splitting the value into two
    // serializeInt calls would take ten and change the format.
    uint8_t b[8];
    const uint64_t v = static_cast<uint64_t>(*value);
    for (int i = 0; i < 8; i++)
        b[i] = static_cast<uint8_t>(v >> (8 * i));
    if (!serializeBytes(b, 8))
        return false;
    if (!writing) {
        uint64_t r = 0;
        for (int i = 0; i < 8; i++)
            r |= static_cast<uint64_t>(b[i]) << (8 * i);
        *value = static_cast<int64_t>(r);
    }
    return true;
}

bool VoSaveArchive::serializeString(const char** text)
{
    if (writing) {
        const size_t n = *text ? std::strlen(*text) : 0;
        // Null and empty stay distinct: null is the length -1 alone, five bytes, while an empty
        // string is length 0 and an empty record, six bytes. A text of 65536 bytes or more is
        // written as length 65536 and then refused, which a reader refuses too.
        int32_t len = !*text ? -1 : n >= kRecordLimit ? static_cast<int32_t>(kRecordLimit) : static_cast<int32_t>(n);
        if (!serializeInt(&len))
            return false;
        if (len < 0)
            return true;
        if (static_cast<uint32_t>(len) >= kRecordLimit)
            return false;
        // The cast is harmless because serializeBytes only reads its argument while writing.
        return serializeBytes(const_cast<char*>(*text), static_cast<uint32_t>(len));
    }
    int32_t len = 0;
    if (!serializeInt(&len))
        return false;
    if (len == -1) {
        *text = nullptr;
        return true;
    }
    if (len < 0 || static_cast<uint32_t>(len) >= kRecordLimit)
        return false;
    // Sized once for the longest allowed text, 65535 bytes, with its terminator inside the extra
    // room, so later strings need no new allocation.
    if (textArea.size() < kRecordLimit + 1)
        textArea.resize(kRecordLimit + 1);
    if (!serializeBytes(textArea.data(), static_cast<uint32_t>(len)))
        return false;
    textArea[static_cast<size_t>(len)] = 0;
    // An archive without an owner falls back to the global engine. With no engine at all the text
    // becomes null, yet the read succeeds because its records were consumed.
    VoEngine* engine = owner ? owner->engine : theEngine;
    *text = engine ? engine->intern(textArea.data()) : nullptr;
    return true;
}

VoScene* VoSaveArchive::sceneNamed(const char* sceneName) const
{
    // The common gate for references with a scene name: without an owner, a name or a running read
    // there is no scene, and the reference resolves to null.
    return applying && owner && sceneName ? owner->findScene(sceneName) : nullptr;
}

bool VoSaveArchive::serializeNamePair(const char** sceneName, const char** name)
{
    return serializeString(sceneName) && serializeString(name);
}

bool VoSaveArchive::serializeElementRef(NSceneElement** element)
{
    // Testing writing first keeps the incoming pointer from being followed on a read. A null
    // element is written as two null names, so the record layout does not depend on the value.
    const char* sceneName = writing && *element && (*element)->scene ? (*element)->scene->name : nullptr;
    const char* name = writing && *element ? (*element)->name : nullptr;
    if (!serializeNamePair(&sceneName, &name))
        return false;
    if (!writing) {
        // A name that no longer resolves gives null but not a failure, so a save still loads when
        // an element is gone. Both names come interned from serializeString, as the interned
        // lookup needs.
        VoScene* scene = sceneNamed(sceneName);
        *element = scene && name ? scene->findElementInterned(name) : nullptr;
    }
    return true;
}

bool VoSaveArchive::serializeGroupRef(NSceneGroup** group)
{
    const char* sceneName = writing && *group && (*group)->scene ? (*group)->scene->name : nullptr;
    const char* name = writing && *group ? (*group)->name : nullptr;
    if (!serializeNamePair(&sceneName, &name))
        return false;
    if (!writing) {
        VoScene* scene = sceneNamed(sceneName);
        *group = scene && name ? scene->findGroupInterned(name) : nullptr;
    }
    return true;
}

bool VoSaveArchive::serializeSceneRef(VoScene** scene)
{
    const char* name = writing && *scene ? (*scene)->name : nullptr;
    if (!serializeString(&name))
        return false;
    if (!writing)
        *scene = sceneNamed(name);
    return true;
}

bool VoSaveArchive::serializeItemRef(VoInventoryItem** item)
{
    // Items are looked up in the content rather than in a scene, so one name is enough here and no
    // scene name is stored.
    const char* name = writing && *item ? (*item)->name : nullptr;
    if (!serializeString(&name))
        return false;
    if (!writing)
        *item = applying && owner && name ? owner->findInventoryItem(name) : nullptr;
    return true;
}

bool VoSaveArchive::serializeSoundRef(VoSound** sound)
{
    const char* name = writing && *sound ? (*sound)->name : nullptr;
    if (!serializeString(&name))
        return false;
    if (!writing) {
        VoEngine* engine = owner ? owner->engine : nullptr;
        // Not acquired here: whoever plays or keeps the sound takes its own
        // reference, so a reference read and dropped leaks nothing.
        *sound = applying && name && *name && engine && engine->resources ? engine->resources->getSound(name, false)
                                                                          : nullptr;
    }
    return true;
}

bool VoSaveArchive::serializeFunctionRef(VoScriptFunction** function)
{
    const char* sceneName = writing && *function ? sceneNameOf((*function)->script) : nullptr;
    const char* name = writing && *function ? (*function)->name : nullptr;
    if (!serializeNamePair(&sceneName, &name))
        return false;
    if (!writing) {
        // The scene has to have its script by the time of the read; until then the function
        // resolves to null, as do tasks and signals.
        VoScene* scene = sceneNamed(sceneName);
        *function = scene && scene->script && name ? scene->script->findFunction(name) : nullptr;
    }
    return true;
}

bool VoSaveArchive::serializeTaskRef(VoScriptTask** task)
{
    const char* sceneName = writing && *task ? sceneNameOf((*task)->script) : nullptr;
    const char* name = writing && *task ? (*task)->name : nullptr;
    if (!serializeNamePair(&sceneName, &name))
        return false;
    if (!writing) {
        VoScene* scene = sceneNamed(sceneName);
        *task = scene && scene->script && name ? scene->script->findTask(name) : nullptr;
    }
    return true;
}

bool VoSaveArchive::serializeSignalRef(VoScriptSignal** signal)
{
    const char* sceneName = writing && *signal ? sceneNameOf((*signal)->script) : nullptr;
    const char* name = writing && *signal ? (*signal)->name : nullptr;
    if (!serializeNamePair(&sceneName, &name))
        return false;
    if (!writing) {
        VoScene* scene = sceneNamed(sceneName);
        *signal = scene && scene->script && name ? scene->script->findSignal(name) : nullptr;
    }
    return true;
}

bool VoSaveArchive::serializeValue(NValue* value)
{
    int32_t kind = writing ? value->kind : 0;
    if (!serializeInt(&kind))
        return false;
    // Refuses codes outside the known range before anything is stored. A kind numbered above
    // NVALUE_INT64 would need this bound raised.
    if (!writing && (kind < 0 || kind > NVALUE_INT64))
        return false;
    if (!kindHasPayload(kind)) {
        if (!writing)
            value->clear();
        return true;
    }
    // A reference is read into a local and stored once it resolved, so a
    // failed record leaves the value as it was.
    void* ref = writing ? value->pointer : nullptr;
    bool ok = false;
    switch (kind) {
    case NVALUE_NUMBER: {
        float n = writing ? value->number : 0.0f;
        ok = serializeFloat(&n);
        if (ok && !writing)
            value->setNumber(n);
        return ok;
    }
    case NVALUE_STRING: {
        const char* s = writing ? value->string : nullptr;
        ok = serializeString(&s);
        if (ok && !writing)
            value->setString(s);
        return ok;
    }
    case NVALUE_INT64: {
        int64_t n = writing ? static_cast<int64_t>(value->u64) : 0;
        ok = serializeInt64(&n);
        if (ok && !writing)
            value->setU64(static_cast<uint64_t>(n));
        return ok;
    }
    case NVALUE_ARRAY:
        // An array the value already holds is filled in place and keeps its pointer; otherwise one
        // comes from the owner's pool. Unlike the other kinds, a failure inside the array leaves
        // the slots read so far.
        if (!writing && (value->kind != NVALUE_ARRAY || !value->pointer)) {
            if (!owner)
                return false;
            value->setPointer(NVALUE_ARRAY, owner->arrays.produce());
        }
        return serializeValueArray(value);
    case NVALUE_ELEMENT:
        ok = serializeElementRef(reinterpret_cast<NSceneElement**>(&ref));
        break;
    case NVALUE_GROUP:
        ok = serializeGroupRef(reinterpret_cast<NSceneGroup**>(&ref));
        break;
    case NVALUE_SCENE:
        ok = serializeSceneRef(reinterpret_cast<VoScene**>(&ref));
        break;
    case NVALUE_ITEM:
        ok = serializeItemRef(reinterpret_cast<VoInventoryItem**>(&ref));
        break;
    case NVALUE_RESOURCE:
        ok = serializeSoundRef(reinterpret_cast<VoSound**>(&ref));
        break;
    case NVALUE_FUNCTION:
        ok = serializeFunctionRef(reinterpret_cast<VoScriptFunction**>(&ref));
        break;
    case NVALUE_TASK:
        ok = serializeTaskRef(reinterpret_cast<VoScriptTask**>(&ref));
        break;
    case NVALUE_SIGNAL:
        ok = serializeSignalRef(reinterpret_cast<VoScriptSignal**>(&ref));
        break;
    default:
        return true;
    }
    // The kind is kept even when the name did not resolve, so the value then gets its kind with a
    // null pointer.
    if (ok && !writing)
        value->setPointer(kind, ref);
    return ok;
}

bool VoSaveArchive::serializeValueArray(NValue* arrayValue)
{
    NValueArray* array = arrayValue && arrayValue->kind == NVALUE_ARRAY ? arrayValue->as<NValueArray>() : nullptr;
    int32_t count = writing ? (array ? array->count : 0) : 0;
    if (!serializeInt(&count))
        return false;
    // The count is checked before the array grows, so a damaged count cannot ask for a huge
    // allocation.
    if (!writing && (count < 0 || count > kArrayCountMax || !array))
        return false;
    if (!writing && count > array->count)
        array->setAt(count - 1, nullptr);
    for (int32_t i = 0; i < count; i++) {
        NValue* slot = (*array)[i];
        // The presence byte keeps empty slots in place. An array of one number and one empty slot
        // takes 24 bytes as a value: kind 5, count 5, presence 2, number 10, presence 2.
        uint8_t present = writing && slot ? 1 : 0;
        if (!serializeByte(&present))
            return false;
        if (!present)
            continue;
        if (!slot) {
            if (!owner)
                return false;
            // Cleared at once, because serializeValue looks at the old kind when it reads an array
            // and a pooled value should not bring one along.
            slot = owner->values.produce();
            slot->clear();
            (*array)[i] = slot;
        }
        if (!serializeValue(slot))
            return false;
    }
    return true;
}
