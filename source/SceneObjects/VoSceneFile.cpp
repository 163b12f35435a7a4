// The scene-file reader: one-letter records, one per line, that create the
// scene's elements, pictures, tracks, hotspots and groups from its pools.
// Includes ("L") are read into the same scene with a reader state of their
// own, guarded against cycles and runaway depth.

#include "VoScene.h"

#include "KResourceStore.h"
#include "KSystem.h"
#include "KVector2.h"
#include "NFileBuffer.h"
#include "NSceneElement.h"
#include "NSceneElementProperty.h"
#include "NTextParse.h"
#include "NTokenReader.h"
#include "VoAnimatedImage.h"
#include "VoEngine.h"
#include "VoSceneImage.h"
#include "VoScript.h"
#include "VoShader.h"
#include "VoResourceManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Longest value kept from a line; the copies and message buffers below are sized from it, so
// raising it also raises the stack used by each nested include.
constexpr int kValueMax = 255;
constexpr int kMaxHotspots = 100;
constexpr int kMaxPoints = 100;
// Tracks of a scene file run to a few hundred keys; a count beyond this is
// broken data, not an animation.
constexpr int kMaxTrackKeys = 10000;
constexpr int kMaxIncludeDepth = 16;
// One 255th: a colour key of 255 becomes about 1.0, so files can give colours as 0..255 while the
// element's fields hold 0..1.
constexpr float kColourScale = 0.003921569f;
// Every record code the reader carries out.
constexpr const char kRecordCodes[] = "OCcLKPImWHUVpTFtGqQuvXYZRSABErgbfsdwh";

bool endsWith(const char* s, const char* tail)
{
    if (!s)
        return false;
    const size_t n = std::strlen(s);
    const size_t m = std::strlen(tail);
    return n >= m && std::strcmp(s + n - m, tail) == 0;
}

// The reader state of one file.
struct ReaderState {
    NSceneElement* element = nullptr;
    // Set by an "I" record that made a still picture; while it is null, the "f", "s", "d", "w" and
    // "h" records do nothing.
    VoSceneImage* picture = nullptr;
    NSceneGroup* group = nullptr;
    // The field named by the last selector, waiting for its first "K" record; cleared as soon as
    // that key has set it.
    NValue* target = nullptr;
    float multiplier = 1;
    // Null when the last selector declared fewer than two keys, since one value needs no
    // animation.
    NSceneElementProperty* track = nullptr;
    int trackDeclared = 0;
    int hotspotIndex = 0;
    NSceneElementHotspot* hotspot = nullptr;
    int pointIndex = 0;
};

// Includes one top-level read may make: a file that includes another
// twice at each level would otherwise read 2^depth files.
constexpr int kMaxIncludes = 256;

// The files being read now, outermost first (cycle guard), by their folded
// path; and the includes made so far by the whole read.
struct IncludeChain {
    // Interned pointers, compared by address in has(), so an entry that did not come from the
    // engine's intern() would never match.
    const char* names[kMaxIncludeDepth + 1];
    int depth = 0;
    int includes = 0;
    // Each fault is reported once per top-level read.
    bool tooManyReported = false;
    bool tooDeepReported = false;
    bool cycleReported = false;
    bool has(const char* interned) const
    {
        for (int i = 0; i < depth; i++)
            if (names[i] == interned)
                return true;
        return false;
    }
};
// Points at the chain on the stack of the outermost readSceneFile() call of this thread, and is
// null while no scene file is being read.
thread_local IncludeChain* activeChain = nullptr;

// Joins an include path to the folder: each leading "../" drops the
// folder's last component. At most 259 characters.
std::string joinRelativePath(const char* folder, const char* path)
{
    // Example: folder "data/scenes/a" with path "../b/c.scene" loses "a" and gives
    // "data/scenes/b/c.scene".
    std::string base = folder ? folder : "";
    while (std::strncmp(path, "../", 3) == 0) {
        const size_t slash = base.rfind('/');
        base = slash == std::string::npos ? std::string() : base.substr(0, slash);
        path += 3;
    }
    std::string joined = base.empty() ? std::string(path) : base + "/" + path;
    if (joined.size() > 259)
        joined.resize(259);
    return joined;
}

