// The content commands: "change_content", "push_content" and "pop_content".
// They only check their parameter and hand the request to the engine, whose
// loader thread builds the next content; the swap happens at a switch point.

#include "VoScriptCommands.h"

#include "VoContent.h"
#include "VoEngine.h"
#include "VoScript.h"

#include <cstdio>

namespace {

VoEngine* engineOf(VoScript* script)
{
    return script && script->content && script->content->engine ? script->content->engine : theEngine;
}

// The text of p0, or null when it is no text.
const char* textParam(VoScript* script, VoScriptCommand* statement)
{
    const NValue* v = script->resolve(statement->param(0), false);
    return v && v->isString() && v->string ? v->string : nullptr;
}

// Content commands belong to the running content. A content that is still
// being built (its init blocks run on the loader thread) must not start a
// second loader from there.
bool fromRunningContent(VoScript* script, VoEngine* engine)
{
    if (engine && script->content && script->content == engine->current)
        return true;
    if (engine)
        engine->log("ERROR: Content commands run only in the running content");
    return false;
}

}  // namespace

void commandChangeContent(VoScript* script, VoScriptCommand* statement)
{
    VoEngine* engine = engineOf(script);
    const char* text = textParam(script, statement);
    if (!text || !fromRunningContent(script, engine))
        return;
    const char* name = engine->intern(text);
    // The running content is not built again: its scripts hear at the next
    // signal pass that it is ready.
    if (name == engine->current->name) {
        if (VoScriptSignal* s = script->findSignal("content_loaded"))
            s->raisePending = 1;
        return;
    }
    if (!engine->findContentInfo(name)) {
        char message[300];
        std::snprintf(message, sizeof message, "The requested content \"%s\" does not exist!", name);
        script->reportError(message, nullptr, 0);
        return;
    }
    engine->startLoaderThread(name);
}

void commandPushContent(VoScript* script, VoScriptCommand* statement)
{
    VoEngine* engine = engineOf(script);
    if (!engine || !fromRunningContent(script, engine))
        return;
    if (engine->preloaded) {
        script->reportError("Pushed content exist!", nullptr, 0);
        return;
    }
    const char* name = textParam(script, statement);
    if (!name)
        script->reportError("Content name is empty", nullptr, 0);
    // The engine checks the name (reporting one that is not listed) before
    // it keeps the running content as the one to come back to.
    engine->pushContent(name);
}

void commandPopContent(VoScript* script, VoScriptCommand*)
{
    VoEngine* engine = engineOf(script);
    if (!engine || !fromRunningContent(script, engine))
        return;
    if (!engine->preloaded) {
        script->reportError("Pushed content is not exist!", nullptr, 0);
        return;
    }
    // The loader finds the name among the preloaded content and hands that
    // content back instead of building it again.
    engine->startLoaderThread(engine->preloaded->name);
}
