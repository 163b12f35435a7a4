// Picture resources: loading from the data folder and archives, the blend
// modes, and batched and direct drawing.

#include "VoTexture.h"

#include "KBatch.h"
#include "KGraphic.h"
#include "KSystem.h"
#include "VoEngine.h"

#include <string>

namespace {
struct BlendRow {
    int mode;
    int source;
    int destination;
};
// Factor codes: 0 zero, 1 one, 2 destination colour, 3 inverse destination
// colour, 4 source alpha, 5 inverse source alpha.
const BlendRow kBlendRows[] = {
    {VoTexture::kBlendErase, 0, 5},
    {VoTexture::kBlendAdd, 4, 1},
    {VoTexture::kBlendMultiply, 2, 3},
};
const BlendRow kBlendNormalRow = {VoTexture::kBlendNormal, 4, 5};
}  // namespace

void VoTexture::dispose()
{
    delete picture;
    picture = nullptr;
}

void VoTexture::load(VoResourceManager* manager)
{
    delete picture;
    picture = nullptr;
    width = height = 0;
    if (!path) {
        fileStamp = 0;
        return;
    }
    KGraphic* loaded = new KGraphic();
    const std::string resolved = KSystem::resolveDataPath(path);
    // A missing file fails quietly, a broken one with a line from the
    // decoder; either way the texture stays without a picture and draws
    // nothing, and stamp 0 lets the next load try the file again.
    if (!loaded->loadImageFile(resolved.c_str())) {
        delete loaded;
        fileStamp = 0;
        return;
    }
    loaded->setSmoothFiltering(true);
    loaded->setAddressMode(0);
    width = loaded->pixelWidth();
    height = loaded->pixelHeight();
    picture = loaded;
}

void VoTexture::unload(VoResourceManager* manager)
{
    delete picture;
    picture = nullptr;
    width = height = 0;
}

void VoTexture::blendFactors(int mode, int* source, int* destination)
{
    const BlendRow* row = &kBlendNormalRow;
    for (const BlendRow& r : kBlendRows)
        if (r.mode == mode)
            row = &r;
    *source = row->source;
    *destination = row->destination;
}

void VoTexture::setBlendMode(int mode)
{
    if (!picture)
        return;
    int source = 0, destination = 0;
    blendFactors(mode, &source, &destination);
    picture->chooseBlendFactors(source, destination);
}

void VoTexture::drawBatched(const float corners[16])
{
    if (!picture || !theEngine || !theEngine->batch)
        return;
    theEngine->batch->addTransformedQuad(corners);
}

void VoTexture::blit(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2,
                     float angle, float opacity, bool flipX, bool flipY, float pivotX, float pivotY)
{
    if (!picture)
        return;
    picture->drawTransformed(sx1, sy1, sx2, sy2, dx1, dy1, dx2, dy2, angle, opacity, flipX, flipY, pivotX, pivotY);
}
