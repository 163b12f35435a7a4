// The skeleton side of an element: made from a ".spine" spec, handed the
// element's placement each tick, posed in syncSpine, holding its page
// pictures while loaded, and drawn with the element's alpha.

#include "NSceneElement.h"

#include "KSkeletonAtlas.h"
#include "SpineAnimation.h"
#include "VoEngine.h"
#include "VoRenderable.h"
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
    placeSkeleton();
    skeleton->update(0.01f);
}

void NSceneElement::placeSkeleton()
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
}

void NSceneElement::setSkeleton(SpineAnimation* made)
{
    SpineAnimation* old = skeleton;
    const bool owned = ownsSkeleton();
    // Clones showing the old one show the new one: the old one is freed.
    if (owned && scene)
        for (NSceneElement* e : scene->mainGroup.members)
            if (e && e != this && e->skeleton == old && !e->ownsSkeleton())
                e->lendSkeleton(made);
    lendSkeleton(made);
    skeletonOwned = 1;
    if (owned)
        SpineAnimation::dispose(old);
}

void NSceneElement::lendSkeleton(SpineAnimation* made)
{
    // The page pictures this element holds follow the skeleton it shows;
    // the new ones first, so pages both share are not unloaded between.
    if (resourcesLoaded) {
        acquirePages(made, true);
        if (skeletonValid)
            acquirePages(skeleton, false);
    }
    skeleton = made;
    skeletonValid = made ? 1 : 0;
}

bool NSceneElement::copySkeletonFrom(NSceneElement* source)
{
    const SpineAnimation* from = source ? source->skeleton : nullptr;
    if (!from)
        return false;
    // Copied first: the source may be this element, whose skeleton goes.
    const std::string atlasPath = from->getAtlasPath();
    const std::string jsonPath = from->getJsonPath();
    SpineAnimation* made = new SpineAnimation(atlasPath.c_str(), jsonPath.c_str(), source->name ? source->name : "");
    if (!made->load()) {
        delete made;
        if (theEngine)
            theEngine->log("Cannot copy the skeleton %s", jsonPath.c_str());
        return false;
    }
    made->overallScale = source->sx.isNumber() ? source->sx.number : 1;
    // The skeleton draws only without a picture; the picture's lock goes.
    if (content && resourcesLoaded && !contentSource)
        content->unlock();
    content = nullptr;
    contentSource = nullptr;
    setSkeleton(made);
    // At its place from the first frame, before the scene's next hand-over.
    placeSkeleton();
    made->pose();
    return true;
}

void NSceneElement::syncSpine()
{
    if (skeletonValid && skeleton && visible)
        skeleton->pose();
}

void NSceneElement::acquireSkeletonPages(bool acquire)
{
    if (skeletonValid)
        acquirePages(skeleton, acquire);
}

void NSceneElement::acquirePages(const SpineAnimation* skeleton, bool acquire)
{
    if (!skeleton || !skeleton->atlas || !theEngine || !theEngine->resources)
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