// The path as a cycle key: "." and empty components dropped, "a/.."
// folded away and letters lower-cased, so one file has one key however
// an include spells it.
std::string foldedPath(const char* path)
{
    // Example: "data/scenes/./A/../B.scene" drops ".", adds "a", removes it again at ".." and ends
    // as "data/scenes/b.scene".
    std::string out;
    const char* p = path;
    while (*p) {
        const char* end = std::strchr(p, '/');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n == 2 && p[0] == '.' && p[1] == '.') {
            const size_t slash = out.rfind('/');
            out.resize(slash == std::string::npos ? 0 : slash);
        } else if (n > 0 && !(n == 1 && p[0] == '.')) {
            if (!out.empty())
                out += '/';
            for (size_t i = 0; i < n; i++)
                out += static_cast<char>(p[i] >= 'A' && p[i] <= 'Z' ? p[i] - 'A' + 'a' : p[i]);
        }
        p += n;
        if (*p == '/')
            p++;
    }
    return out;
}

// Tokens missing from the value leave their places in out untouched, so callers fill the array
// with defaults first.
void readTokens(const char* value, int count, float* out)
{
    NTokenReader r;
    r.setSource(value);
    for (int i = 0; i < count && r.next(); i++)
        out[i] = parseFloat(r.token);
}

void readIntTokens(const char* value, int count, int* out)
{
    NTokenReader r;
    r.setSource(value);
    for (int i = 0; i < count && r.next(); i++)
        out[i] = parseInt(r.token);
}

int16_t clampShort(int v)
{
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

int clampCount(int v, int most)
{
    return v < 0 ? 0 : v > most ? most : v;
}

int8_t clampByte(int v)
{
    return static_cast<int8_t>(v < -128 ? -128 : v > 127 ? 127 : v);
}
}  // namespace

// Entry point for a whole read. A call made while another read is running on the same thread joins
// that read's chain instead of starting one, so the cycle guard, the depth limit and the include
// limit span both.
void VoScene::readSceneFile(const char* folderName, const char* fileBaseName)
{
    if (!fileBaseName || !theEngine)
        return;
    IncludeChain chain;
    IncludeChain* outer = activeChain;
    if (!outer)
        activeChain = &chain;
    readSceneFileAt(folderName, fileBaseName, activeChain->depth);
    // Puts back null after an outermost read, so the pointer does not outlive the local chain; a
    // nested call puts back the chain it joined.
    activeChain = outer;
}

void VoScene::readSceneFileAt(const char* folderName, const char* fileBaseName, int depth)
{
    // Every include counts, found or not, so a file of a thousand "L" lines
    // costs a bounded read.
    IncludeChain& chain = *activeChain;
    // The outermost file has depth 0 and is not counted. Includes 1 to 256 pass, and the 257th and
    // later ones return here before any file is opened.
    if (depth > 0 && ++chain.includes > kMaxIncludes) {
        if (!chain.tooManyReported)
            theEngine->log("Scene file includes more than %d files; \"%s\" and the rest are skipped", kMaxIncludes,
                           fileBaseName);
        chain.tooManyReported = true;
        return;
    }
    std::string folderText = folderName ? folderName : "";
    std::string nameText = fileBaseName;
    // A name with a slash is a path relative to the including file's folder. It is split again
    // into folder and bare name, because the extension is added below: "../b/c.scene" read from
    // "data/scenes/a" gives folder "data/scenes/b" and name "c".
    if (nameText.find('/') != std::string::npos) {
        const std::string joined = joinRelativePath(folderName, fileBaseName);
        const size_t slash = joined.rfind('/');
        folderText = joined.substr(0, slash);
        nameText = joined.substr(slash + 1);
        const size_t dot = nameText.rfind('.');
        if (dot != std::string::npos)
            nameText.resize(dot);
    }
    // This folder goes with every record of the file, so pictures, videos and further includes are
    // looked up relative to the file that names them.
    const char* fileFolder = theEngine->intern(folderText.c_str());

    char path[600];
    std::snprintf(path, sizeof path, "%s/%s.scene", folderText.c_str(), nameText.c_str());
    NFileBuffer file;
    if (!file.read(path)) {
        // The shared template folder is the second choice. fileFolder stays the folder first asked
        // for, so a template's pictures given without a slash come from the folder of the scene
        // using it. If neither file can be read, the call ends silently.
        std::snprintf(path, sizeof path, "data/templates/%s.scene", nameText.c_str());
        if (!file.read(path))
            return;
    }
    // The key is made from the path that was really opened, after the fallback, so a template
    // reached from different folders still counts as one file.
    const char* key = theEngine->intern(foldedPath(path).c_str());
    // Looks at files still being read, not at those already finished: the same file may be
    // included twice in a row, but not from within itself.
    if (chain.has(key)) {
        if (!chain.cycleReported)
            theEngine->log("Scene file \"%s\" includes itself; the include is skipped", path);
        chain.cycleReported = true;
        return;
    }
    if (depth >= kMaxIncludeDepth) {
        if (!chain.tooDeepReported)
            theEngine->log("Scene file \"%s\" is included too deeply; the include is skipped", path);
        chain.tooDeepReported = true;
        return;
    }
    // Pushed after the last early return, so each push is matched by the single decrement after
    // the loop. A new return between the two would leave the key behind and make later includes of
    // this file look like cycles. The depth check above keeps the index inside names.
    chain.names[chain.depth++] = key;

    // Starting empty means an include cannot alter the including file's current element, and that
    // file carries on with its own element afterwards.
    ReaderState st;
    int lines = 0, records = 0;
    char value[kValueMax + 1];
    const char* p = file.data;
    const char* endOfFile = file.data + file.size;
    while (p < endOfFile) {
        while (p < endOfFile && (*p == '\r' || *p == '\n'))
            p++;
        while (p < endOfFile && *p == ' ')
            p++;
        if (p >= endOfFile)
            break;
        const char code = *p++;
        // Reached by a line holding nothing but blanks; the line end was taken as the code and
        // must not count as a line.
        if (code == '\r' || code == '\n')
            continue;
        lines++;
        while (p < endOfFile && *p == ' ')
            p++;
        int n = 0;
        const char* lineStart = p;
        while (p < endOfFile && *p != '\r' && *p != '\n') {
            // Characters past the 255th are dropped, but p still moves to the line end, so the
            // rest of a long line is not read as a new record.
            if (n < kValueMax)
                value[n++] = *p;
            p++;
        }
        value[n] = 0;
        // A NUL byte inside a line ends its value (the value is C text).
        if (p == lineStart)
            continue;  // a code without value is ignored
        // The last line counts even without a line end after it.
        if (code && std::strchr(kRecordCodes, code))
            records++;
        carryOutRecord(code, value, fileFolder, &st, depth);
    }
    chain.depth--;
    // An empty file is an empty scene by intent; lines with no record in
    // them are a broken file.
    if (chain.depth == 0 && lines > 0 && records == 0)
        theEngine->log("Scene file \"%s\" holds no record; the scene is empty", path);
}

