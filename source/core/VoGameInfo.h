// VoGameInfo: the game description read from "game.xml" (names, screen
// geometry, edition), with the defaults it has before the file is read.
#pragma once

#include <cstddef>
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
    // Parses a description held in memory; false (defaults kept) on an XML
    // error or without a "Game" element, with the message on standard output.
    bool parse(const char* text, size_t size);
};
