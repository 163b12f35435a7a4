// Script objects and their stores: writing an object's tree into an XML data
// store and reading it back, the stored "kind|text" form of a value, reset
// and the log dump. Trees may hold themselves ("set *a.b *a"): every walk
// keeps the objects on its path and treats a repeat as a leaf.

#include "VoScriptObject.h"

#include "NFileBuffer.h"
#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScript.h"
#include "XMLDataStore.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Deeper trees than this are cut: a walk recurses once per level.
constexpr int kTreeDepthLimit = 64;
// Array entries a store read looks for under one array name.
constexpr int kStoredArrayEntries = 300;

// The objects on the current walk's path, innermost last.
struct ObjectPath {
    // Only the first depth entries are valid; the rest are uninitialised.
    const VoScriptObject* objects[kTreeDepthLimit];
    int depth = 0;

    // False when the object is already on the path or the path is full:
    // the caller then treats it as a leaf.
    bool enter(const VoScriptObject* o)
    {
        if (depth >= kTreeDepthLimit)
            return false;
        for (int i = 0; i < depth; i++)
            if (objects[i] == o)
                return false;
        // Each true result needs one leave(), and a false one none, since leave() just drops the
        // last entry. As objects come off the path again, one that is shared by two properties
        // without a cycle is walked both times.
        objects[depth++] = o;
        return true;
    }
    void leave() { depth--; }
};

// Without an engine this gives null, which findProperty answers with null, so callers skip the
// property instead of creating one.
const char* internedOrNull(const char* text)
{
    return theEngine ? theEngine->intern(text) : nullptr;
}

void setFlag(VoScriptObject* o, const char* property, float value)
{
    if (NNamedValue* p = o->findProperty(internedOrNull(property), true))
        p->value.setNumber(value);
}

// These flags describe the last store operation and are kept out of the store. During a save
// "is_saved" is 0, and would be written that way.
bool isStatusProperty(const char* name)
{
    return name && (std::strcmp(name, "is_loaded") == 0 || std::strcmp(name, "is_saved") == 0);
}

VoScriptObject* objectOf(const NValue* v)
{
    return v && v->kind == NVALUE_OBJECT ? v->as<VoScriptObject>() : nullptr;
}

NValueArray* arrayOf(const NValue* v)
{
    return v && v->kind == NVALUE_ARRAY ? v->as<NValueArray>() : nullptr;
}

// Passed through "%s" so that a percent sign in script text is not read as a format.
void logLine(const std::string& line)
{
    if (theEngine)
        theEngine->log("%s", line.c_str());
}

// ---- writing ----
void writeObject(VoScriptObject* o, XMLDataStore* store, ObjectPath& path);

// An object becomes a sub-store with entries of its own; any other value becomes one "kind|text"
// entry. An array that sits inside another array is not expanded but written as its text.
void writeEntry(XMLDataStore* store, const char* key, const NValue* value, ObjectPath& path)
{
    VoScriptObject* child = objectOf(value);
    if (!child) {
        store->setValue(key, formatStoredValue(value).c_str());
        return;
    }
    // An object that holds itself ends here: after "set *a.b *a", saving a writes b as none
    // instead of recursing for ever.
    if (!path.enter(child)) {
        NValue none{};
        store->setValue(key, formatStoredValue(&none).c_str());
        return;
    }
    // The sub-store handle belongs to this function and is deleted once its entries are written.
    if (XMLDataStore* sub = store->openSubStore(key)) {
        writeObject(child, sub, path);
        delete sub;
    }
    // Outside the test above, because enter() succeeded whether or not the sub-store opened.
    path.leave();
}

