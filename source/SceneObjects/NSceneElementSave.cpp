// The element block of a saved game: the element's command-made state (its
// playback, "move", "set_z", "rgba", "rotate", "set_parent", marks, values,
// particle and image source, hover sound) as one table of fields, read into
// the element or, for an element the scene no longer has, into a scratch.

#include "NSceneElement.h"

#include "VoParticleSystemInstance.h"
#include "VoSaveArchive.h"
#include "VoSound.h"

namespace {

using F = NSceneElementFields;

enum FieldKind : uint8_t { FIELD_INT, FIELD_FLOAT, FIELD_BYTE, FIELD_VALUE, FIELD_ELEMENT, FIELD_TINT };

// One field of the block, present from minVersion on; exactly one member
// pointer is set, matching the kind.
struct FieldRow {
    FieldKind kind;
    int16_t minVersion;
    int32_t F::*i;
    float F::*f;
    uint8_t F::*b;
    NValue F::*v;
    NSceneElement* F::*e;
};

constexpr FieldRow intRow(int32_t F::*m, int16_t since = 0) { return {FIELD_INT, since, m, nullptr, nullptr, nullptr, nullptr}; }
constexpr FieldRow floatRow(float F::*m, int16_t since = 0) { return {FIELD_FLOAT, since, nullptr, m, nullptr, nullptr, nullptr}; }
constexpr FieldRow byteRow(uint8_t F::*m, int16_t since = 0) { return {FIELD_BYTE, since, nullptr, nullptr, m, nullptr, nullptr}; }
constexpr FieldRow valueRow(NValue F::*m, int16_t since = 0) { return {FIELD_VALUE, since, nullptr, nullptr, nullptr, m, nullptr}; }
constexpr FieldRow elementRow(NSceneElement* F::*m, int16_t since = 0) { return {FIELD_ELEMENT, since, nullptr, nullptr, nullptr, nullptr, m}; }

// The fields up to the particle source, in file order. The tint row stands
// for four floats present only when "tinted" (the row before) is set.
const FieldRow kFields[] = {
    intRow(&F::start),
    intRow(&F::end),
    floatRow(&F::speed, 25),
    floatRow(&F::time, 25),
    byteRow(&F::playing, 25),
    byteRow(&F::looping, 25),
    byteRow(&F::positionOverride),
    floatRow(&F::overrideX),
    floatRow(&F::overrideY),
    byteRow(&F::depthOverride),
    byteRow(&F::colourOverride),
    {FIELD_TINT, 36, nullptr, nullptr, nullptr, nullptr, nullptr},
    floatRow(&F::overrideDepth),
    byteRow(&F::angleOverride),
    floatRow(&F::overrideAngle),
    floatRow(&F::blend),
    elementRow(&F::parent, 29),
    byteRow(&F::visible),
    valueRow(&F::active),
    valueRow(&F::proActive),
    byteRow(&F::lookMark),
    byteRow(&F::pickMark),
    byteRow(&F::gotoMark),
    byteRow(&F::dragMark),
    elementRow(&F::dragBounds),
    byteRow(&F::dragMode),
    byteRow(&F::rotateMark),
    byteRow(&F::clickMark),
    byteRow(&F::takeableMark, 34),
    byteRow(&F::cursorIndex),
    valueRow(&F::noHint, 23),
};

// The fields after the hover sound.
const FieldRow kTextFields[] = {
    valueRow(&F::textKey),
    valueRow(&F::textColourR),
    valueRow(&F::textColourG),
    valueRow(&F::textColourB),
};

bool serializeRow(VoSaveArchive* a, F* f, const FieldRow& row)
{
    if (a->version < row.minVersion)
        return true;
    switch (row.kind) {
    case FIELD_INT:
        return a->serializeInt(&(f->*row.i));
    case FIELD_FLOAT:
        return a->serializeFloat(&(f->*row.f));
    case FIELD_BYTE:
        return a->serializeByte(&(f->*row.b));
    case FIELD_VALUE:
        return a->serializeValue(&(f->*row.v));
    case FIELD_ELEMENT:
        return a->serializeElementRef(&(f->*row.e));
    case FIELD_TINT:
        if (!f->colourOverride)
            return true;
        return a->serializeFloat(&f->overrideRed) && a->serializeFloat(&f->overrideGreen) &&
               a->serializeFloat(&f->overrideBlue) && a->serializeFloat(&f->overrideAlpha);
    }
    return false;
}

bool serializeRows(VoSaveArchive* a, F* f, const FieldRow* rows, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (!serializeRow(a, f, rows[i]))
            return false;
    return true;
}

}  // namespace

bool NSceneElement::serializeFields(VoSaveArchive* a, NSceneElementFields* f, NSceneElement** particleSource,
                                    NSceneElement** imageSource)
{
    if (!serializeRows(a, f, kFields, sizeof kFields / sizeof kFields[0]))
        return false;
    if (a->writing) {
        *particleSource = f->emitter ? f->emitter->emitter : nullptr;
        *imageSource = f->contentSource;
    }
    VoSound* hover = f->sound;
    if (!a->serializeElementRef(particleSource) || !a->serializeElementRef(imageSource) ||
        !a->serializeSoundRef(&hover) || !a->serializeFloat(&f->soundVolumeFactor) ||
        !a->serializeValue(&f->text))
        return false;
    if (!a->writing)
        f->sound = hover;
    return serializeRows(a, f, kTextFields, sizeof kTextFields / sizeof kTextFields[0]);
}

bool NSceneElement::serialize(VoSaveArchive* archive)
{
    if (!archive)
        return false;
    // Saved once, saved from then on: the block holds state the file lacks.
    saveFlag = 1;
    if (archive->version < 10)
        return true;
    NSceneElement* particleSource = nullptr;
    NSceneElement* imageSource = nullptr;
    VoSound* oldHover = sound;
    if (!serializeFields(archive, this, &particleSource, &imageSource))
        return false;
    if (archive->writing)
        return true;
    if (oldHover && oldHover != sound) {
        oldHover->stop();
        if (oldHover->hoverOwner == this)
            oldHover->hoverOwner = nullptr;
    }
    if (particleSource) {
        // The running instance goes back to the pool and a new one starts
        // on the saved definition.
        releaseParticles();
        setParticleEffect(particleSource, 0);
    }
    if (imageSource && imageSource != this && imageSource != contentSource) {
        if (!ownContent && !contentSource)
            ownContent = content;
        contentSource = imageSource;
        content = imageSource->content;
    }
    return true;
}

bool NSceneElement::skipSerialized(VoSaveArchive* archive)
{
    if (!archive || archive->writing)
        return false;
    if (archive->version < 10)
        return true;
    NSceneElementFields scratch;
    NSceneElement* particleSource = nullptr;
    NSceneElement* imageSource = nullptr;
    return serializeFields(archive, &scratch, &particleSource, &imageSource);
}
