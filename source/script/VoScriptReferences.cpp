// Script words and references: how a word of a statement becomes a value at
// link time (parseReference, parseValue) and how a reference is followed to
// its storage at run time (resolve). Resolving compares pointers only.

#include "VoScript.h"

#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoInventoryItem.h"
#include "VoScene.h"

#include <cstdio>
#include <cstring>

namespace {
// Words are tokens of at most 1,023 characters; a longer text is refused.
constexpr int kWordMax = 1023;
// Indexed writes grow arrays to reach the index; a runaway index must not
// take all memory, so element numbers from here on give null.
constexpr long long kArrayIndexLimit = 1000000;

// Looks only at the first one or two characters: "12abc" passes, while "-" and ".5" do not.
bool spanIsNumber(const char* s, int n)
{
    if (n < 1)
        return false;
    if (s[0] >= '0' && s[0] <= '9')
        return true;
    return n >= 2 && s[0] == '-' && s[1] >= '0' && s[1] <= '9';
}

// Copies a span into buf (capacity kWordMax + 1); false when it is too long.
bool copySpan(char* buf, const char* s, int n)
{
    // The range test must come before the cast, since a negative length would turn into a huge
    // size_t.
    if (n < 0 || n > kWordMax)
        return false;
    std::memcpy(buf, s, static_cast<size_t>(n));
    buf[n] = 0;
    return true;
}

// Kept out of the recursive parser's frames: one copy buffer at a time.
__attribute__((noinline)) const char* internSpan(const char* s, int n)
{
    char buf[kWordMax + 1];
    if (!theEngine || !copySpan(buf, s, n))
        return nullptr;
    return theEngine->intern(buf);
}

__attribute__((noinline)) bool gameConfigHasKey(const char* s, int n)
{
    char buf[kWordMax + 1];
    // With no lookup installed no key exists, and the dots of the word are then read as property
    // dots.
    if (!VoScript::gameConfigLookup || !copySpan(buf, s, n))
        return false;
    const char* text = nullptr;
    float number = 0;
    return VoScript::gameConfigLookup(buf, &text, &number);
}

// Single-character prefixes that set the letter and are skipped.
struct PrefixRow {
    char prefix;
    char letter;
};
const PrefixRow kPrefixes[] = {
    {'!', 'a'}, {'&', 'f'}, {'*', 'o'}, {'@', 't'}, {'^', 'i'}, {'~', 'x'},
};

// The object kind a "::" word takes from its parameter letter.
struct ObjectKindRow {
    char letter;
    int32_t kind;
};
const ObjectKindRow kObjectKinds[] = {
    {'e', NVALUE_ELEMENT}, {'f', NVALUE_FUNCTION}, {'g', NVALUE_GROUP},
    {'t', NVALUE_TASK},    {'v', NVALUE_VARIABLE}, {'a', NVALUE_SIGNAL},
};

int32_t objectKindOfLetter(char letter)
{
    // A letter without a row, such as 's', gives NVALUE_NONE; parseSceneObject reports that unless
    // a prefix after the "::" names the kind.
    for (const ObjectKindRow& r : kObjectKinds)
        if (r.letter == letter)
            return r.kind;
    return NVALUE_NONE;
}

// Root-script variable prefixes ("#@" the current task, "#$" its element).
bool isRootVariable(const char* name)
{
    if (name[0] != '#')
        return false;
    return name[1] == '#' || name[1] == '$' || name[1] == '@' || name[1] == '^';
}

int indexNumber(const NValue* v)
{
    // Whatever is not a number, null included, counts as 0, so an index variable that was never
    // set addresses element 0.
    return v && v->isNumber() ? roundToInt(v->number) : 0;
}
}  // namespace

// ---- link time ----

void VoScript::parseReference(char letter, const char* word, NValue* out)
{
    if (!out)
        return;
    // Cleared before any test, so a refused word leaves a none value and not the slot's former
    // content.
    out->clear();
    if (!word)
        return;
    // Counting stops one past the limit, which is enough to detect a word that is too long. Spans
    // cut from an accepted word fit the copy buffers further down.
    const size_t n = strnlen(word, kWordMax + 1);
    if (n > static_cast<size_t>(kWordMax)) {
        reportTo(content, "Word too long - %.40s...", word);
        return;
    }
    parseSpan(letter, word, static_cast<int>(n), out);
}

