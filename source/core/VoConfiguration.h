// VoConfiguration: a configuration file of key, "=" and value lines held as
// a resource. Values keep their text and a float and an integer reading;
// lookups compare interned keys. Loads are serialised by the configuration
// lock; lookups take none and may run while another thread reloads.
#pragma once

#include "NArray.h"
#include "NProducer.h"
#include "NStringPool.h"
#include "VoResource.h"

#include <atomic>

class KCriticalSection;

struct VoConfigurationValue {
    static constexpr int kInlineSize = 32;

    const char* key = nullptr;        // interned; the empty name for a line without "="
    char text[kInlineSize] = {};      // the value when shorter than 32 characters
    const char* longText = nullptr;   // the value when 32 characters or longer
    float number = 0.0f;              // parseFloat of the inline text
    int integer = 0;                  // parseInt of the inline text

    const char* getText() const { return longText ? longText : text; }
};

class VoConfiguration : public VoResource {
public:
    using ValueList = NArray<VoConfigurationValue*, 0>;

    VoConfiguration();
    ~VoConfiguration() override;

    int loadKind() override { return kLoadFromFile; }
    void load(VoResourceManager* manager) override;
    void unload(VoResourceManager* manager) override;

    // Parses text as the file's contents, replacing the values; the new list
    // is built aside and swapped in whole. Used by load.
    void loadFromText(const char* text);

    // The first value whose key is the interned form of key; null when the
    // key is null, was never interned anywhere, or is not in the file.
    VoConfigurationValue* find(const char* key) const;
    // The same for a key already interned (a pointer compare per line).
    VoConfigurationValue* findInterned(const char* internedKey) const;
    const char* getText(const char* key, const char* defaultText) const;
    int getInt(const char* key, int defaultValue) const;
    float getFloat(const char* key, float defaultValue) const;

    // A new empty value at the end of the list (main thread); fill it with
    // setValueText.
    VoConfigurationValue* addValue(const char* key);
    // Appends one value per key, each with text, in one step: a grown copy
    // of the list is swapped in as a reload does, so lookups on another
    // thread never walk a list being grown. Null keys are skipped.
    void addValues(const char* const* keys, int keyCount, const char* text);
    // Sets a value's text (inline or long) and its number readings.
    void setValueText(VoConfigurationValue* value, const char* text);

    // Writes every value back to the resource's path, one whole line each;
    // false when the path is refused or cannot be written.
    bool save();

    // The current values, in file order.
    const ValueList& values() const;
    void setGrowBy(int step);

    // The configuration lock: loads, unloads, saves and addValue.
    static KCriticalSection& lock();

private:
    ValueList* currentList() const { return current.load(std::memory_order_acquire); }
    ValueList* newList();
    void publish(ValueList* list);

    std::atomic<ValueList*> current;
    // Lists replaced by a reload stay until unload: a reader on another
    // thread may still be walking one.
    NArray<ValueList*, 0> retired;
    NProducer<VoConfigurationValue> pool;
    NStringPool longTexts;
    int growBy = 10;
};
