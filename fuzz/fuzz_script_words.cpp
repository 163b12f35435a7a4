// libFuzzer target for the script word parser: any word of up to 1,023
// bytes is linked with any signature letter, then resolved for reading and
// writing and printed, and must not crash.
//
// The first byte picks the signature letter (and whether a local frame is
// open), the rest is the word. Not part of CI; build and run it with
//   scripts/fuzz fuzz_script_words [seconds]

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoInventoryItem.h"
#include "VoScene.h"
#include "VoScript.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
struct World {
    VoEngine engine;
    VoContent* content = nullptr;
    VoScript* script = nullptr;
    VoScriptVariableTable locals;
    VoScriptBlock frame;
    int runs = 0;

    World()
    {
        frame.locals = &locals;
        rebuild();
    }

    // Every run adds records to the pools; start over now and then so that
    // a long run does not grow without bound.
    void rebuild()
    {
        delete content;
        locals.count = 0;
        content = new VoContent(&engine, "main", "main");
        const char* names[] = {"game", "office", "hall"};
        for (const char* n : names) {
            VoScene* s = new VoScene(content);
            s->setName(n);
            content->addScene(s);
            NSceneElement* e = s->addElement("door");
            s->script->findVariable("$door", &e->selfValue);
            s->addElement("door_01");
            s->addGroup("grp")->members.append(e);
        }
        content->addItem(new VoInventoryItem(content, "key", 0));
        script = content->findScene("office")->script;
    }
};

bool lookupConfig(const char* key, const char** text, float* number)
{
    if (std::strcmp(key, "hud.font") == 0) {
        *text = "arial";
        *number = 0;
        return true;
    }
    if (std::strcmp(key, "speed") == 0) {
        *text = "1.5";
        *number = 1.5f;
        return true;
    }
    return false;
}

const char kLetters[] = "xX*bBveagcftism";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* world = new World();
    VoScript::gameConfigLookup = &lookupConfig;
    if (size < 1)
        return 0;
    if (++world->runs % 5000 == 0)
        world->rebuild();

    const uint8_t control = data[0];
    char word[1024];
    size_t n = size - 1 < 1023 ? size - 1 : 1023;
    std::memcpy(word, data + 1, n);
    word[n] = 0;

    VoScript* script = world->script;
    world->content->currentFrame = (control & 0x80) ? &world->frame : nullptr;
    const char letter = kLetters[(control & 0x7f) % (sizeof(kLetters) - 1)];
    NValue* slot = script->newValue();
    script->parseReference(letter, world->engine.intern(word), slot);

    char text[256] = "";
    formatValue(script->resolve(slot, false), text, sizeof(text));
    if (NValue* target = script->resolve(slot, true))
        target->setNumber(1);
    formatValue(slot, text, sizeof(text));
    world->content->currentFrame = nullptr;
    // The slot dies with the pools at the next rebuild; no profile binding
    // may keep it.
    world->content->profileBindings.count = 0;
    return 0;
}