// Carries out one record in stages: those that need no current element, those that change the
// element, the selectors that choose a field for the following keys, and last those that change
// the element's picture. Each handled code returns, and an unknown one falls through without
// effect.
void VoScene::carryOutRecord(char code, const char* value, const char* fileFolder, ReaderStateRef stateRef,
                             int depth)
{
    // ReaderState is local to this file, so the method takes an opaque reference; whatever is
    // passed must really be a ReaderState.
    ReaderState& st = *static_cast<ReaderState*>(stateRef);
    NSceneElement* e = st.element;
    switch (code) {
    case 'O': {
        e = addElement(value);
        // The group outlives the element because a "C" group may collect members across several
        // "O" records. Everything else is cleared, so keys, hotspot points or picture settings
        // cannot land on the previous element.
        NSceneGroup* group = st.group;
        st = ReaderState();
        st.element = e;
        st.group = group;
        if (script && e->name) {
            char variable[kValueMax + 8];
            std::snprintf(variable, sizeof variable, "$%s", e->name);
            // Points the script variable named "$" plus the element's name at the new element, and
            // clears its saved mark.
            if (VoScriptVariable* v = script->findVariable(variable)) {
                v->saved = 0;
                if (v->value)
                    v->value->setPointer(NVALUE_ELEMENT, e);
            }
        }
        const int nn = arrayMirrorIndex(e->name, nullptr);
        if (nn >= 0)
            e->index.setNumber(float(nn));
        attachExtras(e, fileFolder);
        return;
    }
    case 'C': {
        // "name" or "name:a:b"; text after a single colon is not part of
        // the name.
        char groupName[kValueMax + 1];
        // Example: "door:10:40" gives group "door" with animation bounds 10 and 40, while
        // "door:10" gives "door" and leaves the bounds as they are.
        std::snprintf(groupName, sizeof groupName, "%s", value);
        char* colon = std::strchr(groupName, ':');
        int a = 0, b = 0;
        bool bounds = false;
        if (colon) {
            *colon = 0;
            const char* second = std::strchr(colon + 1, ':');
            if (second) {
                a = parseInt(colon + 1);
                b = parseInt(second + 1);
                bounds = true;
            }
        }
        NSceneGroup* g = addGroup(groupName);
        if (bounds) {
            g->animationStart = a;
            g->animationEnd = b;
        }
        st.group = g;
        return;
    }
    case 'c':
        // Members are looked up by name at this moment, so an element has to be created before the
        // "c" record that lists it; a name that is not found is skipped.
        if (st.group)
            if (NSceneElement* m = findElement(value))
                st.group->members.append(m);
        return;
    case 'L':
        readSceneFileAt(fileFolder, value, depth + 1);
        return;
    // Handled before the element check below, because a key acts on the target and track left by
    // the last selector.
    case 'K':
        carryOutKey(value, &st);
        return;
    default:
        break;
    }
    // Everything from here on changes the current element, so such records before the first "O"
    // are ignored.
    if (!e)
        return;
    switch (code) {
    case 'P':
        e->parentName = theEngine->intern(value);
        return;
    case 'I':
        // The element's own spec decides here, not the record's value. An animation leaves
        // st.picture null, so the picture records that follow have no effect on it.
        if (e->spec && std::strlen(e->spec) >= 6 && endsWith(e->spec, ".anim")) {
            VoAnimatedImage* anim = animatedImagePool.produce();
            anim->readAnimFile(fileFolder, e->spec);
            e->content = anim;
        } else {
            char picturePath[600];
            // A value with a slash is taken as a complete path; a bare name is looked up in the
            // scene file's folder.
            if (std::strchr(value, '/'))
                std::snprintf(picturePath, sizeof picturePath, "%s", value);
            else
                std::snprintf(picturePath, sizeof picturePath, "%s/%s", fileFolder, value);
            VoSceneImage* image = imagePool.produce();
            image->setImage(picturePath);
            e->content = image;
            st.picture = image;
        }
        return;
    case 'm':
        // The blend mode belongs to the content, so "m" has an effect only after the "I" record
        // that makes it.
        if (e->content)
            e->content->blendMode = static_cast<uint8_t>(parseInt(value));
        return;
    case 'W':
        e->baseWidth = parseFloat(value);
        return;
    case 'H':
        e->baseHeight = parseFloat(value);
        return;
    case 'U':
        e->world.cx = parseFloat(value);
        return;
    case 'V':
        e->world.cy = parseFloat(value);
        return;
    case 'p': {
        // Integer tokens go through the integer reader, which saturates: a
        // float cast of a huge token would be undefined.
        float t[4] = {0, 0, 0, 0};
        // Both readers walk the same tokens from the start, so the positions agree: "0.5 1 0 2"
        // gives amount 0.5, x on, y off and smoothing 2.
        int flags[3] = {0, 0, 0};
        readTokens(value, 4, t);
        readIntTokens(value, 3, flags);
        e->parallaxAmount = t[0];
        e->parallaxXOn = flags[1];
        e->parallaxYOn = flags[2];
        e->parallaxSmoothing = t[3];
        return;
    }
    case 'T': {
        // Tokens in order are columns, their frequency and amplitude, rows, their frequency and
        // amplitude, colour mode and shade colour. A short record keeps the defaults here, such as
        // colour mode 1.
        float t[8] = {0, 0, 0, 0, 0, 0, 1, 0};
        int counts[8] = {0, 0, 0, 0, 0, 0, 1, 0};
        readTokens(value, 8, t);
        readIntTokens(value, 8, counts);
        int columns = counts[0];
        int rows = counts[3];
        if (columns > 10 || rows > 10) {
            char message[kValueMax + 96];
            std::snprintf(message, sizeof message,
                          "Cloth element \"%s\" has more than ten parts vertically or horizontally!", e->name);
            if (script)
                script->reportError(message, nullptr, 0);
        }
        // Negative counts are broken data; the cloth mesh trusts 0..10.
        e->clothColumns = clampCount(columns, 10);
        e->clothColumnFrequency = t[1];
        e->clothColumnAmplitude = t[2];
        e->clothRows = clampCount(rows, 10);
        e->clothRowFrequency = t[4];
        e->clothRowAmplitude = t[5];
        e->clothColourMode = static_cast<uint8_t>(counts[6]);
        e->clothShadeColour = counts[7];
        return;
    }
    case 'F': {
        for (int i = 0; i < 9 && value[i]; i++)
            e->transformFlags[i] = value[i] == '1';
        // The third flag stays off whatever the file says; a value shorter than nine characters
        // leaves the remaining flags unchanged.
        e->transformFlags[2] = 0;
        return;
    }
    case 't':
        e->textKey.setString(theEngine->intern(value));
        return;
    case 'G': {
        // Missing colour tokens stay at 255, which the division below turns into 1.0, so a short
        // record gives white text.
        int ints[10] = {0, 0, 255, 255, 255, 0, 0, 0, 0, 0};
        float floats[10] = {0, 0, 255, 255, 255, 0, 0, 0, 0, 0};
        readIntTokens(value, 10, ints);
        readTokens(value, 10, floats);
        e->fontIndex = ints[0];
        e->centred = ints[1] != 0;
        e->textColourR.setNumber(floats[2] / 255.0f);
        e->textColourG.setNumber(floats[3] / 255.0f);
        e->textColourB.setNumber(floats[4] / 255.0f);
        e->fitToQuad = ints[5] != 0;
        e->quadOptionA = ints[6] != 0;
        e->spacing = floats[7];
        e->quadOptionB = ints[8] != 0;
        e->outlineThickness = ints[9];
        return;
    }
    case 'q': {
        int n = parseInt(value);
        n = n < 0 ? 0 : n > kMaxHotspots ? kMaxHotspots : n;
        // The whole block is taken at once, so "q" has to come before its "Q" records, and a
        // second "q" starts the filling again from the first hotspot.
        e->hotspots = n ? hotspotPool.produce(n) : nullptr;
        e->hotspotCount = n;
        st.hotspotIndex = 0;
        st.hotspot = nullptr;
        return;
    }
    case 'Q': {
        // Hotspots beyond the number declared by "q" are ignored, which keeps the index inside the
        // block taken from the pool.
        if (st.hotspotIndex >= e->hotspotCount)
            return;
        NSceneElementHotspot* h = &e->hotspots[st.hotspotIndex++];
        int k = parseInt(value);
        if (k < 0 || k > kMaxPoints)
            theEngine->log("Scene element \"%s\": hotspot of %d points cut to 0..%d", e->name, k, kMaxPoints);
        k = k < 0 ? 0 : k > kMaxPoints ? kMaxPoints : k;
        h->pointCount = k;
        h->points = pointPool.produce(k + 1);
        st.hotspot = h;
        st.pointIndex = 0;
        return;
    }
    case 'u':
        // "u" writes x without moving on; the "v" after it writes y and advances, so the points
        // must come as u, v pairs in that order.
        if (st.hotspot && st.pointIndex < st.hotspot->pointCount)
            st.hotspot->points[st.pointIndex].x = parseFloat(value);
        return;
    case 'v':
        if (st.hotspot && st.pointIndex < st.hotspot->pointCount) {
            // The sign is turned: "v 10" is stored as -10.
            st.hotspot->points[st.pointIndex].y = -parseFloat(value);
            st.pointIndex++;
        }
        return;
    default:
        break;
    }

    // Selectors.
    struct Selector {
        char code;
        NValue NSceneElementFields::*value;
        float multiplier;
    };
    // Maps each code to the element field it selects and the factor for its keys; a further
    // animated field needs a row here and its code in kRecordCodes.
    static const Selector kSelectors[] = {
        {'X', &NSceneElementFields::x, 1},           {'Y', &NSceneElementFields::y, 1},
        {'Z', &NSceneElementFields::z, 1},           {'R', &NSceneElementFields::sx, 1},
        {'S', &NSceneElementFields::sy, 1},          {'A', &NSceneElementFields::angle, 1},
        {'B', &NSceneElementFields::baseAlpha, 1},   {'E', &NSceneElementFields::emission, 1},
        {'r', &NSceneElementFields::red, kColourScale}, {'g', &NSceneElementFields::green, kColourScale},
        {'b', &NSceneElementFields::blue, kColourScale},
    };
    for (const Selector& s : kSelectors) {
        if (s.code != code)
            continue;
        // The selector's value is the number of keys, not the field's value, which arrives with
        // the "K" records. "X 1" then "K 100" simply sets x to 100; "X 2" then "K 0 100" and "K 30
        // 200" sets x to 100 and also fills a track with two keys.
        st.target = &(e->*s.value);
        st.multiplier = s.multiplier;
        st.track = nullptr;
        st.trackDeclared = 0;
        int n = parseInt(value);
        if (n > kMaxTrackKeys) {
            theEngine->log("Scene element \"%s\": track of %d keys cut to %d", e->name, n, kMaxTrackKeys);
            n = kMaxTrackKeys;
        }
        // With fewer than two keys, zero and negative counts included, no track is made and the
        // first key alone sets the field.
        if (n >= 2) {
            NSceneElementProperty* t = trackPool.produce();
            t->init(this, e, n, st.target);
            tracks.append(t);
            st.track = t;
            st.trackDeclared = n;
        }
        return;
    }

    // Picture records.
    VoSceneImage* pic = st.picture;
    if (!pic)
        return;
    switch (code) {
    case 'f':
        pic->framesPerSecond = parseFloat(value);
        return;
    case 's':
        pic->startFrame = clampByte(parseInt(value));
        return;
    case 'd':
        // Kept in hundredths: 1.5 is stored as 150, and anything above 327.67 stops at the 16-bit
        // limit of 32767.
        pic->startDelay = clampShort(roundToInt(parseFloat(value) * 100.0f));
        return;
    case 'w':
    case 'h': {
        const float v = parseFloat(value);
        // The value is the share of the picture one cell takes, so 0.25 gives round(1 / 0.25) = 4
        // cells. Zero or less means a single cell, and the cap of 127 keeps the count within
        // int8_t.
        int cells = v > 0 ? roundToInt(1.0f / v) : 1;
        cells = cells > 127 ? 127 : cells;
        if (code == 'w')
            pic->columns = static_cast<int8_t>(cells);
        else
            pic->rows = static_cast<int8_t>(cells);
        return;
    }
    default:
        return;
    }
}

