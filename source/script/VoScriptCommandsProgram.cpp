// The program commands: leaving and restarting the game, web links, content
// definitions, and the player's exports (screenshots, wallpapers, the
// soundtrack) into the export folder under the documents folder.

#include "VoScriptCommands.h"

#include "KSystem.h"
#include "VoConfiguration.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptRecords.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef VO_DEFAULT_LINK
// Used only when the build has not already defined a link of its own.
#define VO_DEFAULT_LINK "https://example.org/"
#endif

namespace {

// The content's own engine comes first, then the global one. Both may be absent, so each command
// tests the result before using it.
VoEngine* engineOf(VoScript* script)
{
    return script && script->content && script->content->engine ? script->content->engine : theEngine;
}

// Resolves for reading only (the false). The result may be null, which textOf and integerOf
// accept.
NValue* param(VoScript* script, VoScriptCommand* statement, int slot)
{
    return script->resolve(statement->param(slot), false);
}

const char* textOf(const NValue* v) { return v && v->isString() && v->string ? v->string : nullptr; }

// A number cut toward zero; 0 for anything else.
int integerOf(const NValue* v)
{
    // The finite test matters for NaN: it would pass both range comparisons below and reach the
    // cast, which is undefined for it.
    if (!v || !v->isNumber() || !std::isfinite(v->number))
        return 0;
    const float t = std::trunc(v->number);
    // Clamped before the cast, since converting a float outside the range of int is undefined: 3e9
    // gives 2000000000, while -2.7 was already cut to -2.
    return t > 2e9f ? 2000000000 : t < -2e9f ? -2000000000 : static_cast<int>(t);
}

// Calls the calling script's function (made when missing) with a text.
void callWithText(VoScript* script, VoEngine* engine, const char* function, const std::string& text)
{
    VoScriptFunction* f = script->findFunction(function);
    if (!f)
        return;
    NValue argument{};
    // The argument gets the interned pointer, not text.c_str(), which is valid only as long as the
    // caller's string.
    argument.setString(engine->intern(text.c_str()));
    f->callWithArgument(&argument);
}

// A name that becomes part of a file name must stay one name.
bool safeFileNamePart(const char* text)
{
    // Refuses ".." anywhere, so "a..b" fails too; an empty text passes. The text must not be null.
    return !std::strchr(text, '/') && !std::strchr(text, '\\') && !std::strstr(text, "..");
}

}  // namespace

void commandQuit(VoScript* script, VoScriptCommand*)
{
    VoEngine* engine = engineOf(script);
    if (!engine)
        return;
    // Only flags: the frame finishes and the shell then ends the game.
    engine->quit = true;
    // Drops a scene name left by an earlier restart. The name is static, so it does not go away
    // with an engine.
    VoEngine::startSceneName.clear();
}

void commandRestart(VoScript* script, VoScriptCommand* statement)
{
    VoEngine* engine = engineOf(script);
    if (!engine)
        return;
    const NValue* v = param(script, statement, 0);
    const VoScene* scene = v && v->kind == NVALUE_SCENE ? static_cast<const VoScene*>(v->pointer) : nullptr;
    // The shell builds a new engine, which starts at this scene (empty: the
    // game's start scene). The name is kept whole.
    engine->quit = true;
    // Set here but not by commandQuit, which raises quit alone.
    engine->deleteOnQuit = true;
    VoEngine::startSceneName = scene && scene->name ? scene->name : "";
}

void commandSurvey(VoScript* script, VoScriptCommand*)
{
    if (VoEngine* engine = engineOf(script))
        engine->openSurveyLink();
}

void commandOpenLink(VoScript* script, VoScriptCommand* statement)
{
    VoEngine* engine = engineOf(script);
    if (!engine)
        return;
    const char* key = textOf(param(script, statement, 0));
    // A missing key, an absent links configuration and an unknown key all leave v null and end at
    // the default page below.
    const VoConfigurationValue* v = key && engine->linksConfig ? engine->linksConfig->find(key) : nullptr;
    if (v) {
        char link[1024];
        std::snprintf(link, sizeof link, "%s", v->getText());
        KSystem::openExternalLink(link);
        return;
    }
    engine->log("There are no link  with \"%s\" key! Default page is %s!", key ? key : "", VO_DEFAULT_LINK);
    KSystem::openExternalLink(VO_DEFAULT_LINK);
}

void commandGenerateContent(VoScript* script, VoScriptCommand* statement)
{
    VoEngine* engine = engineOf(script);
    const char* nameText = textOf(param(script, statement, 0));
    const char* sourceText = textOf(param(script, statement, 1));
    const NValue* scenes = param(script, statement, 2);
    if (!engine || !nameText || !sourceText || !scenes)
        return;
    // Interned because the record keeps these pointers after the command has returned.
    const char* name = engine->intern(nameText);
    const char* source = engine->intern(sourceText);
    // Checked before any record is touched, so an unknown source leaves an earlier definition of
    // this name as it was.
    if (!engine->contents.find(source)) {
        char message[300];
        std::snprintf(message, sizeof message, "The requested original content \"%s\" does not exist!", source);
        script->reportError(message, nullptr, 0);
        return;
    }
    // A name already defined is changed in place. Only a fresh record is appended later, which
    // keeps one entry per name.
    NGeneratedContentInfo* info = engine->generatedContents.find(name);
    const bool fresh = info == nullptr;
    if (fresh)
        info = new NGeneratedContentInfo{name, 0, source, {}};
    info->source = source;
    // Emptied first, so a new definition replaces the old scene list instead of adding to it.
    info->scenes.count = 0;
    // Entries that are not texts are skipped: "a", 5, "b" gives two scenes. A third parameter that
    // is no array leaves the list empty and falls through to the error below.
    if (scenes->kind == NVALUE_ARRAY && scenes->pointer)
        for (NValue* entry : *static_cast<NValueArray*>(scenes->pointer))
            if (const char* text = textOf(entry))
                info->scenes.append(engine->intern(text));
    if (info->scenes.count > 0) {
        if (fresh)
            engine->generatedContents.append(info);
        return;
    }
    // Without scenes the definition goes away, even one registered earlier. It must leave the
    // engine's list before the delete, or the list would keep a dangling pointer; for a fresh
    // record the loop finds nothing.
    script->reportError("Minimum one scene must exist!", nullptr, 0);
    for (int i = 0; i < engine->generatedContents.count; i++)
        if (engine->generatedContents[i] == info)
            engine->generatedContents.removeAt(i);
    delete info;
}

