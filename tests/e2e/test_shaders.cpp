// Element shaders through the real game: a pointer parameter follows the
// harness's mouse, and a shaded element of a second content (its scenes read
// on the loading thread, its shader compiled there) draws shaded once the
// content is switched in.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

struct Rgb {
    int r, g, b;
};

Rgb at(const KImage& image, int x, int y)
{
    if (image.pixels.empty())
        return {-1, -1, -1};
    const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

::testing::AssertionResult near(Rgb got, Rgb want)
{
    if (std::abs(got.r - want.r) <= 3 && std::abs(got.g - want.g) <= 3 && std::abs(got.b - want.b) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.r << "," << got.g << "," << got.b << " want " << want.r
                                         << "," << want.g << "," << want.b;
}

struct ShadedGame : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");

    void SetUp() override
    {
        writeSmallGame(data, "main=main\nother=other\n");
        writeFile(data + "/data/game.cfg", "startup=street\n");
        for (const char* c : {"main", "other"}) {
            const std::string folder = std::string("data/") + c + "/data/scenes/street/";
            writeFile(data + "/data/" + c + "/scenes.cfg", folder + "street=\n");
            writeFile(data + "/" + folder + "white.png", solidPng(255, 255, 255));
        }
    }
    // The street of a content: one white element covering the game.
    void street(const std::string& content, const std::string& element, const std::string& script = "")
    {
        const std::string folder = data + "/data/" + content + "/data/scenes/street/";
        writeFile(folder + "street.scene", sceneElement(element, "white.png", 64, 48, 32, 24, 10));
        writeFile(folder + "street.script", script);
    }
    void shader(const std::string& name, const std::string& source, const std::string& params)
    {
        writeFile(data + "/data/shaders/" + name + ".glsl", source);
        writeFile(data + "/data/shaders/" + name + ".shader",
                  "pshader_gl=data/shaders/" + name + ".glsl\n" + params);
    }
    KImage shot(HarnessProcess& p)
    {
        const std::string file = state + "/frame.png";
        // A shot answers only on failure; the answer of a get follows it.
        p.send("shot " + file + "\nget ##content_name");
        p.waitFor("value ##content_name");
        KImage image;
        EXPECT_TRUE(KImage::loadFile(file.c_str(), image));
        return image;
    }
};

}  // namespace

TEST_F(ShadedGame, APointerParameterFollowsTheMouse)
{
    shader("follow", "uniform vec2 p;\nvoid main() { gl_FragColor = vec4(p.x / 64.0, p.y / 48.0, 0.0, 1.0); }\n",
           "param pointer p\n");
    street("main", "follow:follow.shader");
    const std::string file = state + "/frame.png";
    HarnessResult r = runHarness(data, state, "run 401\nmove 32 24\ntick 2\nshot " + file + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    KImage image;
    ASSERT_TRUE(KImage::loadFile(file.c_str(), image)) << r.text();
    EXPECT_TRUE(near(at(image, 5, 40), {128, 128, 0})) << r.text();
}

TEST_F(ShadedGame, AShadedElementOfTheSecondContentDrawsShadedAfterTheSwitch)
{
    shader("tint", "uniform sampler2D texture;\nuniform vec4 tint;\n"
                   "void main() { gl_FragColor = texture2D(texture, gl_TexCoord[0].xy) * tint; }\n",
           "param float4 tint =0,1,0,1\n");
    // The loaded content is swapped in at the bottom of the fade "goto"
    // starts; it shows at once without a fade-in of its own.
    street("main", "plain", "add #n 1\nif #n = 3 {\n change_content other\n}\non !content_loaded {\n goto street\n}\n");
    street("other", "tint:tint.shader", "init {\n set #open_time 0\n}\n");
    HarnessProcess p(data, state);
    p.send("run 401\ntick 1");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string answer;
    while (answer != "string other" && std::chrono::steady_clock::now() < deadline) {
        p.send("run 1\nget ##content_name");
        const std::string line = p.waitFor("value ##content_name = ");
        if (line.empty())
            break;
        answer = line.substr(std::string("value ##content_name = ").size());
    }
    ASSERT_EQ(answer, "string other");
    p.send("run 2");
    KImage image = shot(p);
    HarnessResult r = p.finish();
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(near(at(image, 32, 24), {0, 255, 0})) << r.text();
    EXPECT_EQ(r.text().find("Cannot parse shader"), std::string::npos) << r.text();
}
