// The profile list "profiles.sav": its paths, the profile block, reading with
// the damage handling that keeps every saved game, writing, deleting and
// shifting profiles, and the profile natives of the root script.

#include "VoContent.h"

#include "KSystem.h"
#include "NTextParse.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoSaveArchive.h"
#include "VoScene.h"
#include "VoScript.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kProfileFirst = 1;
constexpr int kProfileLast = 10;
constexpr uint8_t kTagVariable = 'V';
constexpr uint8_t kTagEnd = 'X';

bool validProfile(int n)
{
    return n >= kProfileFirst && n <= kProfileLast;
}

// A typed name becomes part of a file name: the path separators, "%" and
// control characters are written as %XX, so no name leaves the state
// folder; every other name keeps the file it always had.
std::string fileNamePart(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\\' || c == '%' || c < 0x20 || c == 0x7f) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

const char* profileName(const VoProfileVariables& table)
{
    return table.name && table.name->isString() ? table.name->string : nullptr;
}

bool sameTextIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; a++, b++)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

VoContent* contentOf(VoScript* script)
{
    return script ? script->content : nullptr;
}

NValue* argument(VoScript* script, VoScriptCommand* statement, int k)
{
    return statement && statement->param(k) ? script->resolve(statement->param(k), false) : nullptr;
}

// p1 rounded when it is a number, else the current profile.
int profileArgument(VoScript* script, VoScriptCommand* statement, VoContent* c)
{
    const NValue* v = argument(script, statement, 1);
    return v && v->isNumber() ? roundToInt(v->number) : c->currentProfile();
}

void nativeSelectProfile(VoScript* script, VoScriptCommand* statement)
{
    VoContent* c = contentOf(script);
    if (!c)
        return;
    const int n = profileArgument(script, statement, c);
    if (!validProfile(n) || !c->profileIndexCell)
        return;
    c->profileIndexCell->setNumber(static_cast<float>(n));
    c->bindProfileVariables(n);
}

void nativeSaveProfile(VoScript* script, VoScriptCommand*)
{
    VoContent* c = contentOf(script);
    // A fade-out is leaving the scene: its state is not a scene start.
    if (!c || c->transitionState == 1)
        return;
    if (!c->saveGame())
        c->engine->log("The game was not saved");
}

void nativeSaveProfiles(VoScript* script, VoScriptCommand*)
{
    if (VoContent* c = contentOf(script))
        c->saveProfiles();
}

void nativeLoadProfile(VoScript* script, VoScriptCommand*)
{
    VoContent* c = contentOf(script);
    if (!c || !validProfile(c->currentProfile()))
        return;
    if (c->engine->loader)
        c->engine->joinLoaderThread();
    c->engine->loadProfileSave();
}

void nativeLoadQuicksave(VoScript* script, VoScriptCommand*)
{
    // Read from the working folder, never moved or deleted, whatever it holds.
    if (VoContent* c = contentOf(script))
        c->loadGame("quicksave.sav", true);
}

void nativeResetProfile(VoScript* script, VoScriptCommand* statement)
{
    if (VoContent* c = contentOf(script))
        c->deleteProfile(profileArgument(script, statement, c));
}

void nativeDeleteProfile(VoScript* script, VoScriptCommand* statement)
{
    if (VoContent* c = contentOf(script))
        c->deleteProfileAndShift(profileArgument(script, statement, c));
}

void nativeDeleteSavegame(VoScript* script, VoScriptCommand* statement)
{
    VoContent* c = contentOf(script);
    if (!c || !validProfile(c->currentProfile()))
        return;
    const char* name = profileName(c->profileTables[c->currentProfile()]);
    const NValue* p1 = argument(script, statement, 1);
    const std::string folder = VoContent::stateFolder();
    std::string path = folder + "/profile_" + fileNamePart(name);
    if (p1 && p1->isString() && p1->string && *p1->string)
        path += "_" + fileNamePart(p1->string);
    KSystem::removeFile(path + ".sav");
}