void writeObject(VoScriptObject* o, XMLDataStore* store, ObjectPath& path)
{
    for (NNamedValue* p : o->properties.list) {
        if (!p || !p->name || isStatusProperty(p->name))
            continue;
        NValueArray* array = arrayOf(&p->value);
        if (!array) {
            writeEntry(store, p->name, &p->value, path);
            continue;
        }
        for (int i = 0; i < array->count; i++) {
            if (!(*array)[i])
                continue;
            // The index is part of the key, so gaps survive: entries 0 and 2 of "items" become
            // "items.0" and "items.2". An empty array writes no key at all, so a later read does
            // not recreate it.
            const std::string key = std::string(p->name) + "." + std::to_string(i);
            writeEntry(store, key.c_str(), (*array)[i], path);
        }
    }
}

// ---- reading ----
struct ReadState {
    // Shared by the whole read, so the log gets one line however many branches are cut.
    bool depthReported = false;
};

void readObject(VoScriptObject* o, pugi::xml_node root, int depth, ReadState& state);

// A new object of o's script for a "type" entry, read from that element;
// null when the tree is cut there.
VoScriptObject* readNested(VoScriptObject* o, pugi::xml_node element, int depth, ReadState& state)
{
    // The object being loaded is level 0, so the deepest one read is level 63.
    if (depth + 1 >= kTreeDepthLimit) {
        if (!state.depthReported && theEngine)
            theEngine->log("Store: entries nested deeper than %d levels are skipped", kTreeDepthLimit);
        state.depthReported = true;
        return nullptr;
    }
    VoScriptObject* child = o->ownerScript ? o->ownerScript->createObject(nullptr) : nullptr;
    if (child)
        readObject(child, element, depth + 1, state);
    return child;
}

// Rebuilds the whole array on first sight of one of its entries, looking up each index by key, so
// the order of the elements in the file does not matter. The property's earlier value is replaced.
void readArray(VoScriptObject* o, pugi::xml_node root, const std::string& arrayName, int depth, ReadState& state)
{
    VoScript* script = o->ownerScript;
    NNamedValue* p = o->findProperty(internedOrNull(arrayName.c_str()), true);
    if (!script || !p)
        return;
    NValueArray* array = script->arrays().produce();
    array->count = 0;
    p->value.setPointer(NVALUE_ARRAY, array);
    // Tries each index instead of stopping at the first one missing, since saved arrays can have
    // gaps. Indexes from 0 to 299 are read.
    for (int j = 0; j < kStoredArrayEntries; j++) {
        const std::string key = arrayName + "." + std::to_string(j);
        pugi::xml_node entry = root.child(key.c_str());
        // An empty pugixml node gives empty attributes, so these reads are harmless before the
        // entry is tested.
        const pugi::xml_attribute data = entry.attribute("data");
        const pugi::xml_attribute type = entry.attribute("type");
        if (!entry || (!data && !type))
            continue;
        NValue* cell = script->newValue();
        if (type) {
            // When the tree is cut here the cell is still stored below, so the index stays
            // occupied.
            VoScriptObject* child = readNested(o, entry, depth, state);
            if (child)
                cell->setPointer(NVALUE_OBJECT, child);
        } else {
            *cell = o->parseStoredValue(data.value());
        }
        array->setAt(j, cell);
    }
}

// Merges the stored entries into the object: properties that the store does not name keep their
// values. Plain entries are parsed, "type" entries become new nested objects, and dotted names go
// to readArray.
void readObject(VoScriptObject* o, pugi::xml_node root, int depth, ReadState& state)
{
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const char* key = child.name();
        const char* dot = std::strchr(key, '.');
        if (dot) {
            const std::string arrayName(key, static_cast<size_t>(dot - key));
            // "items.0" has already brought in the whole array, so "items.1" and later ones are
            // passed over. Without this the array would be rebuilt once per entry.
            if (o->rebuiltArrays.count(arrayName))
                continue;
            o->rebuiltArrays[arrayName] = 1;
            readArray(o, root, arrayName, depth, state);
            continue;
        }
        NNamedValue* p = o->findProperty(internedOrNull(key), true);
        if (!p)
            continue;
        if (child.attribute("type")) {
            VoScriptObject* nested = readNested(o, child, depth, state);
            // A nested object that was cut clears the property, so an old value does not pass for
            // a loaded one.
            if (nested)
                p->value.setPointer(NVALUE_OBJECT, nested);
            else
                p->value.clear();
            continue;
        }
        // A missing "data" attribute reads as empty text, which parseStoredValue turns into none.
        p->value = o->parseStoredValue(child.attribute("data").value());
    }
    // Every object read forgets its rebuilt names, so a later read of a
    // nested object on its own rebuilds its arrays again.
    o->rebuiltArrays.clear();
}

