// Reading the game description: one child element of "Game" per field.

#include "VoGameInfo.h"

#include "NFileBuffer.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Field {
    const char* element;
    std::string VoGameInfo::*text;
    float VoGameInfo::*number;
    bool VoGameInfo::*flag;
};

const Field kFields[] = {
    {"GameName", &VoGameInfo::gameName, nullptr, nullptr},
    {"SafeGameName", &VoGameInfo::safeGameName, nullptr, nullptr},
    {"GameVersion", &VoGameInfo::gameVersion, nullptr, nullptr},
    {"GildedEdition", nullptr, nullptr, &VoGameInfo::premiumEdition},
    {"ScreenWidth", nullptr, &VoGameInfo::screenWidth, nullptr},
    {"ScreenHeight", nullptr, &VoGameInfo::screenHeight, nullptr},
    {"WideScreen", nullptr, nullptr, &VoGameInfo::wideScreen},
    {"WideScreenWidth", nullptr, &VoGameInfo::wideScreenWidth, nullptr},
    {"HDResolution", nullptr, nullptr, &VoGameInfo::hdResolution},
    {"iPhone", nullptr, nullptr, &VoGameInfo::iPhone},
    {"FontScale", nullptr, &VoGameInfo::fontScale, nullptr},
    {"RuntimeSoundLoading", nullptr, nullptr, &VoGameInfo::runtimeSoundLoading},
};

// True for a text beginning "1", "t", "T", "y" or "Y".
bool readBool(const char* text)
{
    return text && std::strchr("1tTyY", text[0]) && text[0] != 0;
}

// The standard decimal conversion, always with "." whatever the user's
// locale (the program never changes the C locale).
float readFloat(const char* text)
{
    return text ? std::strtof(text, nullptr) : 0.0f;
}

}  // namespace

bool VoGameInfo::parse(const char* text, size_t size)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(text, size)) {
        std::fputs("Cannot load game.xml.\r\n", stdout);
        return false;
    }
    pugi::xml_node game = doc.child("Game");
    if (!game) {
        std::fputs("Invalid XML data.\r\n", stdout);
        return false;
    }
    for (pugi::xml_node child = game.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        for (const Field& f : kFields) {
            if (std::strcmp(child.name(), f.element) != 0)
                continue;
            const pugi::xml_text value = child.text();
            if (f.text) {
                this->*f.text = value.get();
            } else if (f.number) {
                // An element without text reads 0, "FontScale" -1 (not set).
                const float empty = f.number == &VoGameInfo::fontScale ? -1.0f : 0.0f;
                this->*f.number = value.empty() ? empty : readFloat(value.get());
            } else {
                this->*f.flag = readBool(value.get());
            }
        }
    }
    return true;
}

bool VoGameInfo::load()
{
    setDefaults();
    NFileBuffer file;
    if (!file.read("game.xml") && !file.read("Localization.xml"))
        return false;
    VoGameInfo parsed;
    const bool ok = parsed.parse(file.data, static_cast<size_t>(file.size));
    // A broken description keeps every default.
    if (!ok)
        return false;
    // Screen sizes the window could not have fall back to the defaults.
    const VoGameInfo defaults;
    auto sane = [](float v) { return v >= 1.0f && v <= 16384.0f; };
    if (!sane(parsed.screenWidth))
        parsed.screenWidth = defaults.screenWidth;
    if (!sane(parsed.screenHeight))
        parsed.screenHeight = defaults.screenHeight;
    if (!sane(parsed.wideScreenWidth))
        parsed.wideScreenWidth = defaults.wideScreenWidth;
    *this = parsed;
    return true;
}