void nativeCheckProfileName(VoScript* script, VoScriptCommand* statement)
{
    VoContent* c = contentOf(script);
    VoScript* root = c && c->rootScene ? c->rootScene->script : nullptr;
    if (!root)
        return;
    const NValue* p1 = argument(script, statement, 1);
    bool found = false;
    for (int n = kProfileFirst; n <= kProfileLast && p1 && p1->isString() && p1->string && !found; n++) {
        const char* name = profileName(c->profileTables[n]);
        found = name && sameTextIgnoringCase(name, p1->string);
    }
    if (VoScriptVariable* v = root->findVariable("##duplicated_profile"))
        v->value->setNumber(found ? 1.0f : 0.0f);
}

const struct {
    const char* name;
    VoScriptFunction::NativeCallback callback;
} kProfileNatives[] = {
    {"select_profile", &nativeSelectProfile},   {"save_profile", &nativeSaveProfile},
    {"save_profiles", &nativeSaveProfiles},     {"load_profile", &nativeLoadProfile},
    {"load_quicksave", &nativeLoadQuicksave},   {"reset_profile", &nativeResetProfile},
    {"delete_profile", &nativeDeleteProfile},   {"delete_savegame", &nativeDeleteSavegame},
    {"check_profile_name", &nativeCheckProfileName},
};

}  // namespace

// ---- the profile block ----

bool VoProfileVariables::serialize(VoSaveArchive* archive)
{
    if (archive->version <= 9)
        return true;
    const char* text = archive->writing && name && name->isString() ? name->string : nullptr;
    if (!archive->serializeString(&text))
        return false;
    if (!archive->writing && name) {
        if (text)
            name->setString(text);
        else
            name->clear();
    }
    if (archive->version < 30)
        return true;
    if (archive->writing) {
        for (VoScriptVariable* v : variables) {
            if (!v || !v->saved || !v->value)
                continue;
            uint8_t tag = kTagVariable;
            const char* variableName = v->name;
            if (!archive->serializeByte(&tag) || !archive->serializeString(&variableName) ||
                !archive->serializeValue(v->value))
                return false;
        }
        uint8_t end = kTagEnd;
        return archive->serializeByte(&end);
    }
    // Unknown bytes are skipped; the block also ends where the stream does.
    for (;;) {
        uint8_t tag = 0;
        if (!archive->serializeByte(&tag) || tag == kTagEnd)
            return true;
        if (tag != kTagVariable)
            continue;
        const char* variableName = nullptr;
        if (!archive->serializeString(&variableName))
            return false;
        VoScriptVariable* v = variableName ? findVariable(variableName) : nullptr;
        NValue scratch{};
        if (!archive->serializeValue(v && v->value ? v->value : &scratch))
            return false;
    }
}

// ---- paths ----

std::string VoContent::stateFolder()
{
    const std::string base = theGame ? theGame->statePath : std::string(".");
    return theGame && theGame->premiumEdition ? base + "/GE" : base;
}

std::string VoContent::profilesPath()
{
    return stateFolder() + "/profiles.sav";
}

std::string VoContent::savePath(int profile, const char* contentName) const
{
    if (!validProfile(profile))
        return std::string();
    const char* profileText = profileName(profileTables[profile]);
    // A profile without a text name has no file of its own.
    if (!profileText)
        return std::string();
    return stateFolder() + "/profile_" + fileNamePart(profileText) + "_" + fileNamePart(contentName) + ".sav";
}

int VoContent::currentProfile() const
{
    return profileIndexCell && profileIndexCell->isNumber() ? roundToInt(profileIndexCell->number) : 0;
}

// ---- reading and writing the list ----

void VoContent::loadProfiles()
{
    VoScript* root = rootScene ? rootScene->script : nullptr;
    if (root) {
        for (int n = kProfileFirst; n <= kProfileLast; n++) {
            char variableName[32];
            std::snprintf(variableName, sizeof variableName, "##profile_name_%.2d", n);
            VoScriptVariable* v = root->findVariable(variableName);
            if (!v)
                continue;
            // Bound to the list, so the game's own variable records skip it.
            v->saved = 0;
            profileTables[n].name = v->value;
        }
    }
    reloadProfiles();
}