// ---- reset and dump ----
void resetTree(VoScriptObject* o, ObjectPath& path)
{
    // Children are reset before the values that point to them are cleared, as the pointer is gone
    // afterwards. The path check also protects the lists being walked: without it, a cycle would
    // empty an ancestor's properties while its loop is still running.
    o->rebuiltArrays.clear();
    for (NNamedValue* p : o->properties.list) {
        if (!p)
            continue;
        if (NValueArray* array = arrayOf(&p->value)) {
            for (int i = 0; i < array->count; i++) {
                NValue* entry = (*array)[i];
                if (!entry)
                    continue;
                VoScriptObject* child = objectOf(entry);
                if (child && path.enter(child)) {
                    resetTree(child, path);
                    path.leave();
                }
                // Cleared even when the child was skipped as a repeat, so no reference to it stays
                // in the array.
                entry->clear();
            }
        } else if (VoScriptObject* child = objectOf(&p->value)) {
            if (path.enter(child)) {
                resetTree(child, path);
                path.leave();
            }
        }
        p->value.clear();
    }
    o->properties.list.count = 0;
    o->properties.pool.release();
}

void dumpProperties(const VoScriptObject* o, const std::string& indent, ObjectPath& path);

void dumpArray(const NValueArray* array, const std::string& indent, ObjectPath& path)
{
    for (int i = 0; i < array->count; i++) {
        const NValue* entry = (*array)[i];
        if (!entry)
            continue;
        const std::string index = std::to_string(i);
        if (const VoScriptObject* child = objectOf(entry)) {
            logLine(indent + " [" + index + "] Object:\t" + (child->name ? child->name : ""));
            if (path.enter(child)) {
                dumpProperties(child, indent + "- ", path);
                path.leave();
            }
        } else if (const NValueArray* nested = arrayOf(entry)) {
            dumpArray(nested, indent + "- ", path);
        } else {
            logLine(indent + " [" + index + "]: " + formatValueText(entry));
        }
    }
}

void dumpProperties(const VoScriptObject* o, const std::string& indent, ObjectPath& path)
{
    for (const NNamedValue* p : o->properties.list) {
        if (!p)
            continue;
        const std::string head = indent + (p->name ? p->name : "") + " : ";
        if (const NValueArray* array = arrayOf(&p->value)) {
            // Shows the highest index, not the length: three entries print as "Array (2)" and an
            // empty array as "Array (-1)".
            logLine(head + "Array (" + std::to_string(array->count - 1) + ")");
            dumpArray(array, indent + "- ", path);
            continue;
        }
        // Logged before the path check, so an object that repeats still shows up as one line
        // without its contents.
        logLine(head + formatValueText(&p->value));
        const VoScriptObject* child = objectOf(&p->value);
        if (child && path.enter(child)) {
            dumpProperties(child, indent + "- ", path);
            path.leave();
        }
    }
}

// Digits only, above 0, within 64 bits.
bool readU64(const char* text, uint64_t* out)
{
    // strtoull would accept leading spaces and a sign, and would wrap "-1" to a huge number, so
    // the first character must be a digit.
    if (!text || *text < '0' || *text > '9')
        return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno == ERANGE || (end && *end))
        return false;
    *out = v;
    return v > 0;
}

// "scene:name" split at the first ":"; false without one.
bool splitQualified(const char* text, std::string* scene, std::string* name)
{
    const char* colon = std::strchr(text, ':');
    if (!colon)
        return false;
    // Only the first colon splits: "a:b:c" gives the scene "a" and the name "b:c".
    scene->assign(text, static_cast<size_t>(colon - text));
    name->assign(colon + 1);
    return true;
}
}  // namespace

