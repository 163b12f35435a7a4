// libFuzzer target: the localisation table from arbitrary bytes (either XML
// form, any encoding pugixml detects), then a lookup of every key in every
// encoding, checking that each key finds its first entry.

#include "VoEngine.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

VoEngine& engine()
{
    static VoEngine* e = new VoEngine();
    return *e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VoEngine& e = engine();
    e.parseLocalization(data, size);
    for (VoEngine::VoLocalizationEntry* entry : e.localisation) {
        check(entry && entry->key && entry->value);
        check(entry->key[0] != ';');
        VoEngine::VoLocalizationEntry* first = e.findLocalization(entry->key);
        check(first && first->key == entry->key);
        check(e.getLocalText(entry->key, 1) == first->value);
        for (int encoding = 0; encoding <= 5; encoding++)
            check(e.getLocalText(entry->key, encoding) != nullptr);
    }
    return 0;
}