// Splits the span at its last operator and recurses into the left part, so chains group from the
// left: "$a.b[2]" becomes an indexing whose base is property "b" of "$a". Spans are not
// terminated; only the leaves and names are copied out.
void VoScript::parseSpan(char letter, const char* s, int n, NValue* out)
{
    out->clear();
    if (n <= 0)
        return;
    // Must come before the scan for operators, or "2.5" would be taken apart as property "5" of 2.
    if (spanIsNumber(s, n)) {
        parseLeaf(letter, s, n, out);
        return;
    }
    // game.cfg keys are dotted: a key present as a whole wins over the
    // property reading of its dots.
    if (n > 2 && s[0] == '#' && (s[1] == '!' || s[1] == '?') && gameConfigHasKey(s + 2, n - 2)) {
        parseLeaf(letter, s, n, out);
        return;
    }
    // The outer form is decided by the last ".", "]" or "::".
    for (int i = n - 1; i >= 0; i--) {
        const char c = s[i];
        if (c == '.') {
            parseProperty(letter, s, n, i, out);
            return;
        }
        if (c == ']') {
            parseIndexing(letter, s, n, i, out);
            return;
        }
        if (c == ':' && i > 0 && s[i - 1] == ':') {
            if (parseSceneObject(letter, s, n, i - 1, out))
                return;
            break;
        }
    }
    parseLeaf(letter, s, n, out);
}

// parseValue needs terminated text, so the span is copied here. A span that does not fit leaves
// out as none.
__attribute__((noinline)) void VoScript::parseLeaf(char letter, const char* s, int n, NValue* out)
{
    char buf[kWordMax + 1];
    out->clear();
    if (copySpan(buf, s, n))
        parseValue(letter, buf, out);
}

bool VoScript::parseProperty(char letter, const char* s, int n, int dot, NValue* out)
{
    NValueProperty* p = propertyPool.produce();
    p->object.clear();
    // The slot's letter goes on to the object: in an 'e' slot, "door.x" looks up "door" as an
    // element.
    parseSpan(letter, s, dot, &p->object);
    // A word that ends in a dot gets a null name, for which resolveProperty returns null.
    p->name = dot + 1 < n ? internSpan(s + dot + 1, n - dot - 1) : nullptr;
    // Both rows are looked up now because the kind of the object is known only at run time.
    // resolveProperty then uses the one that fits and compares no text for elements, functions,
    // tasks and signals.
    p->elementRow = NSceneElement::findNamedPropertyRow(p->name);
    p->recordRow = recordMemberRow(p->name);
    out->setPointer(NVALUE_PROPERTY, p);
    return true;
}

bool VoScript::parseIndexing(char letter, const char* s, int n, int close, NValue* out)
{
    int open = close - 1;
    while (open >= 0 && s[open] != '[')
        open--;
    if (open < 0) {
        reportTo(content, "Invalid indexing - missing [");
        parseLeaf(letter, s, n, out);
        return true;
    }
    // Without a comma the scan stops at the closing bracket and the whole content is the first
    // index.
    int comma = open + 1;
    while (comma < close && s[comma] != ',')
        comma++;
    NValueIndexing* ix = indexingPool.produce();
    ix->base.clear();
    ix->first.clear();
    // Null marks the one-index form; resolveIndexing tests it before it combines two indexes.
    ix->second = nullptr;
    parseSpan(letter, s, open, &ix->base);
    // Indexes are parsed with 'v' whatever the slot's letter, because that letter describes the
    // base and not what stands in the brackets.
    parseSpan('v', s + open + 1, comma - open - 1, &ix->first);
    if (comma < close) {
        ix->second = newValue();
        parseSpan('v', s + comma + 1, close - comma - 1, ix->second);
    }
    out->setPointer(NVALUE_INDEXING, ix);
    return true;
}