// Reads "time value", or a value alone at time 0: "12 0.5" is 0.5 at time 12. The factor of the
// last selector is applied before the value is stored anywhere.
void VoScene::carryOutKey(const char* value, ReaderStateRef stateRef)
{
    ReaderState& st = *static_cast<ReaderState*>(stateRef);
    int time = 0;
    const char* number = value;
    if (const char* blank = std::strchr(value, ' ')) {
        time = parseInt(value);
        number = blank + 1;
    }
    const float v = parseFloat(number) * st.multiplier;
    // The element's cycle grows to its latest key time, whichever of its tracks that key belongs
    // to.
    if (st.element && time > st.element->cycleLength)
        st.element->cycleLength = time;
    // The first key after a selector also becomes the field's starting value; clearing the target
    // keeps later keys from overwriting it.
    if (st.target) {
        st.target->setNumber(v);
        st.target = nullptr;
    }
    // Keys beyond the declared number, or beyond the cut made to an overlong track, are dropped.
    if (st.track && st.track->count < st.trackDeclared)
        st.track->addKey(time, v);
}

void VoScene::attachExtras(NSceneElement* e, const char* fileFolder)
{
    // Skeletons join with their own kind; their elements stay empty slots
    // until then.
    const char* spec = e->spec;
    if (!spec)
        return;
    // Picks the extra by the ending of the spec. The comparison is case-sensitive, and the length
    // tests refuse a bare extension such as ".ogv".
    const size_t n = std::strlen(spec);
    if (n > 4 && endsWith(spec, ".ogv"))
        attachVideo(e, fileFolder);
    if (n > 7 && endsWith(spec, ".spine"))
        e->createSkeleton();
    if (n >= 9 && endsWith(spec, ".shader"))
        attachShader(e);
}

