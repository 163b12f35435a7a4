// The HUD's message box: a text shown for a number of ticks, fading in and
// out over game.cfg "hud.msg.fade_time"; a message shown over another keeps
// the brightness the box has.

#include "VoContent.h"

#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoEngine.h"

namespace {
// The visible fraction of the box at elapsed of total with fade ticks of
// fading; no fade shows it whole.
float visibleFraction(int32_t elapsed, int32_t total, int32_t fade)
{
    if (fade <= 0)
        return 1;
    if (total - elapsed < fade)
        return static_cast<float>(total - elapsed) / static_cast<float>(fade);
    if (elapsed < fade)
        return static_cast<float>(elapsed) / static_cast<float>(fade);
    return 1;
}
}  // namespace

void VoContent::showMessage(const char* text, int ticks, bool top)
{
    MessageBox& m = message;
    const int32_t fade = inventorySettings.messageFade > 0 ? inventorySettings.messageFade : 0;
    const float v = m.shown ? visibleFraction(m.elapsed, m.total, fade) : 0;
    const int32_t f = roundToInt(static_cast<float>(fade) * v);
    if (ticks > fade) {
        m.total = ticks;
        m.elapsed = f;
        if (m.text) {
            // Saved with the HUD, so a loaded game shows the same words.
            m.text->saveFlag = 1;
            m.text->textKey.clear();
            m.text->text.setString(text && engine ? engine->intern(text) : nullptr);
        }
    } else {
        // Too short to show: the current message fades out from where it is.
        m.total = fade;
        m.elapsed = fade - f;
    }
    m.top = top;
    m.shown = true;
}

void VoContent::updateMessage()
{
    MessageBox& m = message;
    const int32_t fade = inventorySettings.messageFade > 0 ? inventorySettings.messageFade : 0;
    if (m.shown) {
        m.elapsed++;
        if (m.elapsed >= m.total) {
            m.shown = false;
            if (m.face && m.faceDefault)
                m.face->content = m.faceDefault;
        }
    }
    // Without a fade the box shows at full alpha for its ticks.
    m.alpha = m.shown ? visibleFraction(m.elapsed, m.total, fade) : 0;
    // Through the multiplier: the elements' own update, later in the tick,
    // sets "alpha" from their base alpha again.
    for (NSceneElement* e : {m.back, m.face, m.text}) {
        if (!e)
            continue;
        e->alphaMultiplier = m.alpha;
        e->alpha.setNumber(m.alpha);
    }
}