// s[colons] and s[colons + 1] are the "::".
bool VoScript::parseSceneObject(char letter, const char* s, int n, int colons, NValue* out)
{
    const char* rest = s + colons + 2;
    const int restLength = n - colons - 2;
    // The letter gives only a starting kind, which a prefix after the "::" overrides. In any slot
    // "cellar::$$lamps" is group "lamps" of scene "cellar", and "::@open" is task "open" of the
    // script's own scene.
    int32_t kind = objectKindOfLetter(letter);
    const char* namePart = rest;
    if (restLength > 0) {
        const char c0 = rest[0];
        const char c1 = restLength > 1 ? rest[1] : 0;
        // The two-character forms further down have to be tested before the single '$' and '#',
        // which would otherwise take "$$lamps" for a variable.
        if (c0 == '!' || c0 == '&' || c0 == '@') {
            kind = c0 == '!' ? NVALUE_SIGNAL : c0 == '&' ? NVALUE_FUNCTION : NVALUE_TASK;
            namePart = rest + 1;
        } else if (c0 == '$' && c1 == '$') {
            kind = NVALUE_GROUP;
            namePart = rest + 2;
        } else if (c0 == '$' && c1 == '%') {
            kind = NVALUE_ELEMENT;  // named by the local that follows
            // Only the '$' is skipped. The '%' must stay, as it makes the name a local reference
            // below.
            namePart = rest + 1;
        } else if (c0 == '#' && c1 == '%') {
            kind = NVALUE_VARIABLE;
            namePart = rest + 1;
        } else if (c0 == '$' || c0 == '#') {
            kind = NVALUE_VARIABLE;  // the name keeps its prefix
        }
    }
    if (kind == NVALUE_NONE) {
        reportTo(content, "Invalid scene object type");
        parseLeaf(letter, s, n, out);
        return true;
    }
    // What remains after the prefix: "$$lamps" has 7 characters, namePart is 2 further on, and the
    // name length is 5.
    const int nameLength = restLength - static_cast<int>(namePart - rest);
    NValueSceneObject* so = sceneObjectPool.produce();
    so->scene.clear();
    so->name.clear();
    so->objectKind = kind;
    // Text before the "::" is parsed as a reference of its own, so it can be a variable that holds
    // a scene as well as a scene's name.
    if (colons == 0)
        so->scene.setPointer(NVALUE_SCENE, scene);
    else
        parseSpan('c', s, colons, &so->scene);
    // A '%' name is kept as a reference and read at each resolve, so one word can reach different
    // objects from run to run. Other names are fixed here.
    if (nameLength > 0 && namePart[0] == '%')
        parseLeaf('v', namePart, nameLength, &so->name);
    else
        so->name.setString(internSpan(namePart, nameLength));
    out->setPointer(NVALUE_SCENE_OBJECT, so);
    return true;
}

// Splits "cellar:door" at the first colon into a scene and the name "door"; an unqualified word
// means the script's own scene. Null alone is ambiguous, since a script may have no scene, so
// missing tells when a scene was named but not found.
VoScene* VoScript::qualifiedScene(const char* word, const char** name, bool* missing)
{
    *missing = false;
    *name = word;
    const char* colon = std::strchr(word, ':');
    if (!colon)
        return scene;
    *name = colon + 1;
    char sceneName[kWordMax + 1];
    VoScene* found = nullptr;
    if (content && copySpan(sceneName, word, static_cast<int>(colon - word)))
        found = content->findScene(sceneName);
    *missing = !found;
    return found;
}

// Null only when the named scene was not found. Where there is no scene, or the scene has no
// script, the lookup stays with this script.
VoScript* VoScript::qualifiedScript(const char* word, const char** name, bool* missing)
{
    VoScene* s = qualifiedScene(word, name, missing);
    if (*missing)
        return nullptr;
    return s && s->script ? s->script : this;
}

