// Particle effects through the harness: a ".particles" element pre-emits and
// draws its flow from the first frame, "particles" gives a picture element
// (its emission set in the scene) a flow of another emitter's definition,
// and "emit" shows a one-shot burst that ends by itself. Read back from
// frame grabs.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct Particles : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");
    std::string street = data + "/data/main/data/scenes/street/";

    void SetUp() override
    {
        writeStreetGame(data);
        writeFile(street + "white.png", solidPng(255, 255, 255));
        writeFile(street + "grey.png", solidPng(60, 60, 60));
        // Red squares 6 wide, born on the emitter, living a second.
        writeFile(data + "/data/particles/dust.particles", "E 0\nC 1\nL 1\nS 0\nT 0\nX 6\nO A 1\nF 0 0\n"
                                                            "R 255\nG 0\nB 0\n");
        // Green squares for half a second; a one-shot run emits for 0.2 s.
        writeFile(data + "/data/particles/spark.particles", "E 0\nC 1\nL 0.5\nQ 0 0 0.2\nS 0\nT 0\nX 6\n"
                                                             "O A 1\nF 0 0\nR 0\nG 255\nB 0\n");
        const std::string scene =
            sceneElement("dust:dust.particles", "white.png", 4, 4, 12, 24, 50) + "E 1\nK 1\n" +
            sceneElement("spark:spark.particles", "white.png", 4, 4, -40, -40, 50) +
            sceneElement("host", "grey.png", 8, 8, 32, 12, 60) + "E 1\nK 1\n" + sceneElement("button", "grey.png", 8, 8, 52, 12, 60);
        writeFile(street + "street.scene", scene);
        writeFile(street + "street.script",
                  "init {\n set #open_time 0\n}\n"
                  "action t_host $host {\n init {\n  enable\n }\n on_click {\n  particles $host $spark\n }\n}\n"
                  "action t_button $button {\n init {\n  enable\n }\n on_click {\n  emit $spark $button 0 20\n }\n}\n");
    }

    std::string pixel(const std::string& shot, int x, int y)
    {
        KImage image;
        if (!KImage::loadFile(shot.c_str(), image) || image.pixels.empty())
            return "none";
        const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
        char text[16];
        std::snprintf(text, sizeof text, "%02x%02x%02x", (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        return text;
    }
};

TEST_F(Particles, EmittersDrawFromTheFirstFrameAndTheCommandsStartEffects)
{
    const std::string first = state + "/first.png", given = state + "/given.png", burst = state + "/burst.png",
                      after = state + "/after.png";
    HarnessResult r = runHarness(data, state,
                                 "run 401\ntick 1\nshot " + first + "\nclick 32 12\nmove 1 46\ntick 5\nshot " + given +
                                     "\nclick 52 12\nmove 1 46\ntick 5\nshot " + burst + "\ntick 80\nshot " + after + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_EQ(pixel(first, 12, 24), "ff0000") << "the dust emitter shows its pre-emitted particles";
    EXPECT_NE(pixel(first, 32, 12), "00ff00") << "the host shows only its picture yet";
    EXPECT_EQ(pixel(given, 32, 12), "00ff00") << "\"particles\" gave the host the spark's flow";
    EXPECT_EQ(pixel(burst, 52, 32), "00ff00") << "\"emit\" bursts at the button, 20 below";
    EXPECT_NE(pixel(after, 52, 32), "00ff00") << "the one-shot burst ended";
    EXPECT_EQ(pixel(after, 32, 12), "00ff00") << "the host's looping flow goes on";
    EXPECT_EQ(pixel(after, 12, 24), "ff0000");
}

}  // namespace
