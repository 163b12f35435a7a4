// VoGameInfo: the game description read from "game.xml" (names, screen
// geometry, edition), with the defaults it has before the file is read.
#pragma once

#include <string>

struct VoGameInfo {
    std::string gameName = "OrvaneGame";
    std::string safeGameName = "OrvaneGame";
    std::string gameVersion;
    std::string makerFolder = "Orvane";
    bool premiumEdition = false;
    float screenWidth = 2048;
    float screenHeight = 1536;
    bool wideScreen = true;
    float wideScreenWidth = 2560;
    bool hdResolution = true;
    bool iPhone = false;
    float fontScale = -1;
    bool runtimeSoundLoading = false;

    void setDefaults() { *this = VoGameInfo(); }
    // Reads "game.xml" (or "Localization.xml" in its place); true when read.
    bool load();
};