void commandScreenshoot(VoScript* script, VoScriptCommand* statement)
{
    VoEngine* engine = engineOf(script);
    if (!engine)
        return;
    const std::string folder = engine->exportFolder();
    if (folder.empty())
        return;
    // Name and time now; the picture is this frame's, read after its draw.
    const long long ms = KSystem::elapsedMilliseconds();
    const NValue* flag = param(script, statement, 0);
    char file[700];
    // A nonzero number asks for the descriptive name: content "c", scene "s" and 1234 ms give
    // "c_s_1234.png". Missing names become empty texts, as "%s" must not get null.
    if (flag && flag->isNumber() && flag->number != 0.0f) {
        VoContent* content = script->content;
        const char* contentName = content && content->name ? content->name : "";
        const char* sceneName = content && content->activeScene && content->activeScene->name
                                    ? content->activeScene->name
                                    : "";
        std::snprintf(file, sizeof file, "%s_%s_%lld.png", contentName, sceneName, ms);
    } else {
        std::snprintf(file, sizeof file, "screenshoot_%lld.png", ms);
    }
    // Content and scene names are part of the file name, so one holding a slash or ".." cancels
    // the screenshot.
    if (!safeFileNamePart(file))
        return;
    engine->requestScreenshot(folder + "/" + file);
}

void commandSaveWallpapers(VoScript* script, VoScriptCommand* statement)
{
    // The third parameter counts from 1, so 3 picks "1280x800". The upper bound tested below must
    // stay equal to the length of this table.
    static const char* const kResolutions[] = {"800x600", "1024x768", "1280x800", "1280x960", "1366x768", "1920x1080"};
    VoEngine* engine = engineOf(script);
    if (!engine)
        return;
    const char* name = textOf(param(script, statement, 0));
    const int number = integerOf(param(script, statement, 1));
    const int resolution = integerOf(param(script, statement, 2));
    // integerOf gives 0 for a missing or non-number parameter, so those stop here as well.
    if (number == 0 || resolution < 1 || resolution > 6)
        return;
    if (!name)
        name = "";
    // The name is part of a file name in the player's documents.
    if (!safeFileNamePart(name))
        return;
    const std::string folder = engine->exportFolder();
    if (folder.empty())
        return;
    char file[700];
    // The 0 before %d is a literal character, not padding: name "a", number 3 and resolution 2
    // give "a_wallpaper03_1024x768.jpg", and number 12 gives "012". The same name serves for
    // source and destination.
    std::snprintf(file, sizeof file, "%s_wallpaper0%d_%s.jpg", name, number, kResolutions[resolution - 1]);
    const std::string source = KSystem::resolveDataPath((std::string("GE/wallpapers/") + file).c_str());
    const std::string destination = folder + "/" + file;
    // After a failed copy the script's function is not called.
    if (!KSystem::copyFile(source, destination))
        return;
    callWithText(script, engine, "on_wallpaper_saved", destination);
}

void commandSaveSoundtrack(VoScript* script, VoScriptCommand*)
{
    VoEngine* engine = engineOf(script);
    if (!engine)
        return;
    std::string folder = engine->exportFolder();
    // Without a documents folder the export goes next to the data.
    if (folder.empty()) {
        const char* safeName = engine->game ? engine->game->getSafeGameName() : "";
        folder = KSystem::dataFolder() + "/" + (safeName ? safeName : "") + "GE";
    }
    const std::string target = folder + "/soundtrack";
    std::vector<KSystem::FolderEntry> entries;
    // The order counts: the export folder must exist before its subfolder, and && stops at the
    // first step that fails.
    bool ok = KSystem::createFolder(folder) && KSystem::createFolder(target) &&
              KSystem::listFolder(KSystem::resolveDataPath("GE/soundtrack"), &entries);
    // The first failed copy clears ok and ends the loop; files copied before it stay in place.
    // Subfolders are passed over, not descended into.
    for (size_t i = 0; ok && i < entries.size(); i++) {
        if (entries[i].folder)
            continue;
        const std::string source = KSystem::resolveDataPath(("GE/soundtrack/" + entries[i].name).c_str());
        ok = KSystem::copyFile(source, target + "/" + entries[i].name);
    }
    // Success is told only when every file arrived.
    if (!ok) {
        engine->log("The soundtrack could not be saved to %s", target.c_str());
        return;
    }
    // The script receives the folder's path, not that of a single file.
    callWithText(script, engine, "on_soundtrack_saved", target);
}
