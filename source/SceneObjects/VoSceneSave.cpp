// The scene block of a saved game: 'S' and the name, then the changed
// elements ('E', with their properties as 'R'), kept variables ('V'), tasks
// ('T', with 'P'), waiting signals ('A'), changed groups ('G'), and 'X'.
// Reading takes the records in any order until 'X'. A record that reads
// whole but names what the scene lacks is reported and dropped, so one
// stale entry never costs the player the rest of the save.

#include "VoScene.h"

#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoSaveArchive.h"
#include "VoScript.h"
#include "VoScriptRecords.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kTagScene = 'S';
constexpr uint8_t kTagElement = 'E';
constexpr uint8_t kTagElementProperty = 'R';
constexpr uint8_t kTagVariable = 'V';
constexpr uint8_t kTagTask = 'T';
constexpr uint8_t kTagTaskProperty = 'P';
constexpr uint8_t kTagSignal = 'A';
constexpr uint8_t kTagGroup = 'G';
constexpr uint8_t kTagEnd = 'X';
// The tags of the records that open with a name.
constexpr char kNamedTags[] = "EPRVTAG";
// Group member counts above this are a damaged file, not a scene.
constexpr int32_t kGroupCountMax = 1000000;
// Function references kept in such variables are the script's own lookup
// tables; they are rebuilt from the scene file on every start.
constexpr char kHashPrefix[] = "__hash__";

bool isOne(const NValue& v)
{
    return v.isNumber() && roundToInt(v.number) == 1;
}

bool keptVariable(const VoScriptVariable* v)
{
    if (!v || !v->saved || !v->value || !v->name)
        return false;
    const NValue* value = v->value;
    if (value->kind != NVALUE_FUNCTION || !value->pointer)
        return true;
    const char* functionName = value->as<VoScriptFunction>()->name;
    return !functionName || std::strncmp(functionName, kHashPrefix, sizeof kHashPrefix - 1) != 0;
}

bool writeTagged(VoSaveArchive* a, uint8_t tag, const char* name)
{
    return a->serializeByte(&tag) && a->serializeString(&name);
}

bool writeProperties(VoSaveArchive* a, uint8_t tag, NPropertiesArray& properties)
{
    for (NNamedValue* p : properties.list)
        if (p && (!writeTagged(a, tag, p->name) || !a->serializeValue(&p->value)))
            return false;
    return true;
}

}  // namespace

void VoScene::reportSave(const char* what, const char* name)
{
    if (content && content->engine)
        content->engine->log("ERROR: The saved game's scene %s: %s (%s); the record is skipped", this->name ? this->name : "",
                             what, name ? name : "");
}

bool VoScene::serialize(VoSaveArchive* archive)
{
    if (!archive)
        return false;
    // A reader has read 'S' and the name to find this scene.
    return archive->writing ? writeBlock(archive) : readBlock(archive);
}

bool VoScene::writeBlock(VoSaveArchive* a)
{
    if (!writeTagged(a, kTagScene, name))
        return false;
    for (NSceneElement* e : mainGroup.members) {
        if (!e || !e->saveFlag || isOne(e->noSerialize))
            continue;
        if (!writeTagged(a, kTagElement, e->name) || !e->serialize(a) ||
            !writeProperties(a, kTagElementProperty, e->properties))
            return false;
    }
    if (script) {
        for (VoScriptVariable* v : script->variables)
            if (keptVariable(v) && (!writeTagged(a, kTagVariable, v->name) || !v->serialize(a)))
                return false;
        for (VoScriptTask* t : script->tasks)
            if (t && (!writeTagged(a, kTagTask, t->name) || !t->serialize(a) ||
                      !writeProperties(a, kTagTaskProperty, t->properties)))
                return false;
        for (VoScriptSignal* s : script->signals) {
            if (!s || !(s->countdown > 0 || s->raisePending))
                continue;
            int32_t countdown = s->countdown;
            uint8_t pending = s->raisePending;
            if (!writeTagged(a, kTagSignal, s->name) || !a->serializeInt(&countdown) || !a->serializeByte(&pending))
                return false;
        }
    }
    for (NSceneGroup* g : groups) {
        if (!g || !g->changed)
            continue;
        int32_t count = g->members.count;
        if (!writeTagged(a, kTagGroup, g->name) || !a->serializeInt(&count))
            return false;
        for (NSceneElement* m : g->members) {
            const char* memberName = m ? m->name : nullptr;
            if (!a->serializeString(&memberName))
                return false;
        }
    }
    uint8_t end = kTagEnd;
    return a->serializeByte(&end);
}