// Formats into a buffer that starts at 256 bytes and grows fourfold until the text fits with room
// to spare. At 64 MiB it stops growing and returns what it has.
std::string formatValueText(const NValue* value)
{
    std::string text(256, '\0');
    for (;;) {
        // Makes the buffer an empty string, so a formatter that writes nothing gives empty text.
        text[0] = 0;
        formatValue(value, &text[0], text.size());
        const size_t length = std::strlen(text.c_str());
        // A text that filled the buffer may have been cut: grow and retry.
        if (length + 1 < text.size() || text.size() >= (size_t(1) << 26)) {
            text.resize(length);
            return text;
        }
        text.assign(text.size() * 4, '\0');
    }
}

std::string formatStoredValue(const NValue* value)
{
    const int kind = value ? value->kind : 0;
    std::string out = std::to_string(kind) + "|";
    if (kind == NVALUE_NUMBER) {
        // The short print form rounds to hundredths; keep it only when it
        // reads back as the very same float.
        std::string shortForm = formatValueText(value);
        // 0.5 survives the rounding and keeps the short form; 0.125 does not and is written with
        // nine significant digits, which are enough to restore any finite float exactly.
        if (std::strtof(shortForm.c_str(), nullptr) == value->number)
            return out + shortForm;
        char exact[48];
        std::snprintf(exact, sizeof exact, "%.9g", static_cast<double>(value->number));
        return out + exact;
    }
    return out + formatValueText(value);
}

// Reads the kind before the bar, then looks the record up by the mark and name after it. Text that
// is malformed or of a kind not handled below gives none. Records are found by name at this
// moment, so their scenes must already be known to the content.
NValue VoScriptObject::parseStoredValue(const char* text)
{
    NValue v{};
    if (!text)
        return v;
    const char* bar = std::strchr(text, '|');
    if (!bar || bar == text)
        return v;
    char* end = nullptr;
    const long kind = std::strtol(text, &end, 10);
    // The number must run right up to the bar, so a kind followed by stray characters is rejected.
    if (end != bar)
        return v;
    const char* rest = bar + 1;
    VoScript* script = ownerScript;
    VoContent* content = script ? script->content : nullptr;
    std::string sceneName, recordName;
    switch (kind) {
    case NVALUE_NUMBER:
        v.setNumber(std::strtof(rest, nullptr));
        return v;
    case NVALUE_STRING:
        if (const char* s = internedOrNull(rest))
            v.setString(s);
        return v;
    case NVALUE_ELEMENT: {
        if (rest[0] != '$' || !content || !splitQualified(rest + 1, &sceneName, &recordName))
            return v;
        VoScene* scene = content->findScene(sceneName.c_str());
        if (scene)
            v.setPointer(NVALUE_ELEMENT, scene->findElement(recordName.c_str()));
        return v;
    }
    case NVALUE_GROUP: {
        // The text carries no scene name, so a group is looked up only in the scene of this
        // object's own script.
        if (std::strncmp(rest, "$$", 2) != 0 || !script || !script->scene)
            return v;
        if (NSceneGroup* g = script->scene->findGroup(rest + 2))
            v.setPointer(NVALUE_GROUP, g);
        return v;
    }
    case NVALUE_SCENE: {
        if (std::strncmp(rest, "c'", 2) != 0 || !content)
            return v;
        if (VoScene* scene = content->findScene(rest + 2))
            v.setPointer(NVALUE_SCENE, scene);
        return v;
    }
    case NVALUE_FUNCTION:
    case NVALUE_TASK:
    case NVALUE_SIGNAL: {
        // Indexed by the distance from NVALUE_FUNCTION, so function, task and signal must keep
        // consecutive codes in this order.
        static const char kMarks[] = {'&', '@', '!'};
        if (rest[0] != kMarks[kind - NVALUE_FUNCTION] || !content ||
            !splitQualified(rest + 1, &sceneName, &recordName))
            return v;
        VoScene* scene = content->findScene(sceneName.c_str());
        VoScript* owner = scene ? scene->script : nullptr;
        if (!owner || recordName.empty())
            return v;
        if (kind == NVALUE_FUNCTION)
            v.setPointer(NVALUE_FUNCTION, owner->findFunction(recordName.c_str()));
        else if (kind == NVALUE_TASK)
            v.setPointer(NVALUE_TASK, owner->findTask(recordName.c_str()));
        else
            v.setPointer(NVALUE_SIGNAL, owner->findSignal(recordName.c_str()));
        // A lookup that found nothing has set the kind with a null pointer; this turns it back
        // into none.
        if (!v.pointer)
            v.clear();
        return v;
    }
    case NVALUE_RESOURCE: {
        if (std::strncmp(rest, "s'", 2) != 0 || !rest[2] || !VoScript::soundLookup)
            return v;
        VoSound* sound = VoScript::soundLookup(rest + 2);
        if (!sound)
            return v;
        // The owner script holds it, and lets it go with the script.
        if (script)
            script->holdSound(sound);
        v.setPointer(NVALUE_RESOURCE, sound);
        return v;
    }
    case NVALUE_INT64: {
        uint64_t n = 0;
        // Zero and text that is not a plain number leave the value at none.
        if (readU64(rest, &n))
            v.setU64(n);
        return v;
    }
    default:
        // Items, blocks and references are not read back.
        return v;
    }
}