void VoScript::parseValue(char letter, const char* word, NValue* out)
{
    if (!out)
        return;
    out->clear();
    // A lone "?" gives none just as an empty word does; with more text behind it the "?" is an
    // ordinary character.
    if (!word || !word[0] || (word[0] == '?' && !word[1]) || !theEngine)
        return;

    // 1. A prefix may override the letter.
    const char* p = word;
    bool prefixed = false;
    // The prefix beats the slot's letter: "!alarm" is read as letter 'a' with name "alarm" even in
    // an 'e' slot.
    for (const PrefixRow& r : kPrefixes) {
        if (word[0] == r.prefix) {
            letter = r.letter;
            p = word + 1;
            prefixed = true;
            break;
        }
    }
    if (!prefixed) {
        // "$$" has to be tested before the single '$', or a group would be read as a variable.
        if (word[0] == '$' && word[1] == '$') {
            letter = 'g';
            p = word + 2;
        } else if (word[0] == '$' || word[0] == '#' || word[0] == '%') {
            // p stays on the prefix here, because parseVariable needs it to tell the variable
            // families apart.
            letter = 'v';  // the prefix is part of the variable's name
        } else if (word[1] == '\'') {
            // A quoted letter works like a prefix: "e'door" is letter 'e' with name "door".
            letter = word[0];
            p = word + 2;
        }
    }

    // 2. Numbers are numbers whatever the letter.
    if (isNumberToken(p)) {
        out->setNumber(parseNumberWord(p));
        return;
    }

    // 3. By letter.
    const char* name = p;
    bool missing = false;
    switch (letter) {
    case 'a':
    case 'f':
    case 't': {
        VoScript* target = qualifiedScript(p, &name, &missing);
        // A scene that was not found leaves the slot none; going on with this script would bind
        // the word to a record of the wrong scene.
        if (missing || !target)
            return;
        // "!!" and "&&": a signal or function of the root scene's script.
        if ((letter == 'a' && name[0] == '!') || (letter == 'f' && name[0] == '&')) {
            target = rootScript();
            name++;
        }
        if (letter == 'a') {
            out->setPointer(NVALUE_SIGNAL, target->findSignal(name));
        } else if (letter == 't') {
            out->setPointer(NVALUE_TASK, target->findTask(name));
        } else {
            if (commandNameCheck) {
                // The clash is only reported: the function is bound below all the same. A name
                // without an entry in the string table passes without a report.
                VoStringTable::VoStringTableEntry* e = theEngine->findString(name);
                if (e && commandNameCheck(e->string))
                    reportTo(content, "Command name used as name of function - %s:%s",
                             scene && scene->name ? scene->name : "", name);
            }
            out->setPointer(NVALUE_FUNCTION, target->findFunction(name));
        }
        return;
    }
    case 'c':
        // The lookup can give null, which is why code that follows a scene value tests the pointer
        // as well as the kind.
        out->setPointer(NVALUE_SCENE, content ? content->findScene(p) : nullptr);
        return;
    case 'e':
    case 'g': {
        // missing needs no test here: a scene that was not found is null and leads to a null
        // pointer.
        VoScene* s = qualifiedScene(p, &name, &missing);
        if (letter == 'e')
            out->setPointer(NVALUE_ELEMENT, s ? s->findElement(name) : nullptr);
        else
            out->setPointer(NVALUE_GROUP, s ? s->findGroup(name) : nullptr);
        return;
    }
    case 'i': {
        // Without a scene, as in a script that belongs to none, the item is looked up in the
        // content.
        VoInventoryItem* item = scene ? scene->findInventoryItem(p) : (content ? content->findInventoryItem(p) : nullptr);
        out->setPointer(NVALUE_ITEM, item);
        return;
    }
    case 'm':
    case 's': {
        if (!p[0])
            return;
        // The longest folder has 12 characters; with 1,023 of name and the terminator that makes
        // 1,036, within the 1,055 reserved.
        char path[kWordMax + 32];
        // In an 's' slot a '!' anywhere in the name selects the voice folder, and it stays in the
        // path: "guard!hello" gives "data/voice/guard!hello".
        const char* folder = letter == 'm' ? "data/music/" : std::strchr(p, '!') ? "data/voice/" : "data/sounds/";
        std::snprintf(path, sizeof(path), "%s%s", folder, p);
        if (VoSound* sound = soundLookup ? soundLookup(path) : nullptr)
            out->setPointer(NVALUE_RESOURCE, sound);
        return;
    }
    case 'o': {
        // A word that creates no object is kept as text, so the slot is not left none.
        if (VoScriptObject* o = createObject(p))
            out->setPointer(NVALUE_OBJECT, o);
        else
            out->setString(theEngine->intern(p));
        return;
    }
    case 'v':
        parseVariable(p, out);
        return;
    default:
        out->setString(theEngine->intern(p));
        return;
    }
}

