// The skeleton side of an element: made from a ".spine" spec, handed the
// element's placement each tick, posed in syncSpine, holding its page
// pictures while loaded, and drawn with the element's alpha.

#include "NSceneElement.h"

#include "KSkeletonAtlas.h"
#include "SpineAnimation.h"
#include "VoEngine.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoTexture.h"

#include <cstring>
#include <string>

namespace {
bool flagOn(const NValue& v)
{
    return v.isNumber() && v.number != 0;
}
}  // namespace

void NSceneElement::createSkeleton()
{
    if (!name || skeleton)
        return;
    std::string skeletonName = name;
    const bool numbered = index.isNumber() && index.number != 0;
    if (numbered && skeletonName.size() > 3)
        skeletonName.resize(skeletonName.size() - 3);
    const std::string base = "data/spine/" + skeletonName + "/" + skeletonName;
    SpineAnimation* made = new SpineAnimation((base + ".atlas").c_str(), (base + ".json").c_str(),
                                              scene && scene->name ? scene->name : "");
    if (!made->load()) {
        delete made;
        return;
    }
    skeleton = made;
    skeletonValid = 1;
}

void NSceneElement::handOverToSkeleton()
{
    SpineAnimation* s = skeleton;
    // The overall scale is applied once, when the skeleton poses.
    s->x = world.x;
    s->y = world.y;
    s->scaleX = world.sx;
    s->scaleY = world.sy;
    s->rotation = angle.isNumber() ? angle.number : 0;
    s->flipX = flagOn(flipX);
    s->flipY = flagOn(flipY);
    if (colourOverride) {
        s->red = overrideRed;
        s->green = overrideGreen;
        s->blue = overrideBlue;
        s->alpha = overrideAlpha;
    }
    s->update(0.01f);
}

void NSceneElement::syncSpine()
{
    if (skeletonValid && skeleton && visible)
        skeleton->pose();
}

void NSceneElement::acquireSkeletonPages(bool acquire)
{
    if (!skeletonValid || !skeleton || !skeleton->atlas || !theEngine || !theEngine->resources)
        return;
    VoResourceManager* manager = theEngine->resources;
    for (const auto& page : skeleton->atlas->pages) {
        VoTexture* texture = static_cast<VoTexture*>(page->rendererObject);
        if (!texture)
            continue;
        if (acquire)
            manager->acquire(texture);
        else
            manager->release(texture);
    }
}

void NSceneElement::drawSkeleton(float drawAlpha)
{
    const float a = (alpha.isNumber() ? alpha.number : 0) * drawAlpha;
    skeleton->draw(a);
}