bool VoScriptObject::saveToStore(const char* storeName, const char* folder)
{
    // Set before any work, so that each early return below leaves the script reading a failure.
    setFlag(this, "is_saved", 0);
    if (!isSafeStoreName(storeName)) {
        if (theEngine)
            theEngine->log("Store: refused store name '%s'", storeName ? storeName : "");
        return false;
    }
    XMLDataStore store(storeName, folder);
    // The old file is loaded only to learn whether it is damaged. Its entries are dropped by
    // clear(), so the save holds just the properties the object has now.
    store.load();
    // A file that did not parse is kept aside before the save replaces it;
    // when that fails, the old file stays as it is.
    if (store.damaged && !store.keepDamagedAside())
        return false;
    store.clear();
    ObjectPath path;
    // The root goes on the path first, so a property that leads back to it is written as none.
    path.enter(this);
    writeObject(this, &store, path);
    if (!store.save())
        return false;
    setFlag(this, "is_saved", 1);
    return true;
}

bool VoScriptObject::loadFromStore(const char* storeName, const char* folder)
{
    setFlag(this, "is_loaded", 0);
    if (!isSafeStoreName(storeName)) {
        if (theEngine)
            theEngine->log("Store: refused store name '%s'", storeName ? storeName : "");
        return false;
    }
    XMLDataStore store(storeName, folder);
    // The path is needed for the probe, which runs before load(). A file that cannot be read ends
    // the call with the object's properties unchanged apart from "is_loaded".
    store.path = makeStorePath(folder, storeName);
    {
        NFileBuffer probe;
        if (!probe.read(store.path.c_str()))
            return false;
    }
    store.load();
    if (store.loaded) {
        ReadState state;
        readObject(this, store.root, 0, state);
        // Set after the read, so an entry of the same name in the file cannot override the result.
        setFlag(this, "is_loaded", 1);
    }
    rebuiltArrays.clear();
    return store.loaded;
}

void VoScriptObject::reset()
{
    ObjectPath path;
    // With the root on the path, a child that refers back to it cannot empty its list during the
    // walk.
    path.enter(this);
    resetTree(this, path);
}

// Logs a heading with the number of properties and the object's own value, then the tree, each
// level indented further. The root is on the path, so a reference back to it is logged but not
// expanded.
void VoScriptObject::dump()
{
    logLine("Dumping object: " + std::string(name ? name : "") + " (properties: " +
            std::to_string(properties.list.count) + ") Value: " + formatValueText(&ownValue));
    ObjectPath path;
    path.enter(this);
    dumpProperties(this, " ", path);
}