void VoScript::parseVariable(const char* word, NValue* out)
{
    if (word[0] != '#' && word[0] != '$' && word[0] != '%') {
        reportTo(content, "Variable reference must start with %% or $ or # - %s", word);
        return;
    }
    // game.cfg values; their keys are not scene-qualified.
    if (word[0] == '#' && (word[1] == '!' || word[1] == '?')) {
        parseGameConfig(word + 2, out);
        return;
    }
    VoScript* target = this;
    const char* name = word;
    char qualified[kWordMax + 1];
    if (const char* colon = std::strchr(word, ':')) {
        char sceneName[kWordMax + 1];
        // For "#cellar:count" the colon is at 7, so 6 characters from word + 1 give "cellar". The
        // prefix is then put back in front of the rest, which makes "#count".
        const int length = static_cast<int>(colon - word) - 1;
        VoScene* s = content && copySpan(sceneName, word + 1, length) ? content->findScene(sceneName) : nullptr;
        if (!s || !s->script)
            return;
        target = s->script;
        std::snprintf(qualified, sizeof(qualified), "%c%s", word[0], colon + 1);
        name = qualified;
    }
    // Locals live in the frame that is current in the content, so a block's '%' words can be
    // linked only while its frame is set there.
    if (name[0] == '%' && !(content && content->currentFrame && content->currentFrame->locals)) {
        reportTo(content, "Local variable outside special block - %s", word);
        return;
    }
    if (name[0] == '#' && name[1] == '&') {
        parseProfileVariable(name, out);
        return;
    }
    // Comes after the scene was split off, so a root variable goes to the root script even when a
    // scene is named: "#cellar:#count" has become "##count" by now.
    if (isRootVariable(name))
        target = rootScript();
    if (VoScriptVariable* v = target->findVariable(name))
        out->setPointer(NVALUE_VARIABLE, v);
}

void VoScript::parseGameConfig(const char* key, NValue* out)
{
    const char* text = nullptr;
    float number = 0;
    // A key that is missing or has empty text leaves the slot none.
    if (!gameConfigLookup || !gameConfigLookup(key, &text, &number) || !text || !text[0])
        return;
    // The text decides the type; the number itself comes from the lookup.
    if (isNumberToken(text))
        out->setNumber(number);
    else
        out->setString(theEngine->intern(text));  // interned: lives as long as every script
}

// The binding recorded below keeps the address of out, so the slot must stay where it is for as
// long as the binding is listed.
void VoScript::parseProfileVariable(const char* name, NValue* out)
{
    if (!content)
        return;
    VoScriptVariable* indexVariable = rootScript()->findVariable("##profile_index");
    const NValue* indexValue = indexVariable ? indexVariable->value : nullptr;
    const int profile = indexValue && indexValue->isNumber() ? roundToInt(indexValue->number) : 0;
    const char* interned = theEngine->intern(name);
    // Every slot is recorded, so selecting another profile re-points it.
    content->profileBindings.append(VoProfileBinding{interned, out});
    // An index that is not a number counts as 0 and ends here too. The slot is none for now, but
    // its binding is already recorded.
    if (profile < 1 || profile >= VoContent::kProfileTables)
        return;
    if (VoScriptVariable* v = content->profileTables[profile].findVariable(interned))
        out->setPointer(NVALUE_VARIABLE, v);
}

// ---- run time ----

