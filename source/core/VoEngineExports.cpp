// The player's exports: the export folder under the documents folder and
// the screenshots scripts ask for, taken from the frame just drawn.

#include "VoEngine.h"

#include "KImage.h"
#include "KSystem.h"
#include "KWindow.h"
#include "VoGame.h"

#include <cstring>

std::string VoEngine::exportFolder()
{
    const std::string documents = KSystem::documentsFolder();
    if (documents.empty())
        return std::string();
    const char* safeName = game ? game->getSafeGameName() : "";
    const std::string folder = documents + "/" + (safeName ? safeName : "") + "GE";
    return KSystem::createFolder(folder) ? folder : std::string();
}

void VoEngine::requestScreenshot(const std::string& path)
{
    pendingScreenshots.push_back(path);
}

void VoEngine::writePendingScreenshots()
{
    if (pendingScreenshots.empty())
        return;
    std::vector<uint8_t> frame;
    int frameWidth = 0, frameHeight = 0;
    KWindow* window = game ? game->window : nullptr;
    const bool read = window && window->readFrame(frame, frameWidth, frameHeight);
    // The game area with its left margin, as high as the screen; never more
    // than the frame holds.
    int width = static_cast<int>(screenWidth + screenOffsetX);
    int height = static_cast<int>(screenHeight);
    if (width <= 0 || width > frameWidth)
        width = frameWidth;
    if (height <= 0 || height > frameHeight)
        height = frameHeight;
    std::vector<uint8_t> rgba;
    std::vector<uint8_t> png;
    bool encoded = false;
    if (read && width > 0 && height > 0) {
        rgba.resize(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; y++)
            std::memcpy(&rgba[static_cast<size_t>(y) * width * 4], &frame[static_cast<size_t>(y) * frameWidth * 4],
                        static_cast<size_t>(width) * 4);
        encoded = KImage::encodePng(rgba.data(), width, height, png);
    }
    for (const std::string& path : pendingScreenshots)
        if (!encoded || !KSystem::writeFileAtomic(path, png.data(), png.size()))
            log("Screenshot %s could not be written", path.c_str());
    pendingScreenshots.clear();
}
