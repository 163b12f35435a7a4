// Configuration files: parsing, lookup by interned key, and saving.

#include "VoConfiguration.h"

#include "KSystem.h"
#include "KThread.h"
#include "NFileBuffer.h"
#include "NLineReader.h"
#include "NTextParse.h"
#include "VoEngine.h"
#include "VoResourceManager.h"

#include <cstring>
#include <string>

namespace {
const char* const kEmptyKey = "";
// What values() answers before anything was loaded.
const VoConfiguration::ValueList& emptyList()
{
    // Never deleted, so a reference handed out by values() stays valid even during shutdown.
    static const VoConfiguration::ValueList* list = new VoConfiguration::ValueList();
    return *list;
}
}  // namespace

// One section serves every configuration and is never destroyed. load holds it while loadFromText
// takes it again, so it must allow re-entry by the thread that owns it.
KCriticalSection& VoConfiguration::lock()
{
    static KCriticalSection* section = new KCriticalSection();
    return *section;
}

// The list is made on first load, so a pool buffer of unused records costs
// no allocations.
VoConfiguration::VoConfiguration() : current(nullptr)
{
    retired.setGrowBy(4);
}

// Only the lists are deleted here. The records come from pool, and addValues puts the same record
// into several lists, so no list may own them.
VoConfiguration::~VoConfiguration()
{
    delete current.load(std::memory_order_relaxed);
    retired.deleteAll();
}

VoConfiguration::ValueList* VoConfiguration::newList()
{
    ValueList* list = new ValueList();
    list->setGrowBy(growBy);
    return list;
}

void VoConfiguration::setGrowBy(int step)
{
    growBy = step > 0 ? step : 1;
    if (ValueList* list = currentList())
        list->setGrowBy(growBy);
}

// Swaps in the new list and keeps the old one in retired, because lookups take no lock and may
// still be walking it. The caller must hold lock(), which is what protects retired. The release
// half of the exchange makes everything written to the list beforehand visible to a reader that
// acquires the pointer.
void VoConfiguration::publish(ValueList* list)
{
    ValueList* old = current.exchange(list, std::memory_order_acq_rel);
    if (old)
        retired.append(old);
}

void VoConfiguration::load(VoResourceManager* manager)
{
    KCriticalSectionLock hold(lock());
    NFileBuffer file;
    if (!file.read(path)) {
        // Unreadable: an empty configuration, so every reader takes its default.
        publish(newList());
        return;
    }
    loadFromText(file.data);
}

// Builds the new list aside and publishes it once at the end, so a reader sees either the old list
// or the whole new one. A null text or a missing engine publishes an empty list.
void VoConfiguration::loadFromText(const char* text)
{
    KCriticalSectionLock hold(lock());
    VoEngine* engine = theEngine;
    ValueList* list = newList();
    if (!engine || !text) {
        publish(list);
        return;
    }
    NLineReader lines;
    lines.setText(text);
    while (lines.readLine()) {
        char* line = lines.line;
        if (line[0] == 0 || line[0] == ';')
            continue;
        // Split at the first "="; nothing is trimmed.
        char* equals = std::strchr(line, '=');
        // A line without "=" becomes a value under kEmptyKey. "a=b=c" gives key "a" and value
        // "b=c".
        const char* valueText = line;
        const char* keyText = kEmptyKey;
        if (equals) {
            *equals = 0;
            keyText = line;
            valueText = equals + 1;
        }
        VoConfigurationValue* value = pool.produce();
        value->key = engine->intern(keyText);
        setValueText(value, valueText);
        list->append(value);
    }
    publish(list);
}

// Parses both numbers up front, so the getters only read fields: "3.7" gives number 3.7 and
// integer 3.
void VoConfiguration::setValueText(VoConfigurationValue* value, const char* text)
{
    if (!value)
        return;
    if (!text)
        text = "";
    const size_t n = std::strlen(text);
    // kInlineSize includes the terminator, so a text of exactly that length already goes to the
    // pool.
    if (n >= static_cast<size_t>(VoConfigurationValue::kInlineSize)) {
        // Long texts read as 0: their numbers were never meant to be parsed.
        value->longText = longTexts.addPooledString(text);
        value->text[0] = 0;
    } else {
        value->longText = nullptr;
        std::memcpy(value->text, text, n + 1);
    }
    value->number = parseFloat(value->text);
    value->integer = parseInt(value->text);
}

