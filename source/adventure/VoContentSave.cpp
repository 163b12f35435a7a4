// Saved games: the body of a profile's save (scene, message box, music, then
// the item, bar, zoom-zone and scene records), the settle before a save, the
// save itself through the atomic writer, loading with a damaged file kept
// aside, and the autosave of a landing.

#include "VoContent.h"

#include "KSystem.h"
#include "KWindow.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoInventoryItem.h"
#include "VoPickingAnimation.h"
#include "VoSaveArchive.h"
#include "VoScene.h"
#include "VoScript.h"

#include <cstring>

namespace {

constexpr uint8_t kTagItem = 'I';
constexpr uint8_t kTagBar = 'K';
constexpr uint8_t kTagZoomZone = 'M';
constexpr uint8_t kTagScene = 'S';
// Older saves lack records this engine relies on after loading.
constexpr int32_t kOldestLoadableSave = 35;
// Rounds of completing pending actions before a save: an idle loop that
// re-arms itself would otherwise keep the settle going for ever.
constexpr int kSettleRounds = 16;

bool isOne(const NValue* v)
{
    return v && v->isNumber() && roundToInt(v->number) == 1;
}

void setRoot(VoContent* c, const char* name, float number)
{
    if (c->rootScene && c->rootScene->script)
        if (VoScriptVariable* v = c->rootScene->script->findVariable(name))
            v->value->setNumber(number);
}

// A scene variable, without creating it.
const NValue* sceneVariable(VoScene* scene, const char* name)
{
    if (!scene || !scene->script || !theEngine)
        return nullptr;
    VoStringTable::VoStringTableEntry* entry = theEngine->findString(name);
    VoScriptVariable* v = entry ? scene->script->variables.find(entry->string) : nullptr;
    return v ? v->value : nullptr;
}

// The scenes a save holds, each once: the HUD, the root, the gameplay and
// item scenes, and the system scenes that ask for it.
void collectSavedScenes(VoContent* c, NArray<VoScene*>& out)
{
    auto add = [&out](VoScene* s) {
        if (s)
            out.addUnique(s);
    };
    add(c->hudScene);
    add(c->rootScene);
    for (VoScene* s : c->scenes)
        if (s && (s->gameplay || s->inventory || (s->system && isOne(sceneVariable(s, "#serialize")))))
            add(s);
}

// The zoom zone to reopen: the first open zoom-zone scene of a layer list
// that is not closing, while no transition is pending.
NMiniSceneInfo* reopenableZone(VoContent* c, const NArray<NMiniSceneInfo*>& list)
{
    if (c->targetScene)
        return nullptr;
    for (NMiniSceneInfo* z : list)
        if (z && z->scene && z->scene->zoomZone && z->state != 1)
            return z;
    return nullptr;
}

bool writeZoomZone(VoSaveArchive* a, NMiniSceneInfo* z)
{
    if (!z)
        return true;
    uint8_t tag = kTagZoomZone;
    const char* sceneName = z->scene->name;
    const char* portalName = z->portal && z->portal->name ? z->portal->name : "";
    return a->serializeByte(&tag) && a->serializeString(&sceneName) && a->serializeString(&portalName);
}

}  // namespace

// ---- the body ----

bool VoContent::serialize(VoSaveArchive* a)
{
    if (a->version >= 10) {
        VoScene* shown = transitionState == 1 && targetScene ? targetScene : mainScene;
        if (!a->serializeSceneRef(&shown))
            return false;
        if (!a->writing)
            targetScene = shown;
        if (a->version >= 12) {
            // The box's text lives in the HUD's "msg_text", saved with the
            // HUD scene; only the timing is here.
            uint8_t shownBox = message.shown ? 1 : 0;
            int32_t duration = message.total, elapsed = message.elapsed;
            if (!a->serializeByte(&shownBox) || !a->serializeInt(&duration) || !a->serializeInt(&elapsed))
                return false;
            if (!a->writing) {
                // A damaged timing shows nothing rather than a box that
                // never goes.
                const bool sane = duration > 0 && elapsed >= 0 && elapsed < duration;
                message.shown = shownBox != 0 && sane;
                message.total = sane ? duration : 0;
                message.elapsed = sane ? elapsed : 0;
            }
        }
        VoSound* track = music;
        if (!a->serializeSoundRef(&track))
            return false;
        if (!a->writing && track != music && !(targetScene && targetScene->cutscene)) {
            musicChangePending = true;
            nextMusic = track;
        }
        float volume = musicVolume;
        if (!a->serializeFloat(&volume))
            return false;
        if (!a->writing)
            musicVolume = volume;
    }
    return a->writing ? writeRecords(a) : readRecords(a);
}

bool VoContent::writeRecords(VoSaveArchive* a)
{
    for (VoInventoryItem* item : items) {
        if (!item || !item->picked.isNumber() || !(item->picked.number > 0))
            continue;
        uint8_t tag = kTagItem;
        const char* itemName = item->name;
        if (!a->serializeByte(&tag) || !a->serializeString(&itemName) || !item->serialize(a))
            return false;
    }
    for (VoInventoryItem* item : barItems) {
        uint8_t tag = kTagBar;
        const char* itemName = item ? item->name : nullptr;
        if (!item || !a->serializeByte(&tag) || !a->serializeString(&itemName))
            return false;
    }
    if (!writeZoomZone(a, reopenableZone(this, lowerZoomZones)) ||
        !writeZoomZone(a, reopenableZone(this, upperZoomZones)))
        return false;
    NArray<VoScene*> saved;
    collectSavedScenes(this, saved);
    for (VoScene* s : saved)
        if (!s->serialize(a))
            return false;
    return true;
}

