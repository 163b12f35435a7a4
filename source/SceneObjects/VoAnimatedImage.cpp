// Frame animations: the ".anim" reader (named animations, durations, loops,
// frame lines with repeats and "xx" number ranges), frame choice by time,
// texture locking with the plain-file fallback, and drawing.

#include "VoAnimatedImage.h"

#include "KGraphic.h"
#include "NFileBuffer.h"
#include "NLineReader.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "NTokenReader.h"
#include "VoEngine.h"
#include "VoResource.h"
#include "VoResourceManager.h"
#include "VoSceneImage.h"
#include "VoTexture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

VoAnimatedImage::~VoAnimatedImage()
{
    // Only the animation records are freed. Textures in their frame lists are not released here,
    // so whatever lock acquired is given back by unlock alone.
    animations.deleteAll();
    current = nullptr;
}

// The new record becomes current, which is how the parser directs the Duration, Loops and frame
// lines that follow to it. Names are not checked for duplicates: selectAnimationByName finds the
// first.
VoAnimatedImage::Animation* VoAnimatedImage::addAnimation(const char* name)
{
    Animation* a = new Animation();
    // Names longer than the record keeps are cut, never overrun.
    std::snprintf(a->name, sizeof a->name, "%s", name ? name : "");
    animations.append(a);
    current = a;
    return a;
}

// One lookup serves all repeats, since the same pointer is appended each time. A texture that
// cannot be had adds no slot, and the remaining frames then share the whole duration.
void VoAnimatedImage::addFrame(const char* textureName, int times)
{
    if (!current || !theEngine)
        return;
    VoTexture* t = theEngine->getTexture(textureName, true);
    if (!t)
        return;
    for (int i = 0; i < times; i++)
        current->frames.append(t);
}

// The key is a texture path below folder and the value says how often it is used: none gives one
// frame, "x3" holds it for three slots, "1:4" walks a numbered range, and other text counts as one
// frame.
void VoAnimatedImage::addFrames(const char* key, const char* value, const char* path)
{
    std::string frame = std::string(folder ? folder : "") + "/" + key;
    for (char& c : frame)
        if (c == '\\')
            c = '/';
    if (!value) {
        addFrame(frame.c_str(), 1);
        return;
    }
    if (value[0] == 'x') {
        int n = parseInt(value + 1);
        if (n > kMaxFramesPerLine)
            n = kMaxFramesPerLine;
        if (n >= 1)
            addFrame(frame.c_str(), n);
        return;
    }
    const bool hasNumber = (value[0] >= '0' && value[0] <= '9');
    const int a = hasNumber ? parseInt(value) : -1;
    if (a < 0) {
        addFrame(frame.c_str(), 1);
        return;
    }
    // Without a colon the range is a single number: "5" gives a = b = 5 and one frame. A range
    // that runs downwards adds nothing.
    const char* colon = std::strrchr(value, ':');
    const int b = colon ? parseInt(colon + 1) : a;
    const size_t xx = frame.find("xx");
    if (xx == std::string::npos) {
        if (theEngine)
            theEngine->log("ERROR FOR AIMATION DEFINITION IN %s: Texture name must have defined xx substring.", path);
        return;
    }
    const std::string head = frame.substr(0, xx);
    const std::string tail = frame.substr(xx + 2);
    int added = 0;
    // With "walk_xx.png" and "1:3" this asks for walk_01.png, walk_02.png and walk_03.png; numbers
    // from 100 up simply take more digits. The cap counts lookups, so names without a texture use
    // it up too.
    for (int i = a; i <= b && added < kMaxFramesPerLine; i++, added++) {
        char name[1200];
        std::snprintf(name, sizeof name, "%s%02d%s", head.c_str(), i, tail.c_str());
        addFrame(name, 1);
    }
}

void VoAnimatedImage::readAnimFile(const char* folderName, const char* fileName)
{
    // Cleared before any check, so a failed read leaves no frames of the previous file on show.
    animations.deleteAll();
    current = nullptr;
    if (!theEngine || !fileName)
        return;
    // addFrames joins each key to this member, so it must be set before the first line is parsed.
    folder = folderName ? theEngine->intern(folderName) : nullptr;
    char path[1200];
    std::snprintf(path, sizeof path, "%s/%s", folder ? folder : "", fileName);
    animFileName = theEngine->intern(path);
    NFileBuffer file;
    if (!file.read(path))
        return;
    // Takes the lines before the first "Animation" line, and guarantees that current is not null
    // when Duration or Loops is stored.
    addAnimation("default");
    NLineReader lines;
    lines.setText(file.data);
    NTokenReader tokens;
    tokens.separator = '=';
    char key[NTokenReader::kTokenSize];
    while (lines.readLine()) {
        tokens.setSource(lines.line);
        if (!tokens.next())
            continue;
        // The value is read into the same token buffer, so the key has to be copied out first.
        std::snprintf(key, sizeof key, "%s", tokens.token);
        if (!key[0])
            continue;
        const bool hasValue = tokens.next();
        const char* value = hasValue ? tokens.token : nullptr;
        if (std::strcmp(key, "Duration") == 0) {
            // A bare "Duration" means one second. An animation without the line keeps 0 and stays
            // on frame 0.
            current->duration = value ? parseFloat(value) : 1.0f;
        } else if (std::strcmp(key, "Loops") == 0) {
            // Only the number 1 turns looping on; "Loops=0" and "Loops=2" both play once, while a
            // bare "Loops" repeats.
            current->loops = value ? parseInt(value) == 1 : true;
        } else if (std::strcmp(key, "Animation") == 0) {
            if (value && std::strcmp(value, "default") != 0)
                addAnimation(value);
        } else {
            addFrames(key, value, path);
        }
    }
    // Parsing leaves current on the last animation added; playback starts from the first,
    // "default", even if that has no frames.
    current = animations.count ? animations[0] : nullptr;
}

