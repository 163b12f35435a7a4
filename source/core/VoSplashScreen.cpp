// The splash sequence: up to four pictures, each faded in from black over a
// second, shown for two and faded out over the fourth; missing ones skipped.

#include "VoSplashScreen.h"

#include "KGraphic.h"
#include "KInput.h"
#include "KWindow.h"
#include "VoGame.h"

#include <algorithm>

namespace {
constexpr int kPictures = 4;
const char* const kStandardList[kPictures] = {
    "splash/splash.png", "data/splash/plq.png", "data/splash/quenloft.png", "data/splash/OrvaneLogoStatic.png"};
const char* const kHdList[kPictures] = {
    "splash/splash.png", "data/splash/plq_hd.png", "data/splash/quenloft.png", "data/splash/OrvaneLogoStatic.png"};

// Process-wide: the sequence runs once per process, even across restarts.
int splashIndex = 0;
const char* const* splashList = nullptr;

constexpr float kPublisherClear[4] = {0, 53.0f / 255, 101.0f / 255, 1};
}  // namespace

VoSplashScreen::VoSplashScreen(VoGame* owner) : game(owner)
{
    if (!splashList) {
        const bool hd = game->gameInfo.hdResolution && game->optionInt(OPTION_HD_GRAPHICS) >= 1;
        splashList = hd ? kHdList : kStandardList;
    }
    loadNext();
}

VoSplashScreen::~VoSplashScreen()
{
    delete picture;
}

void VoSplashScreen::loadNext()
{
    while (splashIndex < kPictures && !picture) {
        KGraphic* g = new KGraphic();
        if (g->loadImageFile(splashList[splashIndex])) {
            g->setSmoothFiltering(true);
            g->setAddressMode(0);
            picture = g;
            return;
        }
        delete g;
        splashIndex++;
    }
}

bool VoSplashScreen::finished() const
{
    return elapsed >= 4000 && !picture;
}

void VoSplashScreen::update()
{
    KWindow* window = game->window;
    if (splashIndex == 1 && window)
        window->setBackgroundColour(kPublisherClear[0], kPublisherClear[1], kPublisherClear[2], kPublisherClear[3]);
    if (window)
        window->setViewTransform(0, 0, 0, 1, 1);
    const double frame = game->lastFrameTime;
    elapsed += frame > 0 ? frame : 0.01;
    if (KInput::isLeftButtonDown() && elapsed > 1000 && elapsed < 3000)
        elapsed = 3000;
    if (!picture)
        return;

    const float pw = picture->pixelWidth(), ph = picture->pixelHeight();
    const float scale = std::min(screenWidth / pw, screenHeight / ph);
    const float w = pw * scale, h = ph * scale;
    const float x = (screenWidth - w) / 2, y = (screenHeight - h) / 2;
    float visibility = 1;
    if (elapsed < 1000)
        visibility = static_cast<float>(elapsed / 1000);
    else if (elapsed > 3000)
        visibility = std::max(0.0f, static_cast<float>((4000 - elapsed) / 1000));

    picture->setTint(1, 1, 1, 1);
    picture->drawTransformed(0, 0, pw, ph, x, y, x + w, y + h, 0, 1, false, false, 0, 0);
    // A strip in the clear colour along the publisher picture's lower edge.
    if (splashIndex == 1)
        picture->fillRectangle(x, y + h - 1, x + w, y + h, kPublisherClear[0], kPublisherClear[1], kPublisherClear[2], 1);
    // Fades darken the picture rather than fading its alpha.
    if (visibility < 1)
        picture->fillRectangle(0, 0, screenWidth, screenHeight, 0, 0, 0, 1 - visibility);

    if (elapsed >= 4000 && splashIndex < kPictures) {
        delete picture;
        picture = nullptr;
        splashIndex++;
        loadNext();
        if (picture)
            elapsed = 0;
    }
}