// Deletes the lists at once instead of retiring them, so no other thread may be reading, and
// records or lists obtained earlier must not be used afterwards. Later lookups find nothing until
// the next load.
void VoConfiguration::unload(VoResourceManager* manager)
{
    KCriticalSectionLock hold(lock());
    delete current.exchange(nullptr, std::memory_order_acq_rel);
    retired.deleteAll();
    pool.release();
}

// Compares pointers, not characters, so the key must be the engine's interned copy. If a key
// occurs twice, the earlier record wins.
VoConfigurationValue* VoConfiguration::findInterned(const char* internedKey) const
{
    if (!internedKey)
        return nullptr;
    const ValueList* list = currentList();
    if (!list)
        return nullptr;
    for (int i = 0; i < list->count; i++)
        if ((*list)[i]->key == internedKey)
            return (*list)[i];
    return nullptr;
}

const VoConfiguration::ValueList& VoConfiguration::values() const
{
    const ValueList* list = currentList();
    return list ? *list : emptyList();
}

VoConfigurationValue* VoConfiguration::find(const char* key) const
{
    if (!key || !theEngine)
        return nullptr;
    // A text nobody interned cannot be a key: no comparison of texts is made.
    VoStringTable::VoStringTableEntry* entry = theEngine->findString(key);
    return entry ? findInterned(entry->string) : nullptr;
}

const char* VoConfiguration::getText(const char* key, const char* defaultText) const
{
    const VoConfigurationValue* v = find(key);
    return v ? v->getText() : defaultText;
}

// The default stands in only for an absent key; a record whose text is not a number gives 0.
int VoConfiguration::getInt(const char* key, int defaultValue) const
{
    const VoConfigurationValue* v = find(key);
    return v ? v->integer : defaultValue;
}

float VoConfiguration::getFloat(const char* key, float defaultValue) const
{
    const VoConfigurationValue* v = find(key);
    return v ? v->number : defaultValue;
}

// Appends to the current list and sets only the key, leaving the text to the caller. An earlier
// record with the same key still wins in find.
VoConfigurationValue* VoConfiguration::addValue(const char* key)
{
    KCriticalSectionLock hold(lock());
    VoConfigurationValue* value = pool.produce();
    value->key = key && theEngine ? theEngine->intern(key) : nullptr;
    ValueList* list = currentList();
    if (!list) {
        list = newList();
        publish(list);
    }
    list->append(value);
    return value;
}

// Copies the record pointers into a new list, so records found earlier stay in use. The additions
// go last and do not override existing keys. Each non-null key gets its own record with the same
// text.
void VoConfiguration::addValues(const char* const* keys, int keyCount, const char* text)
{
    if (!keys || keyCount <= 0 || !theEngine)
        return;
    // Taken before the old list is read; otherwise another writer could publish in between and its
    // additions would be lost.
    KCriticalSectionLock hold(lock());
    ValueList* list = newList();
    const ValueList& old = values();
    for (int i = 0; i < old.count; i++)
        list->append(old[i]);
    for (int i = 0; i < keyCount; i++) {
        if (!keys[i])
            continue;
        VoConfigurationValue* value = pool.produce();
        value->key = theEngine->intern(keys[i]);
        setValueText(value, text);
        list->append(value);
    }
    publish(list);
}

// Writes the records in list order. Comments and blank lines of the loaded file are not written
// back, as loadFromText makes no records for them.
bool VoConfiguration::save()
{
    KCriticalSectionLock hold(lock());
    std::string resolved;
    if (!path || !KSystem::resolveDataPathForWriting(path, &resolved))
        return false;
    // The whole text is built first, so each line is written whole however
    // long it is, and the file is replaced in one step.
    std::string out;
    const ValueList& list = values();
    for (int i = 0; i < list.count; i++) {
        const VoConfigurationValue* v = list[i];
        const char* text = v->getText();
        if (v->key && v->key[0]) {
            out += v->key;
            // A keyless text "a=b" is written as "=a=b", which splits at the first "=" and gives
            // "a=b" back as the value.
            out += '=';
        } else if (!text[0] || text[0] == ';' || std::strchr(text, '=')) {
            // Without its "=" this line would read back as a comment, as
            // nothing, or split at the wrong place.
            out += '=';
        }
        out += text;
        out += '\n';
    }
    if (!KSystem::writeFileAtomic(resolved, out.data(), out.size())) {
        KSystem::log("Resource: cannot write '%s'", path);
        return false;
    }
    return true;
}