// Rewinds both the animation being left and the one entered, so a finished one can play again. The
// element's time is not reset: the next getSourceRect picks the frame from the time it is given. A
// bad index changes nothing.
bool VoAnimatedImage::selectAnimation(int index)
{
    if (index < 0 || index >= animations.count)
        return false;
    if (current) {
        current->currentFrame = 0;
        current->finished = false;
    }
    Animation* a = animations[index];
    a->currentFrame = 0;
    a->finished = false;
    current = a;
    return true;
}

bool VoAnimatedImage::selectAnimationByName(const char* name)
{
    if (!name)
        return false;
    for (int i = 0; i < animations.count; i++)
        if (std::strcmp(animations[i]->name, name) == 0)
            return selectAnimation(i);
    return false;
}

// Returns the frame that getSourceRect chose last and does not look at the time itself, so
// getSourceRect must run first for a new time to show.
VoTexture* VoAnimatedImage::getTexture()
{
    if (!current)
        return nullptr;
    if (current->currentFrame < 0 || current->currentFrame >= current->frames.count) {
        // Once per file: this is asked every frame.
        if (!errorReported && theEngine) {
            theEngine->log("Error i anim file: %s", animFileName ? animFileName : "");
            errorReported = true;
        }
        return nullptr;
    }
    return current->frames[current->currentFrame];
}

KGraphic* VoAnimatedImage::getGraphic()
{
    VoTexture* t = getTexture();
    return t ? t->picture : nullptr;
}

// Besides filling the rectangle, this call advances the animation: it stores the frame that
// getTexture, getGraphic and draw then use. Time is in hundredths of a second.
void VoAnimatedImage::getSourceRect(int32_t t, float rect[4], bool)
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    Animation* a = current;
    if (!a)
        return;
    const int n = a->frames.count;
    // A looping animation ignores finished; one that plays once keeps its frame from the moment
    // the flag is set.
    if (a->loops || !a->finished) {
        const float T = a->duration * 100.0f;
        const int L = vo::nearest(T);
        // An animation without frames or length cannot be timed: frame 0.
        if (L <= 0 || n <= 0) {
            a->currentFrame = 0;
        } else {
            // For 0.5 seconds and 5 frames, T and L are 50: time 73 leaves 23, and 23 / 10 gives
            // frame 2. abs keeps a negative time from producing a negative frame.
            const float r = float(std::abs(t % L));
            int f = static_cast<int>(r / (T / float(n)));
            // The rounded cycle can run past the exact duration: the last
            // frame holds instead of a frame that does not exist.
            if (f >= n)
                f = n - 1;
            a->currentFrame = f;
            if (f == n - 1)
                a->finished = true;
        }
    }
    VoTexture* tex = getTexture();
    // Until the picture is loaded the rectangle stays all zero.
    if (tex && tex->picture && tex->picture->isLoaded()) {
        rect[2] = tex->width;
        rect[3] = tex->height;
    }
}

bool VoAnimatedImage::getCycleTime(int32_t t, int32_t* out)
{
    if (!current)
        return false;
    // A length that rounds to 0 must be turned away, because the remainder below would divide by
    // it. out is left untouched then.
    const int L = vo::nearest(current->duration * 100.0f);
    if (L <= 0)
        return false;
    *out = std::abs(t % L);
    return true;
}

void VoAnimatedImage::lock()
{
    if (!theEngine || !theEngine->resources)
        return;
    VoResourceManager* rm = theEngine->resources;
    // Acquires once per frame slot, so a texture repeated with "x3" is acquired three times;
    // unlock releases by the same count. The slot is taken by reference because the fallback
    // replaces the texture in it, and unlock must release the replacement.
    for (Animation* a : animations)
        for (VoTexture*& t : a->frames) {
            if (!t)
                continue;
            rm->acquire(t);
            // A region whose atlas page is missing falls back to the file.
            if (t->type == VoResource::kAtlasTexture && !t->picture) {
                rm->release(t);
                t = rm->getTexture(t->name, true);
                rm->acquire(t);
            }
        }
}

// Has to see the same frame lists as lock did: reading another file in between would drop the
// slots whose textures are still held.
void VoAnimatedImage::unlock()
{
    if (!theEngine || !theEngine->resources)
        return;
    for (Animation* a : animations)
        for (VoTexture* t : a->frames)
            theEngine->resources->release(t);
}

void VoAnimatedImage::draw(NSceneElement* element, float alpha, const float source[8], const float destination[8])
{
    VoTexture* t = getTexture();
    if (!t || !t->picture || !t->picture->isLoaded())
        return;
    vo::drawTexturedQuad(t, blendMode, element, alpha, source, destination, false);
}

void VoAnimatedImage::collectResourceNames(NArray<const char*>& names)
{
    // Covers every animation, not just the current one, and names a texture once however many
    // slots it fills.
    for (Animation* a : animations)
        for (VoTexture* t : a->frames)
            if (t)
                names.addUnique(t->name);
}