NValue* VoScript::resolve(NValue* v, bool forWrite)
{
    if (!v)
        return nullptr;
    switch (v->kind) {
    case NVALUE_VARIABLE: {
        VoScriptVariable* var = v->as<VoScriptVariable>();
        return var ? var->value : nullptr;
    }
    case NVALUE_INDEXING:
        return v->pointer ? resolveIndexing(v->as<NValueIndexing>(), forWrite) : nullptr;
    case NVALUE_PROPERTY:
        return v->pointer ? resolveProperty(v->as<NValueProperty>(), forWrite) : nullptr;
    case NVALUE_SCENE_OBJECT:
        return v->pointer ? resolveSceneObject(v->as<NValueSceneObject>(), forWrite) : nullptr;
    case NVALUE_OBJECT: {
        VoScriptObject* o = v->as<VoScriptObject>();
        if (!o)
            return nullptr;
        // A read follows selfValue, while a write gets the cell ownValue. If that cell is still
        // none it is first made to refer to the object, so the caller never receives an empty one.
        if (!forWrite)
            return o->selfValue;
        if (o->ownValue.isNone())
            o->ownValue.setPointer(NVALUE_OBJECT, o);
        return &o->ownValue;
    }
    default:
        return forWrite ? nullptr : v;  // a literal cannot be written
    }
}

NValue* VoScript::resolveIndexing(NValueIndexing* ix, bool forWrite)
{
    // Indexes are read even when the indexed element is to be written. Two of them combine as tens
    // and units: [2,7] gives 2 * 10 + 7 = 27, the element a name ending in "_27" is mirrored to.
    // The sum is a long long because ten times a large int would overflow.
    long long element = indexNumber(resolve(&ix->first, false));
    if (ix->second)
        element = element * 10 + indexNumber(resolve(ix->second, false));
    // Has to precede the cast to int, which is then sure to fit.
    if (element < 0 || element >= kArrayIndexLimit)
        return nullptr;
    const int at = static_cast<int>(element);

    // For a write the base is resolved for writing too: a literal base
    // stays untouched, and a missing property (of a script object, say) is
    // created first.
    NValue* base = resolve(&ix->base, forWrite);
    if (!base)
        return nullptr;
    if (!forWrite) {
        // Reading creates nothing: a base that is no array, or an index past its end, gives null.
        if (base->kind != NVALUE_ARRAY || !base->pointer)
            return nullptr;
        NValueArray* array = base->as<NValueArray>();
        return at < array->count ? (*array)[at] : nullptr;
    }
    if (base->kind != NVALUE_ARRAY || !base->pointer) {
        // An element's (or another record's) own value stays what it is.
        if (isRecordIdentity(base))
            return nullptr;
        // The write turns the base into an array, and a number or string it held before is lost.
        base->setPointer(NVALUE_ARRAY, arrays().produce());
    }
    NValueArray* array = base->as<NValueArray>();
    // An existing cell is reused, so a variable mirrored into this element sees the write.
    // Elements below the count can still be null, hence the second test.
    if (at < array->count && (*array)[at])
        return (*array)[at];
    NValue* cell = newValue();
    array->setAt(at, cell);
    return cell;
}

namespace {
// Serves as the fallback behind the built-in members. Callers pass forWrite as create, so a read
// does not ask for a new property.
NValue* namedProperty(NPropertiesArray& properties, const char* name, bool create)
{
    NNamedValue* p = properties.find(name, create);
    return p ? &p->value : nullptr;
}
}  // namespace

