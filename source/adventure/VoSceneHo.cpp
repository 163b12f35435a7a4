// The hidden-object scene's set-up and search: the bound script names and
// natives, the records of its elements, and a search start (collecting the
// candidates, the shuffle, trimming, iterations, the total count).

#include "VoSceneHo.h"

#include "KRandomSource.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoConfiguration.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoScript.h"
#include "VoScriptRecords.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kNamedObjects = 12;  // "#ho_ignore_object_NN" and "#ho_forced_object_NN"
// Stands in twice: for a missing script argument, and in selectItems for a count of zero or less.
constexpr int kDefaultObjects = 12;
// The number of interactive or concealed items a search keeps when the script sets no number of
// its own.
constexpr int kDefaultInteractive = 2;
constexpr int kNameBytes = 63;

bool startsWith(const char* text, const char* prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A variable the script has, never created (several names end in "_NN",
// which would also make an array of the rest of the name).
NValue* existingValue(VoScript* script, const char* name)
{
    if (!script || !theEngine)
        return nullptr;
    // Script variables are keyed by interned strings. A text the string table does not hold cannot
    // be a variable's name, so the search ends there without adding it.
    VoStringTable::VoStringTableEntry* entry = theEngine->findString(name);
    VoScriptVariable* v = entry ? script->variables.find(entry->string) : nullptr;
    return v ? v->value : nullptr;
}

const char* textOf(const NValue* v)
{
    // An empty text counts as unset. Otherwise an empty ignore or forced name would match an
    // element called just "ho_", whose short name is empty too.
    return v && v->isString() && v->string && v->string[0] ? v->string : nullptr;
}

// A function the script defines or was bound, never created by the lookup.
VoScriptFunction* existingFunction(VoScript* script, const char* name)
{
    if (!script || !theEngine)
        return nullptr;
    VoStringTable::VoStringTableEntry* entry = theEngine->findString(name);
    return entry ? script->functions.find(entry->string) : nullptr;
}

void callWith(VoScriptFunction* f, const NValue* argument)
{
    if (f)
        f->callWithArgument(argument);
}

void setNumber(VoScript* script, const char* name, float value)
{
    if (VoScriptVariable* v = script ? script->findVariable(name) : nullptr)
        if (v->value)
            v->value->setNumber(value);
}

// The element name up to its first "|", cut to the buffer at a whole UTF-8
// character.
void itemNameOf(const char* elementName, char out[kNameBytes + 1])
{
    // "ho_apple|1" and "ho_apple|2" both give "ho_apple", which is how several elements come to
    // share one item.
    int n = 0;
    while (elementName[n] && elementName[n] != '|' && n < kNameBytes)
        n++;
    // Runs only when the limit cut the name. If a two-byte character fills bytes 62 and 63, n is
    // 63 and points at its second byte, so it steps back to 62 and the whole character is dropped.
    if (elementName[n] && elementName[n] != '|')
        while (n > 0 && (static_cast<unsigned char>(elementName[n]) & 0xC0) == 0x80)
            n--;
    std::memcpy(out, elementName, static_cast<size_t>(n));
    out[n] = 0;
}

// u in [0, 1) from the engine's generator.
double unitDraw()
{
    // A double holds every 32-bit draw exactly, so the largest gives (2^32 - 1) / 2^32, still
    // below 1. The index calculations in the shuffle and in trimItems rely on that.
    return static_cast<double>(KRandomSource::next32()) * (1.0 / 4294967296.0);
}

// The native's argument k (1 on), rounded half away from zero.
int argument(VoScript* script, VoScriptCommand* statement, int k, int fallback)
{
    // A missing argument, one that is none and one that does not resolve to a number all give the
    // fallback. The script is used without a test, so callers look up its scene first.
    NValue* slot = statement ? statement->param(k) : nullptr;
    if (!slot || slot->isNone())
        return fallback;
    const NValue* v = script->resolve(slot, false);
    return v && v->isNumber() ? roundToInt(v->number) : fallback;
}

VoSceneHo* sceneOf(VoScript* script)
{
    return script ? VoSceneHo::of(script->scene) : nullptr;
}

void nativeDoInit(VoScript* script, VoScriptCommand* statement)
{
    // The script's arguments are the debug flag, the number of objects and the number of
    // iterations. Left out, they mean no debug, 12 objects and no iterations.
    if (VoSceneHo* ho = sceneOf(script))
        ho->requestSearch(false, argument(script, statement, 1, 0) != 0,
                          argument(script, statement, 2, kDefaultObjects), argument(script, statement, 3, 0));
}

void nativeReset(VoScript* script, VoScriptCommand* statement)
{
    // Takes the same arguments as nativeDoInit but asks for a reset, which also forgets the
    // objects of earlier searches so that they can be chosen again.
    if (VoSceneHo* ho = sceneOf(script))
        ho->requestSearch(true, argument(script, statement, 1, 0) != 0,
                          argument(script, statement, 2, kDefaultObjects), argument(script, statement, 3, 0));
}

bool complete(const VoSceneHOItem* item)
{
    return item->foundCount == item->elements.count;
}

// A random unfinished item gives up one of its objects.
void nativeFindRandomItem(VoScript* script, VoScriptCommand*)
{
    VoSceneHo* ho = sceneOf(script);
    if (!ho)
        return;
    // The first pass counts the items that qualify, the second walks to the chosen one. Both have
    // to apply the same test, or the index would point at a different item.
    int candidates = 0;
    for (VoSceneHOItem* item : ho->items) {
        bool unpicked = false;
        for (NSceneElement* e : item->elements)
            unpicked = unpicked || (e->hoInfo && !e->hoInfo->picked);
        if (!complete(item) && unpicked)
            candidates++;
    }
    if (candidates == 0)
        return;
    int chosen = std::rand() % candidates;
    VoSceneHOItem* item = nullptr;
    for (VoSceneHOItem* i : ho->items) {
        bool unpicked = false;
        for (NSceneElement* e : i->elements)
            unpicked = unpicked || (e->hoInfo && !e->hoInfo->picked);
        if (complete(i) || !unpicked)
            continue;
        // The index counts qualifying items from 0: with three of them and 1 drawn, the first
        // lowers it to 0 and the second is taken.
        if (chosen-- == 0) {
            item = i;
            break;
        }
    }
    if (!item || item->elements.count == 0)
        return;
    // An alternative already found (still in the picture while it flies)
    // would make the help do nothing while objects are left.
    for (NSceneElement* e : item->elements)
        if ((e->visible || (e->hoInfo && e->hoInfo->target)) && !(e->hoInfo && e->hoInfo->found)) {
            e->markFound();
            return;
        }
    // Reached when no element of the item can be marked. The script then gets the item's first
    // element, both in its variable and as the argument, and decides what to do.
    NValue value{};
    value.setPointer(NVALUE_ELEMENT, item->elements[0]);
    // Stored before the call, so the script function can already read the variable.
    if (ho->foundObject)
        *ho->foundObject = value;
    callWith(existingFunction(script, "ho_on_find_random_item"), &value);
}

// The first unfinished item's next object is found for the player.
void nativePickNextItem(VoScript* script, VoScriptCommand*)
{
    VoSceneHo* ho = sceneOf(script);
    if (!ho)
        return;
    // Works in list order and stops at the first item that is not done, even if all its elements
    // are already found. Nothing is picked while that item is waiting to complete.
    for (VoSceneHOItem* item : ho->items) {
        if (item->doneCount >= item->elements.count)
            continue;
        for (NSceneElement* e : item->elements) {
            if (!e->hoInfo || e->hoInfo->found)
                continue;
            e->markFound();
            NValue value{};
            value.setPointer(NVALUE_ELEMENT, e);
            if (ho->foundObject)
                *ho->foundObject = value;
            callWith(existingFunction(script, "ho_on_find_random_item"), &value);
            // A successful pick also clears the count of excess clicks kept by the content.
            if (ho->content)
                ho->content->overclickCount = 0;
            return;
        }
        return;
    }
}
}  // namespace

// ---- the item ----

bool VoSceneHOItem::isConcealed() const
{
    // If the property's name is not in the string table, no lookup by interned name could match,
    // so the elements need not be walked. One element with a positive number is enough for the
    // whole item.
    VoStringTable::VoStringTableEntry* name = theEngine ? theEngine->findString("concealed") : nullptr;
    if (!name)
        return false;
    for (NSceneElement* e : elements) {
        const NValue* v = e ? e->findPropertyInterned(name->string) : nullptr;
        if (v && v->isNumber() && v->number > 0)
            return true;
    }
    return false;
}

// ---- construction ----

VoSceneHo::VoSceneHo(VoContent* owner) : VoScene(owner)
{
    hiddenObject = 1;
    // The base class reaches the record pool through this pointer; the destructor takes it away
    // again before the pool goes.
    hoInfoPool = &records;
    totalItems.setNumber(0);
}

VoSceneHo::~VoSceneHo()
{
    // Goes first because removing an item walks the element records to clear their links, so those
    // records still have to be attached.
    deleteItems();
    // The records die with this scene's pool, before the base frees the
    // elements that point at them.
    for (NSceneElement* e : recordElements)
        if (e)
            e->hoInfo = nullptr;
    hoInfoPool = nullptr;
}

VoSceneHo* VoSceneHo::of(VoScene* scene)
{
    // Null for a null scene and for a scene of another class, so the natives can be called from
    // any script without harm.
    return dynamic_cast<VoSceneHo*>(scene);
}

NValue* VoSceneHo::getProperty(const char* propertyName)
{
    if (propertyName && std::strcmp(propertyName, "total_items") == 0) {
        // Hands out a copy, so a script that writes to the property does not change the count. The
        // copy is shared, and the next read overwrites it.
        totalItemsRead = totalItems;
        return &totalItemsRead;
    }
    return VoScene::getProperty(propertyName);
}

void VoSceneHo::readDisappearSettings()
{
    // The configuration does not change while a game runs: read once, so
    // that the tick looks nothing up by text.
    struct Row {
        const char* key;
        float VoSceneHo::*field;
        float fallback;
    };
    static const Row kRows[] = {
        {"hud.ho.disappear_speed", &VoSceneHo::disappearSpeed, 1.0f},
        {"hud.ho.disappear_phase", &VoSceneHo::disappearPhase, 1.0f},
        {"hud.ho.disappear_scale", &VoSceneHo::disappearScale, 0.2f},
        {"hud.ho.disappear_min_x", &VoSceneHo::disappearMinX, 0.0f},
        {"hud.ho.disappear_clamp_start", &VoSceneHo::disappearClampStart, 23.0f},
        {"hud.ho.disappear_clamp_factor", &VoSceneHo::disappearClampFactor, 2.0f},
    };
    // Without a configuration each field gets its row's fallback. These equal the values init sets
    // first, so a missing setting changes nothing.
    const VoConfiguration* game = theEngine ? theEngine->gameConfig : nullptr;
    for (const Row& r : kRows)
        this->*r.field = game ? game->getFloat(r.key, r.fallback) : r.fallback;
    // The cast drops the fraction, so 2.9 counts as type 2.
    const int type = game ? static_cast<int>(game->getFloat("hud.ho.disappear_type", 1.0f)) : 1;
    // Only two disappearances exist; any other type would fly for ever and
    // the search would never end.
    disappearType = type == 2 ? 2 : 1;
}

void VoSceneHo::bindScriptNames()
{
    struct FunctionRow {
        const char* name;
        VoScriptFunction* VoSceneHo::*handle;
    };
    static const FunctionRow kFunctions[] = {
        {"ho_finished", &VoSceneHo::finishedFunction}, {"ho_take", &VoSceneHo::takeFunction},
        {"ho_untake", &VoSceneHo::untakeFunction},     {"ho_found", &VoSceneHo::foundFunction},
        {"e_on_enable_ho_item", &VoSceneHo::enableItemFunction}, {"ho_placed", &VoSceneHo::placedFunction},
        {"ho_do_init", &VoSceneHo::doInitFunction},
    };
    struct VariableRow {
        const char* name;
        NValue* VoSceneHo::*cell;
    };
    static const VariableRow kVariables[] = {
        {"#ho_iterations_delay", &VoSceneHo::iterationsDelay},
        {"#ho_found_object", &VoSceneHo::foundObject},
        {"#ho_next_slot_delay", &VoSceneHo::nextSlotDelay},
        {"#ho_is_siluete", &VoSceneHo::isSilhouette},
        {"#sil_refresh_after", &VoSceneHo::silhouetteRefreshAfter},
        {"#ho_is_riddle", &VoSceneHo::riddleCell},
        {"#reward", &VoSceneHo::rewardCell},
        {"#e_ho_disappear_speed", &VoSceneHo::disappearSpeedCell},
        {"#e_ho_strikeout_speed", &VoSceneHo::strikeSpeedCell},
        {"#e_inventory_ho_dx", &VoSceneHo::listDx},
        {"#e_inventory_ho_dy", &VoSceneHo::listDy},
        {"#e_ho_siluete_visible_items_count", &VoSceneHo::silhouetteVisibleCount},
        {"#e_ho_siluete_distance", &VoSceneHo::silhouetteDistance},
    };
    struct NativeRow {
        const char* name;
        VoScriptFunction::NativeCallback callback;
    };
    static const NativeRow kNatives[] = {
        {"ho_do_init", &nativeDoInit},
        {"ho_reset", &nativeReset},
        {"ho_find_random_item", &nativeFindRandomItem},
        {"ho_pick_next_item", &nativePickNextItem},
    };
    // Without a script the handles and cells become null rather than keeping old pointers. They
    // point into the script, so this has to run again whenever the scene gets a new one.
    for (const FunctionRow& r : kFunctions)
        this->*r.handle = script ? script->findFunction(r.name) : nullptr;
    for (const VariableRow& r : kVariables) {
        VoScriptVariable* v = script ? script->findVariable(r.name) : nullptr;
        // The cell is the variable's own value, so later code reads what the script last set
        // without looking up the name again.
        this->*r.cell = v ? v->value : nullptr;
    }
    if (script)
        for (const NativeRow& r : kNatives)
            script->bindNative(r.name, r.callback);
}

void VoSceneHo::init()
{
    // These values hold while the base's init runs, since a search or update may happen before
    // readDisappearSettings replaces them with the configured ones.
    disappearSpeed = 1.0f;
    disappearPhase = 1.0f;
    disappearScale = 0.2f;
    disappearMinX = 0.0f;
    disappearClampStart = 23.0f;
    disappearClampFactor = 2.0f;
    // Has to come before the base's init, because a search started in there already needs the
    // natives and the cells.
    bindScriptNames();
    // Every object, partner and target gets its record as the base's init
    // binds the elements.
    recordElements.count = 0;
    // Before the base's init: its first update may already start a search,
    // and the slots it assigns read these.
    readListSettings();
    VoScene::init();
    readDisappearSettings();
    // Silhouettes and picked pictures start hidden. This comes after the base's init so that
    // nothing done there leaves them showing.
    for (NSceneElement* e : mainGroup.members)
        if (e && (startsWith(e->name, "sil_") || startsWith(e->name, "picked_ho_")))
            e->visible = 0;
}

void VoSceneHo::bindElementRecord(NSceneElement* e)
{
    if (!e)
        return;
    if (startsWith(e->name, "ho_"))
        checkLocalisedName(e);
    if (startsWith(e->name, "ho_") || startsWith(e->name, "picked_ho_") || startsWith(e->name, "target_")) {
        // Cleared first because recordFor keeps a record that is already there; this way each
        // binding gets a fresh one.
        e->hoInfo = nullptr;
        recordFor(e);
    }
}

void VoSceneHo::checkLocalisedName(NSceneElement* e)
{
    char key[320];
    if (parent && parent->name)
        std::snprintf(key, sizeof key, "%s_%s", parent->name, e->name);
    else
        std::snprintf(key, sizeof key, "%s", e->name);
    // Element "ho_apple|2" under parent "room" asks for the text "room_ho_apple", so alternatives
    // of one item share one text. The check only logs a missing text and does not stop the scene.
    if (char* bar = std::strchr(key, '|'))
        *bar = 0;
    if (theEngine && !theEngine->getLocalText(key, 1))
        theEngine->log("Missing localization for %s", key);
}

VoSceneElementHoInfo* VoSceneHo::recordFor(NSceneElement* e)
{
    if (!e)
        return nullptr;
    // Calling this again returns the same record without resetting it. The list entry is made each
    // time but only once per element, so every record given here can be found when items or the
    // scene go away.
    if (!e->hoInfo) {
        e->hoInfo = records.produce();
        e->hoInfo->reset(e, screenWidth, screenHeight);
    }
    recordElements.addUnique(e);
    return e->hoInfo;
}

// ---- items ----

VoSceneHOItem* VoSceneHo::findItem(const char* itemName)
{
    if (!itemName)
        return nullptr;
    // Compares the text itself, since item names are buffers of their own and not interned
    // strings.
    for (VoSceneHOItem* item : items)
        if (std::strcmp(item->name, itemName) == 0)
            return item;
    return nullptr;
}

VoSceneHOItem* VoSceneHo::newItem(const char* itemName)
{
    VoSceneHOItem* item = new VoSceneHOItem();
    item->scene = this;
    std::snprintf(item->name, sizeof item->name, "%s", itemName);
    items.append(item);
    return item;
}

void VoSceneHo::removeItem(int index)
{
    // Taken out of the list before anything else, so nothing below can reach the item through it.
    // An index that yields no item ends the call.
    VoSceneHOItem* item = items.removeAt(index);
    if (!item)
        return;
    // No record may keep pointing at a deleted item ("ho_text_x" reads it
    // at any time).
    for (NSceneElement* e : recordElements)
        if (e && e->hoInfo && e->hoInfo->item == item)
            e->hoInfo->item = nullptr;
    // Walks backwards so that a removal does not shift an entry that is still to be tested.
    for (int i = visibleSilhouettes.count - 1; i >= 0; i--)
        if (visibleSilhouettes[i] == item)
            visibleSilhouettes.removeAt(i);
    delete item;
}

void VoSceneHo::deleteItems()
{
    // Goes through removeItem instead of emptying the list, because that also clears the links
    // from the records and from the visible silhouettes.
    while (items.count > 0)
        removeItem(items.count - 1);
}

void VoSceneHo::clearParticleEffects()
{
    // Only effects the silhouettes own are stopped. Others just leave the list and go on running.
    for (VoParticleSystemInstance* in : particleEffects)
        if (ownsSilhouetteEffect(in))
            in->stop();
    particleEffects.count = 0;
    visibleSilhouettes.count = 0;
    silhouetteTimer = 0;
    silhouetteMode = false;
}

void VoSceneHo::resetItems()
{
    // The items go, but the records stay with their elements. Clearing usedBefore makes objects of
    // earlier searches candidates again, which a plain new search does not do.
    deleteItems();
    clearParticleEffects();
    for (NSceneElement* e : recordElements) {
        VoSceneElementHoInfo* r = e ? e->hoInfo : nullptr;
        if (!r)
            continue;
        r->item = nullptr;
        r->usedBefore = false;
        if (r->target && r->target->hoInfo)
            r->target->hoInfo->placed = nullptr;
    }
}

void VoSceneHo::clearSearch()
{
    // Has to run before the records are detached, since it reaches the targets and effects through
    // them.
    resetItems();
    for (NSceneElement* e : recordElements)
        if (e)
            e->hoInfo = nullptr;
    recordElements.count = 0;
    pendingSearches.count = 0;
    active = finished = false;
    totalIterations = currentIteration = iterationTimer = 0;
    totalItems.setNumber(0);
    iterationsCounted = 0;
    // Lets the next search fix the total again; together with the zero set above, the new count
    // starts from nothing.
    countPending = true;
    // The script these point into is about to be deleted; init binds the
    // new one's.
    finishedFunction = takeFunction = untakeFunction = foundFunction = enableItemFunction = placedFunction =
        doInitFunction = nullptr;
    iterationsDelay = foundObject = nextSlotDelay = isSilhouette = silhouetteRefreshAfter = nullptr;
    riddleCell = rewardCell = disappearSpeedCell = strikeSpeedCell = nullptr;
    listDx = listDy = silhouetteVisibleCount = silhouetteDistance = nullptr;
    // The rebuild empties the elements: the background is found again.
    background = nullptr;
    backgroundReported = false;
    listDrawnTick = 0;
}

// ---- a search start ----

void VoSceneHo::requestSearch(bool reset, bool debug, int numObjects, int iterations)
{
    // A start from inside a start (an "init_%s" or "ho_init_iteration" that
    // calls "ho_do_init" or "ho_reset") would delete the items the outer one
    // walks: it runs once the outer one has ended.
    if (searchDepth > 0) {
        // Only the request is stored. Its reset also waits, so the running start keeps its items
        // and records until it is done.
        pendingSearches.append({reset, debug, numObjects, iterations});
        return;
    }
    if (reset)
        resetItems();
    beginSearch(debug, numObjects, iterations);
}

void VoSceneHo::runPendingSearches()
{
    // One loop runs every waiting start in the order asked (a start it runs
    // may queue more); the starts it runs do not loop themselves. A script
    // that restarts the search from every start would never end.
    if (drainingSearches)
        return;
    // Each start run below ends at depth 0 and calls this method again. The flag makes that inner
    // call return, so waiting starts are handled in this loop and not by recursion.
    drainingSearches = true;
    constexpr int kRestartsMax = 64;
    // Allows 64 starts in one go. If more are waiting after that, they are dropped with a log
    // entry and the last search that ran stays in place.
    for (int rounds = 0; pendingSearches.count > 0; rounds++) {
        if (rounds == kRestartsMax) {
            if (theEngine)
                theEngine->log("Hidden-object search of scene %s restarts itself without end; stopped",
                               name ? name : "");
            pendingSearches.count = 0;
            break;
        }
        // Taken off the queue before it runs, because the start may append further requests while
        // it works.
        const PendingSearch p = pendingSearches.removeAt(0);
        if (p.reset)
            resetItems();
        beginSearch(p.debug, p.numObjects, p.iterations);
    }
    drainingSearches = false;
}

void VoSceneHo::beginSearch(bool debug, int numObjects, int iterations)
{
    // selectItems raises the depth once more for itself. Holding a level here keeps its end from
    // running waiting starts before the variables are set and the signal is raised.
    searchDepth++;
    // Keeps the low 16 bits as a signed number, so 70000 iterations would become 4464.
    totalIterations = static_cast<int16_t>(static_cast<uint16_t>(iterations));
    // A start after a finished search goes on to the next iteration; any other start begins again
    // at the first. The test has to come before selectItems, which clears finished.
    if (!finished)
        currentIteration = 0;
    selectItems(debug, numObjects);
    setNumber(script, "#DEBUG_MODE", debug ? 1.0f : 0.0f);
    // Holds the number asked for. With 0 it stays 0, although selectItems then works with 12.
    setNumber(script, "#NUM_OBJECTS", float(numObjects));
    setNumber(script, "#TOTAL_ITERATIONS", float(totalIterations));
    raiseSignal("ho_init");
    if (--searchDepth == 0)
        runPendingSearches();
}

void VoSceneHo::selectItems(bool debug, int numObjects)
{
    searchDepth++;
    active = true;
    finished = false;
    // Only the items go. The records keep usedBefore, so objects shown by an earlier search are
    // not offered again.
    deleteItems();
    clearParticleEffects();

    collectItems(debug);
    // Counts while every collected item is still listed. After filterIteration only those of the
    // current iteration would be left.
    countTotalItems(true);

    if (numObjects <= 0)
        numObjects = kDefaultObjects;
    int cells;
    // With iterations a scene group decides which items stay and each gets a cell. Without them
    // the shuffled list is cut down to the number asked for.
    if (totalIterations > 0) {
        filterIteration();
        cells = items.count;
    } else {
        trimItems(debug, numObjects);
        cells = numObjects;
    }
    // Too few candidates leave fewer cells than asked for: 9 items for 12 objects make 9 cells.
    if (cells > items.count)
        cells = items.count;

    // Stable: forced items in their order first, the rest as shuffled.
    for (int i = 1; i < items.count; i++)
        for (int j = i; j > 0 && items[j - 1]->forcedIndex > items[j]->forcedIndex; j--) {
            VoSceneHOItem* t = items[j - 1];
            items.setAt(j - 1, items[j]);
            items.setAt(j, t);
        }

    int elementCount = 0;
    char functionName[96];
    for (int i = 0; i < items.count; i++) {
        VoSceneHOItem* item = items[i];
        // The slot is assigned before the item's own init function runs, so the script finds the
        // item already placed.
        item->assignSlot(i, cells);
        std::snprintf(functionName, sizeof functionName, "init_%s", item->name);
        if (VoScriptFunction* f = existingFunction(script, functionName))
            f->call(true, nullptr);
        // The call may have changed nothing of the list: starts it asks for
        // wait, so the item is still this one.
        for (NSceneElement* e : item->elements) {
            VoSceneElementHoInfo* r = e->hoInfo;
            if (!r)
                continue;
            // Only items that outlasted the trimming get here. Objects that were cut stay unused
            // and can turn up in a later search.
            r->item = item;
            r->usedBefore = true;
            if (r->target && r->target->hoInfo)
                r->target->hoInfo->placed = e;
            // Counts elements, not items: an item with two alternatives adds 2.
            elementCount++;
        }
    }
    setNumber(script, "#total_ho_items", float(elementCount));
    attachListDrawer();
    // Second half of the count, made after the trimming, so a search without iterations counts
    // just the items it kept.
    countTotalItems(false);
    if (--searchDepth == 0)
        runPendingSearches();
}

void VoSceneHo::collectItems(bool debug)
{
    const char* reward = textOf(rewardCell);
    const bool riddle = riddleCell && riddleCell->isNumber() && riddleCell->number == 1.0f;
    // The twelve ignore and forced names, read once for the whole walk.
    const char* ignored[kNamedObjects] = {};
    const char* forcedNames[kNamedObjects] = {};
    char name[64];
    for (int n = 1; n <= kNamedObjects; n++) {
        // The numbers have two digits, from "#ho_ignore_object_01" to "#ho_ignore_object_12".
        std::snprintf(name, sizeof name, "#ho_ignore_object_%.2d", n);
        ignored[n - 1] = textOf(existingValue(script, name));
        std::snprintf(name, sizeof name, "#ho_forced_object_%.2d", n);
        forcedNames[n - 1] = textOf(existingValue(script, name));
    }

    char formed[320];
    for (NSceneElement* e : mainGroup.members) {
        if (!e)
            continue;
        // Runs for every element with a record, before the test of the name, so targets and
        // partners start fresh as well.
        if (e->hoInfo)
            e->hoInfo->reset(e, screenWidth, screenHeight);
        e->offsetZ.setNumber(0);
        if (!startsWith(e->name, "ho_")) {
            if (startsWith(e->name, "picked_ho_"))
                e->visible = 0;
            continue;
        }
        e->resetRanges();
        char base[kNameBytes + 1];
        itemNameOf(e->name, base);
        // The name without "ho_", since the ignore variables hold it in that form. An element
        // called just "ho_" gives an empty text.
        const char* shortBase = std::strlen(base) > 3 ? base + 3 : "";
        VoSceneElementHoInfo* r = recordFor(e);

        if (!debug) {
            // In a riddle scene the reward object is not offered as something to find. In debug
            // mode neither this nor the ignore names nor earlier use keeps an object out.
            bool ignore = riddle && reward && std::strcmp(base, reward) == 0;
            for (int n = 0; n < kNamedObjects && !ignore; n++)
                ignore = ignored[n] && std::strcmp(ignored[n], shortBase) == 0;
            if (ignore || r->usedBefore) {
                // Only the first iteration sets up the scenery. Later ones leave the picture as
                // the player has made it so far.
                if (currentIteration != 0)
                    continue;
                // Scenery now; an object of an earlier search leaves the
                // picture when it was carried somewhere or is ignored now.
                e->visible = 1;
                // Uses the whole element name, bar included, so "ho_apple|2" has its own
                // "target_ho_apple|2".
                std::snprintf(formed, sizeof formed, "target_%s", e->name);
                NSceneElement* target = findElement(formed);
                if (r->usedBefore && (ignore || target)) {
                    e->visible = 0;
                    if (target)
                        target->visible = 0;
                }
                continue;
            }
        }

        VoSceneHOItem* item = findItem(base);
        if (!item)
            item = newItem(base);
        if (reward && std::strcmp(base, reward) == 0)
            item->forced = true;
        // A forced name matches the short name, as "apple" does for every alternative, or one full
        // element name such as "ho_apple|2". Either way the whole item is forced, and the first
        // matching number becomes its place in the order.
        for (int n = 0; n < kNamedObjects; n++)
            if (forcedNames[n] && (std::strcmp(forcedNames[n], shortBase) == 0 || std::strcmp(forcedNames[n], e->name) == 0)) {
                item->forced = true;
                item->forcedIndex = n + 1;
                break;
            }

        std::snprintf(formed, sizeof formed, "target_%s", e->name);
        r->target = findElement(formed);
        if (r->target)
            item->interactive = true;
        std::snprintf(formed, sizeof formed, "picked_%s", e->name);
        NSceneElement* partner = findElement(formed);
        // Without a separate picked picture the element is its own partner, so later code can use
        // the partner without asking whether there is one.
        r->partner = partner ? partner : e;

        if (currentIteration == 0)
            e->visible = 1;
        if (r->target)
            r->target->visible = 1;
        r->found = false;
        // The flight state is kept on the partner's record; clearing it stops a flight left from
        // the last search from carrying on.
        if (VoSceneElementHoInfo* flight = r->partner->hoInfo) {
            flight->flying = false;
            flight->strikePending = false;
        }
        endParticleEffects(r);
        item->elements.append(e);
    }

    // Forced items never move.
    const int n = items.count;
    for (int i = 0; i < n; i++) {
        if (items[i]->forced)
            continue;
        // Draws an index from i to the end. With n = 5, i = 0 and a draw of 0.5 it is int(0.5 x
        // 4.95) = 2; the 0.95 keeps the largest draw at 4, and the last index comes up slightly
        // less often.
        const int j = static_cast<int>(unitDraw() * ((n - i - 1) + 0.95)) + i;
        if (i < j && j < n && !items[j]->forced) {
            VoSceneHOItem* t = items[i];
            items.setAt(i, items[j]);
            items.setAt(j, t);
        }
    }
}

void VoSceneHo::trimItems(bool debug, int numObjects)
{
    // Debug keeps every collected item, whatever number was asked for.
    if (debug)
        return;
    // A search for a single object skips the quota, so interactive items there are treated like
    // the rest.
    if (numObjects > 1) {
        VoStringTable::VoStringTableEntry* name = theEngine ? theEngine->findString("#ho_num_forced_interactive_items") : nullptr;
        VoScriptVariable* v = name && script ? script->variables.find(name->string) : nullptr;
        int quota = v && v->value && v->value->isNumber() ? static_cast<int>(v->value->number) : kDefaultInteractive;
        // Items forced already use up the quota. With a quota of 2 and one forced interactive
        // item, one more is kept below and the other interactive ones go.
        for (VoSceneHOItem* item : items)
            if (item->forced && (item->interactive || item->isConcealed()))
                quota--;
        // Those kept come from the end of the shuffled list.
        for (int i = items.count - 1; i >= 0; i--) {
            VoSceneHOItem* item = items[i];
            if (item->forced || !(item->interactive || item->isConcealed()))
                continue;
            if (quota > 0) {
                // Marked as forced so that the random removal below cannot take it away again.
                item->forced = true;
                quota--;
            } else {
                removeItem(i);
            }
        }
    }
    // With 15 items left and 12 wanted, three rounds remove one each. Zero or less means there is
    // nothing to remove.
    const int excess = items.count - numObjects;
    for (int round = 0; round < excess; round++) {
        int free = 0;
        for (VoSceneHOItem* item : items)
            free += item->forced ? 0 : 1;
        // When only forced items are left the list stays longer than asked for.
        if (free == 0)
            break;
        // Picks the k-th removable item, counted from 1. With four of them and a draw of 0.5, 0.5
        // x 3.95 + 1 is 2.975, so the second goes; the largest draw gives 4.
        int k = static_cast<int>(unitDraw() * ((free - 1) + 0.95) + 1.0);
        for (int i = 0; i < items.count; i++) {
            // Forced items are skipped without counting, because the second test does not run for
            // them.
            if (items[i]->forced || --k > 0)
                continue;
            removeItem(i);
            break;
        }
    }
}

void VoSceneHo::filterIteration()
{
    // Raised before the group is looked up, so the first iteration uses "ho_iteration_1" and
    // collectItems sees 0 only before it.
    currentIteration++;
    char groupName[40];
    std::snprintf(groupName, sizeof groupName, "ho_iteration_%d", currentIteration);
    NSceneGroup* g = findGroup(groupName);
    for (int i = items.count - 1; i >= 0; i--) {
        // The first element speaks for the whole item, alternatives included. Without a group for
        // this iteration no item stays.
        const NSceneElement* first = items[i]->elements.count > 0 ? items[i]->elements[0] : nullptr;
        bool stays = false;
        if (g && first)
            for (NSceneElement* m : g->members)
                stays = stays || (m && m->name == first->name);
        if (!stays)
            removeItem(i);
    }
    NValue number{};
    number.setNumber(float(currentIteration));
    // The script hears the number once the list is filtered. The search depth is still raised
    // here, so a restart it asks for waits its turn.
    callWith(existingFunction(script, "ho_init_iteration"), &number);
}

void VoSceneHo::countTotalItems(bool first)
{
    // "total_items" is fixed by the scene's first search.
    if (!countPending)
        return;
    if (first) {
        // Leaves the count pending, so the second call of the same search can make it from the
        // trimmed list.
        if (totalIterations <= 0)
            return;
        iterationsCounted = totalIterations;
        char groupName[40];
        float sum = totalItems.isNumber() ? totalItems.number : 0;
        // Adds up all iterations in advance, so the total does not grow as they are played. Two
        // groups with 4 and 2 elements give 6, and an item named in both groups counts in each.
        for (int d = 1; d <= totalIterations; d++) {
            std::snprintf(groupName, sizeof groupName, "ho_iteration_%d", d);
            NSceneGroup* g = findGroup(groupName);
            if (!g)
                continue;
            for (VoSceneHOItem* item : items) {
                const NSceneElement* lead = item->elements.count > 0 ? item->elements[0] : nullptr;
                bool named = false;
                for (NSceneElement* m : g->members)
                    named = named || (lead && m && m->name == lead->name);
                if (named)
                    sum += float(item->elements.count);
            }
        }
        totalItems.setNumber(sum);
        return;
    }
    // With iterations the first call has already made the sum, so this one only closes the count.
    if (totalIterations == 0) {
        float sum = totalItems.isNumber() ? totalItems.number : 0;
        for (VoSceneHOItem* item : items)
            sum += float(item->elements.count);
        totalItems.setNumber(sum);
    }
    countPending = false;
}