bool VoScene::readBlock(VoSaveArchive* a)
{
    // The targets of 'R' and 'P'; null before any 'E' or 'T', or after one
    // naming what the scene lacks, when the property is read and dropped.
    NPropertiesArray* elementProperties = nullptr;
    NPropertiesArray* taskProperties = nullptr;
    for (;;) {
        uint8_t tag = 0;
        if (!a->serializeByte(&tag))
            return false;
        if (tag == kTagEnd)
            return true;
        if (!std::memchr(kNamedTags, tag, sizeof kNamedTags - 1)) {
            // No length follows a tag: past an unknown one the stream cannot
            // be followed.
            if (content && content->engine)
                content->engine->log("Unknown serialization type");
            return false;
        }
        const char* recordName = nullptr;
        if (!a->serializeString(&recordName))
            return false;
        bool ok = false;
        switch (tag) {
        case kTagElement:
            ok = readElement(a, recordName, &elementProperties);
            break;
        case kTagElementProperty:
            ok = readProperty(a, elementProperties, recordName);
            break;
        case kTagVariable:
            ok = readVariable(a, recordName);
            break;
        case kTagTask:
            ok = readTask(a, recordName, &taskProperties);
            break;
        case kTagTaskProperty:
            ok = readProperty(a, taskProperties, recordName);
            break;
        case kTagSignal:
            ok = readSignal(a, recordName);
            break;
        case kTagGroup:
            ok = readGroup(a, recordName);
            break;
        default:
            return false;
        }
        if (!ok)
            return false;
    }
}

bool VoScene::readElement(VoSaveArchive* a, const char* elementName, NPropertiesArray** properties)
{
    NSceneElement* e = elementName ? findElement(elementName) : nullptr;
    *properties = e ? &e->properties : nullptr;
    if (e)
        return e->serialize(a);
    reportSave("no element", elementName);
    return NSceneElement::skipSerialized(a);
}

bool VoScene::readProperty(VoSaveArchive* a, NPropertiesArray* properties, const char* propertyName)
{
    NNamedValue* p = properties && propertyName && theEngine ? properties->find(theEngine->intern(propertyName), true)
                                                            : nullptr;
    NValue scratch{};
    return a->serializeValue(p ? &p->value : &scratch);
}

bool VoScene::readVariable(VoSaveArchive* a, const char* variableName)
{
    VoScriptVariable* v = script && variableName ? script->findVariable(variableName) : nullptr;
    if (v && v->value)
        return v->serialize(a);
    NValue scratch{};
    VoScriptVariable dropped{variableName, &scratch, 0};
    return dropped.serialize(a);
}

bool VoScene::readTask(VoSaveArchive* a, const char* taskName, NPropertiesArray** properties)
{
    VoScriptTask* t = script && taskName ? script->findTask(taskName) : nullptr;
    VoScriptTask scratch;
    bool damaged = false;
    if (!(t ? t : &scratch)->serialize(a, &damaged))
        return false;
    if (damaged)
        reportSave("a task state out of range", taskName);
    *properties = t ? &t->properties : nullptr;
    return true;
}

bool VoScene::readSignal(VoSaveArchive* a, const char* signalName)
{
    int32_t countdown = 0;
    uint8_t pending = 0;
    if (!a->serializeInt(&countdown) || !a->serializeByte(&pending))
        return false;
    if (VoScriptSignal* s = script && signalName ? script->findSignal(signalName) : nullptr) {
        s->countdown = countdown > 0 ? countdown : 0;
        s->raisePending = pending ? 1 : 0;
    }
    return true;
}

bool VoScene::readGroup(VoSaveArchive* a, const char* groupName)
{
    int32_t count = 0;
    if (!a->serializeInt(&count) || count < 0 || count > kGroupCountMax)
        return false;
    std::vector<const char*> memberNames(static_cast<size_t>(count), nullptr);
    for (const char*& memberName : memberNames)
        if (!a->serializeString(&memberName))
            return false;
    if (!groupName || !findGroup(groupName)) {
        reportSave("no group", groupName);
        return true;
    }
    applyGroupRecord(groupName, memberNames.data(), count);
    return true;
}