void VoContent::reloadProfiles()
{
    const std::string path = profilesPath();
    VoSaveArchive archive(this);
    bool missing = false;
    if (archive.openRead(path.c_str(), &missing)) {
        const bool ok = archive.version <= 9 || serializeProfiles(&archive);
        archive.close();
        if (ok)
            return;
    } else if (missing) {
        return;
    } else {
        std::vector<uint8_t> probe;
        if (KSystem::readFile(path, &probe) == KSystem::kUnreadable) {
            // Perhaps locked or a permission slip: nothing is known to be
            // wrong with the list, so it stays untouched.
            engine->log("ERROR: The profile list %s cannot be read; it is left as it is", path.c_str());
            return;
        }
    }
    // A damaged list: moved aside for inspection, the profiles start empty,
    // and every saved game stays where it is (the names that find them may
    // be typed again).
    engine->log("ERROR: The profile list %s is damaged; it is kept as profiles.sav.bad", path.c_str());
    if (!KSystem::moveFile(path, path + ".bad"))
        engine->log("ERROR: %s could not be moved aside", path.c_str());
    for (int n = kProfileFirst; n <= kProfileLast; n++)
        profileTables[n].reset();
    if (profileIndexCell)
        profileIndexCell->setNumber(0);
    if (rootScene && rootScene->script)
        if (VoScriptFunction* f = rootScene->script->findFunction("on_corrupted_profiles_list"))
            f->call(true, nullptr);
}

bool VoContent::serializeProfiles(VoSaveArchive* archive)
{
    int32_t current = currentProfile();
    int32_t count = kProfileLast;
    if (!archive->serializeInt(&current) || !archive->serializeInt(&count))
        return false;
    if (!archive->writing && profileIndexCell)
        profileIndexCell->setNumber(static_cast<float>(current));
    for (int n = kProfileFirst; n <= count && n <= kProfileLast; n++)
        if (!profileTables[n].serialize(archive))
            return false;
    return true;
}

bool VoContent::saveProfiles()
{
    VoSaveArchive archive(this);
    const bool ok = archive.openWrite() && serializeProfiles(&archive);
    // Built whole in memory first: a failure leaves the old list as it was.
    if (!ok) {
        engine->log("ERROR: The profile list could not be built; %s is kept", profilesPath().c_str());
        return false;
    }
    archive.openFile(profilesPath().c_str());
    if (!archive.close()) {
        engine->log("ERROR: The profile list could not be written to %s", profilesPath().c_str());
        return false;
    }
    return true;
}

// ---- deleting ----

bool VoContent::deleteProfile(int profile)
{
    if (!validProfile(profile))
        return false;
    for (VoContentInfo* info : engine->contents) {
        const std::string path = info ? savePath(profile, info->name) : std::string();
        if (!path.empty())
            KSystem::removeFile(path);
    }
    profileTables[profile].reset();
    return saveProfiles();
}

bool VoContent::deleteProfileAndShift(int profile)
{
    if (!validProfile(profile))
        return false;
    deleteProfile(profile);
    // The tables change places (names and variables); saved games follow
    // because their files are named after the profile, not its number.
    for (int k = profile; k < kProfileLast; k++) {
        VoProfileVariables& a = profileTables[k];
        VoProfileVariables& b = profileTables[k + 1];
        const NValue nameA = a.name ? *a.name : NValue{};
        if (a.name && b.name) {
            *a.name = *b.name;
            *b.name = nameA;
        }
        // Only the record lists change hands; the values stay in the pools
        // they came from, which live as long as the content.
        std::swap(a.variables.data, b.variables.data);
        std::swap(a.variables.count, b.variables.count);
        std::swap(a.variables.capacity, b.variables.capacity);
    }
    profileTables[kProfileLast].reset();
    // The "#&" slots point into tables that moved.
    bindProfileVariables(validProfile(currentProfile()) ? currentProfile() : 0);
    return saveProfiles();
}

void VoContent::bindProfileNatives()
{
    VoScript* root = rootScene ? rootScene->script : nullptr;
    if (!root)
        return;
    for (const auto& n : kProfileNatives)
        root->bindNative(n.name, n.callback);
}
