// libFuzzer target: the small text files a game ships or the player's
// machine keeps, each parsed from the same bytes in memory: configuration
// files (game.cfg, data/textures.cfg, scene lists), an atlas ".map"
// description, game.xml and options.cfg, with the parsed values checked.

#include "KSystem.h"
#include "NValue.h"
#include "VoAtlas.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoGameInfo.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void quiet(const char*, void*) {}

void parseConfiguration(const char* text)
{
    VoConfiguration config;
    config.loadFromText(text);
    for (const VoConfigurationValue* v : config.values()) {
        check(v != nullptr && v->getText() != nullptr);
        // Every key finds a value (the first of its name).
        if (v->key)
            check(config.find(v->key) != nullptr);
    }
    config.getText("startup", "");
    config.getInt("scenes.custom_system_scenes", 0);
}

void parseAtlas(VoEngine& engine, const char* text)
{
    VoAtlas atlas(&engine, engine.intern("fuzz"));
    atlas.parseDescription(text);
    check(atlas.pageCount >= 0 && atlas.pageCount <= VoAtlas::kMaxPages);
    check(atlas.scale > 0);
    for (const VoAtlasTextureInfo* r : atlas.regions) {
        check(r->x >= 0 && r->y >= 0 && r->fullWidth > 0 && r->fullHeight > 0);
        check(r->leftMargin >= 0 && r->topMargin >= 0 && r->rightMargin >= 0 && r->bottomMargin >= 0);
    }
}

void parseOptions(const char* text)
{
    NValue options[OPTION_COUNT];
    for (NValue& o : options)
        o.setNumber(0.5f);
    VoGame::readOptionsText(text, options);
    // Stored options are clamped: switches 0 or 1, volumes 0 to 1.
    for (const NValue& o : options)
        check(o.isNumber() && o.number >= 0 && o.number <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        KSystem::setLogListener(quiet, nullptr);
        // game.xml reports its errors on standard output.
        if (!std::freopen("/dev/null", "w", stdout))
            return false;
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    VoEngine engine;
    parseConfiguration(text.c_str());
    parseAtlas(engine, text.c_str());
    parseOptions(text.c_str());
    // A parsed description keeps only window sizes a window can have.
    VoGameInfo info;
    auto sane = [](float v) { return v >= 1.0f && v <= 16384.0f; };
    if (info.parse(text.data(), text.size()))
        check(sane(info.screenWidth) && sane(info.screenHeight) && sane(info.wideScreenWidth));
    return 0;
}