NValue* VoScript::resolveProperty(NValueProperty* p, bool forWrite)
{
    // Resolved for reading even when the property is written, since the object itself is not
    // changed. With forWrite passed on, resolveSceneObject would refuse "cellar::@open" and no
    // property of that task could be set.
    NValue* object = resolve(&p->object, false);
    if (!object || !object->pointer || !p->name)
        return nullptr;
    switch (object->kind) {
    case NVALUE_ELEMENT: {
        NSceneElement* e = object->as<NSceneElement>();
        // Set on reads too, and before the lookup, so it holds even when the property is not
        // found.
        e->saveFlag = 1;
        if (NValue* r = e->namedPropertyAt(p->elementRow))
            return r;
        return namedProperty(e->properties, p->name, forWrite);
    }
    case NVALUE_SCENE: {
        VoScene* s = object->as<VoScene>();
        // Scenes and items are asked by name, as the rows found at link time cover only elements
        // and script records. The built-in property wins over a named one of the same name.
        if (NValue* r = s->getProperty(p->name))
            return r;
        return namedProperty(s->properties, p->name, forWrite);
    }
    case NVALUE_ITEM: {
        VoInventoryItem* item = object->as<VoInventoryItem>();
        if (NValue* r = item->getProperty(p->name))
            return r;
        return namedProperty(item->properties, p->name, forWrite);
    }
    case NVALUE_FUNCTION: {
        VoScriptFunction* f = object->as<VoScriptFunction>();
        // A member word that functions do not answer falls through: "is_enabled" has row 4,
        // memberAt gives null, and the word becomes a named property of the function.
        if (NValue* r = f->memberAt(p->recordRow))
            return r;
        return namedProperty(f->properties, p->name, forWrite);
    }
    case NVALUE_TASK: {
        VoScriptTask* t = object->as<VoScriptTask>();
        if (NValue* r = t->memberAt(p->recordRow))
            return r;
        return namedProperty(t->properties, p->name, forWrite);
    }
    case NVALUE_SIGNAL: {
        VoScriptSignal* s = object->as<VoScriptSignal>();
        if (NValue* r = s->memberAt(p->recordRow))
            return r;
        return namedProperty(s->properties, p->name, forWrite);
    }
    case NVALUE_OBJECT: {
        // Objects have no member rows; forWrite goes straight to their own property lookup.
        NNamedValue* r = object->as<VoScriptObject>()->findProperty(p->name, forWrite);
        return r ? &r->value : nullptr;
    }
    // An array, for example, passes the pointer test above but has no properties.
    default:
        return nullptr;
    }
}

NValue* VoScript::resolveSceneObject(NValueSceneObject* so, bool forWrite)
{
    // Both parts are followed at each call, so a change to the variable that holds the scene, or
    // to the local that holds the name, takes effect at the next resolve.
    NValue* sceneValue = resolve(&so->scene, false);
    NValue* nameValue = resolve(&so->name, false);
    if (!sceneValue || sceneValue->kind != NVALUE_SCENE || !sceneValue->pointer)
        return nullptr;
    // The name must be text: a local that holds a number gives null, not a lookup of its digits.
    if (!nameValue || nameValue->kind != NVALUE_STRING || !nameValue->string)
        return nullptr;
    VoScene* s = sceneValue->as<VoScene>();
    const char* name = nameValue->string;
    // The records' own values (an element's, a group's, a task's ...) are
    // their identity: they are read through here, never overwritten.
    const bool variable = so->objectKind == NVALUE_VARIABLE;
    if (forWrite && !variable)
        return nullptr;
    switch (so->objectKind) {
    case NVALUE_ELEMENT: {
        // Names from literals are interned; one from a local may not be.
        NSceneElement* e = s->findElementInterned(name);
        if (!e)
            e = s->findElement(name);
        if (!e)
            return nullptr;
        // Reaching an element through a scene reference sets the flag just as resolveProperty
        // does.
        e->saveFlag = 1;
        return &e->selfValue;
    }
    case NVALUE_GROUP: {
        NSceneGroup* g = s->findGroupInterned(name);
        if (!g)
            g = s->findGroup(name);
        return g ? &g->selfValue : nullptr;
    }
    // Functions, tasks and signals are used straight from the find call, so this relies on a
    // record coming back for any name; element and group lookups may fail and are tested.
    case NVALUE_FUNCTION:
        return s->script ? &s->script->findFunction(name)->selfValue : nullptr;
    case NVALUE_TASK:
        return s->script ? &s->script->findTask(name)->selfValue : nullptr;
    case NVALUE_SIGNAL:
        return s->script ? &s->script->findSignal(name)->selfValue : nullptr;
    case NVALUE_VARIABLE: {
        VoScriptVariable* v = s->script ? s->script->findVariable(name) : nullptr;
        // The variable's storage, valid for reading and writing alike, which is why this kind
        // alone passes the forWrite test above.
        return v ? v->value : nullptr;
    }
    default:
        return nullptr;
    }
}