void VoScene::attachVideo(NSceneElement* e, const char* fileFolder)
{
    // Beside the scene file first, then the shared movies folder.
    char path[512];
    std::snprintf(path, sizeof path, "%s/%s", fileFolder ? fileFolder : "", e->spec);
    KResourceInfo info;
    // A stamp of 0 is treated like a missing file. The shared folder's path is not checked here
    // but goes straight to getVideo().
    if (!KResourceStore::queryFile(KSystem::resolveDataPath(path).c_str(), &info) || info.stamp == 0)
        std::snprintf(path, sizeof path, "data/movies/%s", e->spec);
    if (theEngine && theEngine->resources)
        e->video = theEngine->resources->getVideo(path);
    e->active.setNumber(1);
}

void VoScene::attachShader(NSceneElement* e)
{
    // The file is named after the element, not after the text behind ":":
    // "glow:fx.shader" reads glow.shader.
    const std::string path = std::string("data/shaders/") + (e->name ? e->name : "") + ".shader";
    VoShader* s = new VoShader();
    // The new shader is loaded before the old one is deleted, so a failed load leaves the element
    // with the shader it had. On success the element's pointer holds the new object, which the
    // next replacement deletes.
    if (!s->load(path.c_str(), e)) {
        delete s;
        return;
    }
    delete e->shader;
    e->shader = s;
}