bool VoContent::readRecords(VoSaveArchive* a)
{
    // Tags until the stream ends: reading past the end is the only way out.
    for (;;) {
        uint8_t tag = 0;
        if (!a->serializeByte(&tag))
            break;
        const char* recordName = nullptr;
        if (tag == kTagItem) {
            if (!a->serializeString(&recordName))
                return false;
            VoInventoryItem* item = findInventoryItem(recordName);
            // An item this content no longer has: its block is read and
            // dropped.
            VoInventoryItem scratch(this, recordName, 0);
            if (!(item ? item : &scratch)->serialize(a))
                return false;
        } else if (tag == kTagBar) {
            if (!a->serializeString(&recordName))
                return false;
            if (VoInventoryItem* item = findInventoryItem(recordName))
                addToInventoryBar(item);
        } else if (tag == kTagZoomZone) {
            const char* portalName = nullptr;
            if (!a->serializeString(&recordName) || !a->serializeString(&portalName))
                return false;
            // The last of two records wins: there is one reopen slot.
            reopenZoomZone = findScene(recordName);
            reopenPortal = targetScene && portalName && *portalName ? targetScene->findElementInterned(portalName)
                                                                    : nullptr;
        } else if (tag == kTagScene) {
            if (!a->serializeString(&recordName))
                return false;
            VoScene* scene = findScene(recordName);
            if (!scene) {
                engine->log("ERROR: The saved game names a scene this game does not have (%s)",
                            recordName ? recordName : "");
                return false;
            }
            if (!scene->serialize(a))
                return false;
        } else {
            engine->log("Unknown serialization type");
            return false;
        }
    }
    setRoot(this, "##hud_deserialized", 1);
    return true;
}

// ---- saving ----

void VoContent::settleForSave(VoScene* s)
{
    putBackTakenElement();
    if (NSceneElement* pressed = pressedElement) {
        pressedElement = nullptr;
        pressed->runEndMoveHandlers();
    }
    for (int round = 0; round < kSettleRounds; round++) {
        int done = 0;
        if (!s->cutscene) {
            done += s->flushPendingActions();
            for (NMiniSceneInfo* z : lowerZoomZones)
                if (z && z->scene)
                    done += z->scene->flushPendingActions();
            for (NMiniSceneInfo* z : upperZoomZones)
                if (z && z->scene)
                    done += z->scene->flushPendingActions();
        }
        if (hudScene)
            done += hudScene->flushPendingActions();
        if (overHudScene)
            done += overHudScene->flushPendingActions();
        if (done == 0)
            break;
    }
    if (transitionState == 1) {
        s->onLeaving();
        s->onLeave();
        runScriptPass(&VoScript::tickSignals);
        runScriptPass(&VoScript::runTopBlock);
    }
    for (VoPickingAnimation* r : pickings)
        if (r && r->type == 1 && r->phase != 0)
            finishPickingAnimation(r);
    if (pausedCell)
        pausedCell->setNumber(0);
}

bool VoContent::saveGame()
{
    const int n = currentProfile();
    if (n < 1 || n > 10)
        return false;
    VoScene* s = activeScene && activeScene->gameplay ? activeScene : mainScene;
    if (!s || isOne(s->singleplay))
        return false;
    const std::string path = savePath(n, name);
    if (path.empty())
        return false;
    settleForSave(s);
    // Built whole in memory and written through the atomic writer: the old
    // save stays whole until the new one is complete.
    VoSaveArchive archive(this);
    if (!archive.openWrite() || !serialize(&archive)) {
        engine->log("ERROR: The game could not be saved; %s is kept", path.c_str());
        return false;
    }
    archive.openFile(path.c_str());
    if (!archive.close()) {
        engine->log("ERROR: The game could not be written to %s", path.c_str());
        return false;
    }
    saveProfiles();
    return true;
}

void VoContent::autosave()
{
    // A content's first landing has no active scene yet (it is chosen later
    // in the tick); it saves too, so "New game" then "Continue" resumes.
    if (!mainScene || !mainScene->gameplay)
        return;
    // Generated contents save only the profile list. With no profile chosen
    // yet (a menu before "New game") there is nothing to save and nothing
    // to report.
    if (!generated && currentProfile() != 0 && !saveGame())
        engine->log("Autosave: the game was not saved");
    saveProfiles();
}

// ---- loading ----

bool VoContent::loadGame(const char* path, bool keepInPlace)
{
    VoSaveArchive archive(this);
    bool missing = false;
    bool result = false;
    const bool opened = archive.openRead(path, &missing);
    if (opened) {
        result = archive.version >= kOldestLoadableSave && serialize(&archive);
        archive.close();
        reloadProfiles();
        KWindow* window = theGame ? theGame->window : nullptr;
        setRoot(this, "##hd_support", window && window->maxTextureSize() >= 4096 ? 1.0f : 0.0f);
        setRoot(this, "##widescreen", theGame && theGame->wideScreen ? 1.0f : 0.0f);
    } else if (missing) {
        return true;
    } else {
        std::vector<uint8_t> probe;
        if (KSystem::readFile(path, &probe) == KSystem::kUnreadable) {
            engine->log("ERROR: The saved game %s cannot be read; it is left as it is", path);
            return false;
        }
    }
    if (result)
        return true;
    if (keepInPlace) {
        engine->log("ERROR: The saved game %s could not be loaded", path);
        return false;
    }
    // Kept aside, never deleted: a save is the player's hours of play.
    const std::string aside = std::string(path) + ".bad";
    engine->log("ERROR: The saved game %s could not be loaded; it is kept as %s", path, aside.c_str());
    if (!KSystem::moveFile(path, aside))
        engine->log("ERROR: %s could not be moved aside", path);
    return false;
}
