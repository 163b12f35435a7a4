// The text commands: "get_local_text", a localised text by its key. Init
// blocks run it on the loader thread too, so it keeps to the engine's
// thread-safe lookup and returns the interned text itself.

#include "VoScriptCommands.h"

#include "KTextCodec.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScript.h"

void commandGetLocalText(VoScript* script, VoScriptCommand* statement)
{
    NValue* target = script->resolve(statement->param(0), true);
    if (!target)
        return;
    VoEngine* engine = script->content && script->content->engine ? script->content->engine : theEngine;
    const NValue* key = script->resolve(statement->param(1), false);
    const char* text = nullptr;
    if (engine && key && key->isString() && key->string)
        text = engine->getLocalText(key->string, KTextCodec::kUtf8);
    // A missing key gives a string without text, never the key.
    target->setString(text);
}
