// The scripts elements take from their names: portals, pick-ups, zoom-zone
// and hidden-object entrances, dialogues, mini-games. Each step links the
// scenes or items the name leads to and puts a short task in front of the
// scene's script that includes a shared block of the common scripts.

#include "VoContent.h"

#include "NSceneElement.h"
#include "NValue.h"
#include "VoEngine.h"
#include "VoInventoryItem.h"
#include "VoScene.h"
#include "VoSceneHo.h"
#include "VoScript.h"
#include "VoScriptRecords.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

bool startsWith(const char* text, const char* prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The word alone, or the word followed by "_" and anything.
bool isKindSpec(const char* spec, const char* word)
{
    const size_t n = std::strlen(word);
    return spec && std::strncmp(spec, word, n) == 0 && (spec[n] == 0 || spec[n] == '_');
}

bool isLocation(const VoScene* s) { return s->location != 0; }

struct Binding {
    VoContent* content;
    VoScene* scene;
    NSceneElement* element;
    const char* name;  // the element's name
    const char* spec;  // the element's spec (its name when it had none)
};

// Generated texts go in front of the top block, under a pseudo file name
// that the script's error report names.
void parse(const Binding& b, const char* text, const char* fileName)
{
    if (b.scene->script)
        b.scene->script->parseText(text, &b.scene->script->topBlock, fileName, true);
}

void parseSimple(const Binding& b, const char* format, const char* fileName)
{
    char text[700];
    std::snprintf(text, sizeof text, format, b.name, b.name);
    parse(b, text, fileName);
}

// The content's scene "%s_%s" of first and second, or null.
VoScene* composedScene(const Binding& b, const char* first, const char* second, char* composed, size_t size)
{
    std::snprintf(composed, size, "%s_%s", first ? first : "", second);
    return b.content->findScene(composed);
}

void setSceneProperty(const Binding& b, const char* property, VoScene* target)
{
    if (NValue* v = b.element->getProperty(property, true))
        v->setPointer(NVALUE_SCENE, target);
}

// The variable of the target scene's script now names this scene's task
// of the element's name (the task is made when missing).
void linkTask(const Binding& b, VoScene* target, const char* variable)
{
    if (!target || !target->script || !b.scene->script)
        return;
    VoScriptTask* task = b.scene->script->findTask(b.name);
    VoScriptVariable* v = target->script->findVariable(variable);
    if (task && v && v->value)
        v->value->setPointer(NVALUE_TASK, task);
}

void bindIz(const Binding& b)
{
    if (!startsWith(b.name, "iz_") || !isLocation(b.scene))
        return;
    char composed[600];
    const char* owner = b.scene->parent ? b.scene->parent->name : b.scene->name;
    std::snprintf(composed, sizeof composed, "%s_%s", owner ? owner : "", b.name);
    b.element->generatedName = b.content->engine->intern(composed);
    parseSimple(b, "action %s $%s { include task_iz }", "inline task_iz");
}

bool endsWithPartNumber(const char* name)
{
    const size_t n = std::strlen(name);
    return n >= 4 && name[n - 3] == '_' && name[n - 2] >= '0' && name[n - 2] <= '9' && name[n - 1] >= '0' &&
           name[n - 1] <= '9';
}

void bindInventory(const Binding& b)
{
    if (!b.spec || std::strcmp(b.spec, "inventory") != 0)
        return;
    char itemName[300];
    const bool parts = endsWithPartNumber(b.name);
    std::snprintf(itemName, sizeof itemName, "%.*s", static_cast<int>(std::strlen(b.name) - (parts ? 3 : 0)),
                  b.name);
    if (VoInventoryItem* item = b.content->findInventoryItem(itemName)) {
        if (parts)
            item->madeOfParts = 1;
        b.element->inventory.setPointer(NVALUE_ITEM, item);
        // A clean rebuild binds the same pick-ups again: counting them twice
        // would leave an item made of parts forever incomplete.
        if (b.scene->initCount == 0) {
            const float total = static_cast<float>(item->getTotalCount() + 1);
            item->totalCount.setNumber(total);
            item->maxCount.setNumber(total);
        }
    }
    parseSimple(b, "task %s $%s { include task_inventory }", "inline task_inventory");
}

struct PointerRow {
    const char* spec;
    int pointer;
    bool back;
};
constexpr PointerRow kPortalPointers[] = {
    {"up", 2, false},   {"down", 7, false}, {"left", 6, false},
    {"right", 3, false}, {"pick", 4, false}, {"back", 7, true},
};

void bindPortal(const Binding& b)
{
    if (!startsWith(b.name, "portal_") || !(isLocation(b.scene) || b.scene->zoomZone))
        return;
    VoScene* target = b.content->findScene(b.name + std::strlen("portal_"));
    b.element->portalScene = target;
    setSceneProperty(b, "portal_scene", target);
    for (const PointerRow& row : kPortalPointers) {
        if (!b.spec || std::strcmp(b.spec, row.spec) != 0)
            continue;
        if (NValue* v = b.element->getProperty("pointer_index", true))
            v->setNumber(static_cast<float>(row.pointer));
        if (row.back)
            b.element->backPortal = 1;
    }
    parseSimple(b, "action %s $%s { include task_portal }", "inline task_portal");
}

// The three hidden-object entrances differ in the word only.
void bindHoEntrance(const Binding& b, const char* word)
{
    if (!isLocation(b.scene) || !isKindSpec(b.spec, word))
        return;
    char composed[600];
    VoScene* target = composedScene(b, b.scene->name, b.name, composed, sizeof composed);
    char text[1600];
    std::snprintf(text, sizeof text, "task %s $%s { \n init { \n set #@.%s_scene c'%s \n } \n include task_%s \n }",
                  b.name, b.name, word, composed, word);
    if (std::strcmp(word, "ho") == 0) {
        b.element->hoScene = target;
        parse(b, text, "inline task_ho");
        linkTask(b, target, "#ho_task");
        return;
    }
    parse(b, text, "inline task_ho");
}

void bindHo(const Binding& b) { bindHoEntrance(b, "ho"); }
void bindIho(const Binding& b) { bindHoEntrance(b, "iho"); }
void bindKho(const Binding& b) { bindHoEntrance(b, "kho"); }

void bindZoomZone(const Binding& b)
{
    if (!startsWith(b.name, "zz_"))
        return;
    char composed[600];
    VoScene* zone = composedScene(b, b.scene->name, b.name, composed, sizeof composed);
    if (!zone && b.scene->parent)
        zone = composedScene(b, b.scene->parent->name, b.name, composed, sizeof composed);
    b.element->zoomZoneScene = zone;
    if (!zone || zone == b.scene)
        return;
    if (b.scene->hiddenObject) {
        zone->parent = b.scene;
        zone->parentValue.setPointer(NVALUE_SCENE, b.scene);
    }
    setSceneProperty(b, "zz_scene", zone);
    parseSimple(b, "task %s $%s { include task_zz }", "inline task_zz");
    linkTask(b, zone, "#zz_task");
}

void bindMho(const Binding& b)
{
    if (!isKindSpec(b.spec, "mho"))
        return;
    char composed[600];
    VoScene* zone = composedScene(b, b.scene->name, b.name, composed, sizeof composed);
    b.element->zoomZoneScene = zone;
    if (!zone || zone == b.scene)
        return;
    setSceneProperty(b, "zz_scene", zone);
    b.element->hoScene = zone;
    char text[1600];
    std::snprintf(text, sizeof text, "task %s $%s { \n init { \n set #@.ho_scene c'%s \n } \n include task_mho \n }",
                  b.name, b.name, zone->name ? zone->name : "");
    parse(b, text, "inline task_mho");
    linkTask(b, zone, "#zz_task");
    linkTask(b, zone, "#ho_task");
}

void bindDialog(const Binding& b)
{
    if (startsWith(b.name, "dialog_"))
        parseSimple(b, "task %s $%s { include task_dialog }", "inline task_dialog");
}

void bindMiniGame(const Binding& b)
{
    if (!startsWith(b.name, "mg_") || !isLocation(b.scene))
        return;
    char composed[600];
    setSceneProperty(b, "goto_scene", composedScene(b, b.scene->name, b.name, composed, sizeof composed));
}

void bindHoRecord(const Binding& b)
{
    if (VoSceneHo* ho = b.scene->hiddenObject ? VoSceneHo::of(b.scene) : nullptr)
        ho->bindElementRecord(b.element);
}

// In this order, each step on its own: an element may match several.
void (*const kSteps[])(const Binding&) = {
    bindIz, bindInventory, bindPortal, bindHo, bindIho, bindKho,
    bindZoomZone, bindMho, bindDialog, bindMiniGame, bindHoRecord,
};

}  // namespace

void VoContent::bindElementScripts(NSceneElement* element)
{
    if (!element || !element->scene || !element->name || !engine)
        return;
    const Binding b{this, element->scene, element, element->name, element->spec ? element->spec : element->name};
    for (auto step : kSteps)
        step(b);
}
