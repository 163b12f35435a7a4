// The font resource: its text renderer comes and goes with its users.

#include "VoFont.h"

#include "KTrueText.h"

void VoFont::dispose()
{
    delete textRenderer;
    textRenderer = nullptr;
}

void VoFont::load(VoResourceManager* manager)
{
    delete textRenderer;
    textRenderer = new KTrueText();
    textRenderer->readGlyphTableFile(path, pagePicture);
    textRenderer->setLineSpacing(static_cast<float>(lineSpacing));
}

void VoFont::unload(VoResourceManager* manager)
{
    delete textRenderer;
    textRenderer = nullptr;
}
