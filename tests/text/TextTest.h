// Shared by the text tests: a tiny bitmap font written by the tests
// themselves (solid glyph blocks on a 16x16 page, so every glyph's pixels are
// known), the files it is made of, and a 64x48 window whose frame is read back.
#pragma once

#include "KGraphic.h"
#include "KHarness.h"
#include "KSystem.h"
#include "KTrueText.h"
#include "KWindow.h"
#include "support/FrameGrab.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace text_test {

// Glyphs: "A" and "B" are 4x6 blocks drawn one unit below the pen's line top
// and advance 5; "B" after "A" is kerned by -1; the blank advances 3 and
// draws nothing; "é" (233) and "€" (8364) are 2x2 blocks that advance 4.
// Line height 8, ascent 6.
inline const char* tinyTable()
{
    return "# a test font\n"
           "ktext 1 8 6 1\n"
           "g 65 0 0 0 4 6 0 1 5\n"
           "g 66 0 4 0 4 6 0 1 5\n"
           "g 32 0 0 0 0 0 0 0 3\n"
           "g 233 0 8 0 2 2 1 0 4\n"
           "g 8364 0 10 0 2 2 0 0 4\n"
           "k 65 66 -1\n";
}

// The page: opaque white where a glyph is, transparent elsewhere.
inline std::vector<uint32_t> tinyPagePixels()
{
    std::vector<uint32_t> px(16 * 16, 0);
    auto block = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; y++)
            for (int x = x0; x < x0 + w; x++)
                px[static_cast<size_t>(y) * 16 + x] = 0xFFFFFFFFu;
    };
    block(0, 0, 4, 6);
    block(4, 0, 4, 6);
    block(8, 0, 2, 2);
    block(10, 0, 2, 2);
    return px;
}

// The page as a 32-bit top-first TGA file.
inline std::string tinyPageTga()
{
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = 16;
    out[14] = 16;
    out[16] = 32;
    out[17] = 0x28;
    for (uint32_t p : tinyPagePixels()) {
        const char bgra[4] = {static_cast<char>(p & 0xFF), static_cast<char>((p >> 8) & 0xFF),
                              static_cast<char>((p >> 16) & 0xFF), static_cast<char>(p >> 24)};
        out.append(bgra, 4);
    }
    return out;
}

inline KGraphic* tinyPage()
{
    KGraphic* g = new KGraphic();
    const std::vector<uint32_t> px = tinyPagePixels();
    g->createFromPixels(px.data(), 16, 16, false, true);
    g->setSmoothFiltering(false);
    return g;
}

// The tiny font with its page given directly.
inline void loadTiny(KTrueText& font)
{
    const char* t = tinyTable();
    ASSERT_TRUE(font.parseGlyphTable(t, std::strlen(t), "tiny"));
    font.setPage(0, tinyPage());
}

// A fresh folder under the test temp dir, removed at destruction.
struct TempFolder {
    explicit TempFolder(const std::string& name)
    {
        path = ::testing::TempDir() + "vo_text_" + std::to_string(::getpid()) + "_" + name;
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string file(const std::string& relative) const { return path + "/" + relative; }
    void write(const std::string& relative, const std::string& data) const
    {
        const std::filesystem::path p = file(relative);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << data;
    }
    std::string path;
};

// Makes the data folder a temp folder for the length of a test.
struct DataFolder : TempFolder {
    explicit DataFolder(const std::string& name) : TempFolder(name), previous(KSystem::dataFolder())
    {
        KSystem::setDataFolder(path);
    }
    ~DataFolder() { KSystem::setDataFolder(previous); }
    std::string previous;
};

using Rgba = vo_test::Rgba;

}  // namespace text_test

// A 64x48 window on the offscreen driver, grey background, identity view.
class TextWindowTest : public ::testing::Test, protected vo_test::FrameGrab {
protected:
    void SetUp() override { openTestWindow(0.5f); }

    void TearDown() override { closeWindow(); }

    bool isBackground(int x, int y) const { return isGrey(at(x, y)); }
};
