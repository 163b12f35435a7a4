// The splash sequence.

#include "VoSplashScreen.h"

#include "KInput.h"
#include "KWindow.h"
#include "VoGame.h"

namespace {
// Process-wide: the sequence runs once per process, even across restarts.
int splashIndex = 0;
constexpr int kPictures = 4;
}  // namespace

VoSplashScreen::VoSplashScreen(VoGame* owner) : game(owner)
{
    loadNext();
}

VoSplashScreen::~VoSplashScreen() = default;

void VoSplashScreen::loadNext()
{
    // Pictures arrive with the picture layer; until then every entry is missing.
    while (splashIndex < kPictures && !picture)
        splashIndex++;
}

bool VoSplashScreen::finished() const
{
    return elapsed >= 4000 && !picture;
}

void VoSplashScreen::update()
{
    KWindow* window = game->window;
    if (splashIndex == 1 && window)
        window->setBackgroundColour(0, 53.0f / 255, 101.0f / 255, 1);
    if (window)
        window->setViewTransform(0, 0, 0, 1, 1);
    const double frame = game->lastFrameTime;
    elapsed += frame > 0 ? frame : 0.01;
    if (KInput::isLeftButtonDown() && elapsed > 1000 && elapsed < 3000)
        elapsed = 3000;
}
