// Element shaders: the ".shader" reader as a table of file texts, the scene
// reader's attachment by element name, and frame grabs of white elements
// drawn through shaders the tests write (clocks, tints, random values, old
// and 330 sources, compile errors, what is drawn after a shaded element).

#include "SceneTest.h"

#include "KPixelShader.h"
#include "KRandomSource.h"
#include "KRenderer.h"
#include "VoSceneImage.h"
#include "VoShader.h"

#include <mutex>

using namespace vo_scene_test;

namespace {

// ---- the reader ----

struct WantParam {
    // The tests compare this text with what describe returns, so each spelling in the tables has
    // to match one of its literals exactly.
    const char* kind;
    // Filled only on the wanted side: describe returns an empty name, and the reader test compares
    // the wanted name with the parameter's own.
    const char* name;
    std::vector<float> values;
};

// The kind and values of a parameter as the table writes them.
WantParam describe(VoShaderParam* p)
{
    // Each branch lists the members in the order in which a table row writes its values, because
    // the two vectors are compared element by element.
    if (auto* f = dynamic_cast<VoShaderParamFloat*>(p))
        return {"float", "", {f->v}};
    if (auto* f = dynamic_cast<VoShaderParamFloat2*>(p))
        return {"float2", "", {f->x, f->y}};
    if (auto* f = dynamic_cast<VoShaderParamFloat4*>(p))
        return {"float4", "", {f->a, f->b, f->c, f->d}};
    // The running value comes before the speed, so a freshly read "param time t =0.5" is {0, 0.5}:
    // the clock stands at 0 and the number in the file is its speed.
    if (auto* t = dynamic_cast<VoShaderParamTime*>(p))
        return {"time", "", {t->value, t->speed}};
    if (auto* q = dynamic_cast<VoShaderParamPointer*>(p))
        return {"pointer", "", {q->x, q->y}};
    if (auto* r = dynamic_cast<VoShaderParamRandom*>(p))
        return {"random", "", {r->first, r->second}};
    // The reader table has no row of this kind: parse adds no sampler, only load does, and it
    // carries no numbers to compare.
    if (dynamic_cast<VoShaderParamGLTexture*>(p))
        return {"texture", "", {}};
    // No row uses this kind, so a parameter class that has no branch above fails the comparison
    // instead of passing unnoticed.
    return {"?", "", {}};
}

// Feeds each text straight to parse, so no file or window is needed, and then checks the result
// and the parameter list separately. A text can fail and still leave parameters behind: the first
// row expects false together with a clock at index 0 and a tint at index 1.
TEST(ShaderReader, FileTextsGiveTheirParametersOrFail)
{
    const struct {
        const char* text;
        // What parse must return. In this table it is true just for the rows whose text names a
        // non-empty pshader_gl path.
        bool ok;
        std::vector<WantParam> params;
        const char* what;
    } cases[] = {
        {"pshader=data/shaders/wave.fx\nparam time t =0.5\nparam float4 tint =1,0.5,0.5,1\n",
         false,
         {{"time", "t", {0, 0.5f}}, {"float4", "tint", {1, 0.5f, 0.5f, 1}}},
         "the example: a clock and a constant, but no OpenGL source"},
        {"pshader_gl=a.glsl\nparam time t =0.5\nparam float4 tint =1,0.5,0.5,1\n",
         true,
         {{"time", "t", {0, 0.5f}}, {"float4", "tint", {1, 0.5f, 0.5f, 1}}},
         "the example with an OpenGL source"},
        {"pshader_gl=a.glsl\nparam time t = 0.5\n", true, {{"time", "t", {0, 0}}},
         "a blank before the value reads 0"},
        {"pshader_gl=a.glsl\nparam float a =1\nparam vec3 v =1,2,3\nparam float2 b =3,4\n",
         true,
         {{"float", "a", {1}}, {"float2", "b", {3, 4}}},
         "an unknown type takes no index"},
        {"pshader_gl=a.glsl\nparam float4 c =1,0.5\nparam time t\nparam random r\nparam float f\n"
         "param float2 g =7\nparam pointer p =5,6\n",
         true,
         {{"float4", "c", {1, 0.5f, -1, -1}},
          {"time", "t", {0, 1}},
          {"random", "r", {-1, -1}},
          {"float", "f", {-1}},
          {"float2", "g", {7, -1}},
          {"pointer", "p", {0, 0}}},
         "missing values: -1, a clock's speed 1.0, a pointer takes none"},
        {"pshader_gl=a.glsl\r\nparam random r =2,4\r\n", true, {{"random", "r", {2, 4}}}, "CR LF lines"},
        {"pshader_GL=a.glsl\n", false, {}, "keys compare with their case"},
        {"pshader_gl =a.glsl\n", false, {}, "blanks belong to the key"},
        {"vshader_gl=a.vert\n", false, {}, "only an OpenGL vertex stage"},
        {"pshader=a.fx\n", false, {}, "only a Direct3D pixel shader"},
        {"vshader=a.vs\n", false, {}, "only a Direct3D vertex shader"},
        {"", false, {}, "an empty file"},
        {"pshader_gl=\n", false, {}, "an empty path"},
        {"Param float a =1\nparam\nparam float\npshader_gl=a.glsl\n", true, {{"float", "", {-1}}},
         "a line of another key adds nothing; a nameless parameter counts"},
    };
    for (const auto& c : cases) {
        // A fresh object for each row, so that parameters and indices start from nothing.
        VoShader s;
        EXPECT_EQ(s.parse(c.text), c.ok) << c.what;
        // The count has to agree before the loop indexes c.params, because a longer list in the
        // shader would read past the end of the wanted one.
        ASSERT_EQ(s.params.count, static_cast<int>(c.params.size())) << c.what;
        for (int i = 0; i < s.params.count; i++) {
            const WantParam got = describe(s.params[i]);
            const WantParam& want = c.params[static_cast<size_t>(i)];
            EXPECT_STREQ(got.kind, want.kind) << c.what << " #" << i;
            EXPECT_EQ(s.params[i]->name, want.name) << c.what << " #" << i;
            // The index counts accepted parameters, not "param" lines: in the row with the unknown
            // vec3 between a and b, b gets 1 and not 2.
            EXPECT_EQ(s.params[i]->registerIndex, i) << c.what << " #" << i;
            // Every parameter points back to the shader that read it, which here is a local
            // object, so the pointer is good only for this round.
            EXPECT_EQ(s.params[i]->shader, &s) << c.what;
            // Exact equality of floats works because the numbers in the table, such as 0.5, 7 or
            // -1, have exact binary forms. A value like 0.1 would need care about its type and
            // rounding.
            EXPECT_EQ(got.values, want.values) << c.what << " #" << i;
        }
    }
}

TEST(ShaderReader, SourcesKeepTheirPathsWithBlanks)
{
    VoShader s;
    // The last key begins with the letters of pshader_gl. Were keys matched by their beginning,
    // no.glsl would replace the path read two lines earlier. The path with a blank in it must
    // arrive whole.
    ASSERT_TRUE(s.parse("pshader=d3d.fx\nvshader=d3d.vs\npshader_gl=data/my shaders/a.glsl\nvshader_gl=v.vert\n"
                        "pshader_gl_extra=no.glsl\n"));
    VoShaderSources* src = s.getSources();
    EXPECT_EQ(src->shader, &s);
    EXPECT_EQ(src->pixelD3D, "d3d.fx");
    EXPECT_EQ(src->vertexD3D, "d3d.vs");
    EXPECT_EQ(src->pixelGL, "data/my shaders/a.glsl");
    EXPECT_EQ(src->vertexGL, "v.vert");
    // Parsing leaves the shader switched on; the value is compared as a number because the tests
    // also assign 0 to it.
    EXPECT_EQ(s.enabled, 1);
}

// ---- drawing ----

// Platform log lines, collected while a test runs.
struct PlatformLog {
    // The listener receives this object's address as its user pointer, so the object must stay
    // where it is until the destructor has run.
    PlatformLog() { KSystem::setLogListener(&PlatformLog::hear, this); }
    // Takes the listener away before the members go; otherwise the next log line would be written
    // into a destroyed vector.
    ~PlatformLog() { KSystem::setLogListener(nullptr, nullptr); }
    // Static because the platform takes a plain function; the object comes back through the user
    // pointer.
    static void hear(const char* line, void* user)
    {
        auto* self = static_cast<PlatformLog*>(user);
        // Guards the vector against a line that arrives from another thread while count walks
        // through it.
        std::lock_guard<std::mutex> hold(self->lock);
        self->lines.push_back(line);
    }
    // Counts lines, not occurrences: a line that contains the part twice adds 1.
    int count(const std::string& part)
    {
        std::lock_guard<std::mutex> hold(lock);
        int n = 0;
        for (const std::string& l : lines)
            n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    std::mutex lock;
    std::vector<std::string> lines;
};

// Shows the clock as a colour: a t of 0.5 is drawn as red 127.5, so 127 or 128, and a t of 1.0 or
// more saturates at 255.
const char* const kClockSource = "uniform float t;\nvoid main()\n{\n    gl_FragColor = vec4(t, 0.0, 0.0, 1.0);\n}\n";
// The sampler bears the name of a GLSL built-in function, texture, and yet the loader has to find
// it under that name. The product with gl_Color keeps the element's own colour in the result.
const char* const kTintSource =
    "uniform sampler2D texture;\nuniform vec4 tint;\n"
    "void main()\n{\n    gl_FragColor = texture2D(texture, gl_TexCoord[0].xy) * tint * gl_Color;\n}\n";
// Ignores both picture and vertex colour, so on a white picture a red pixel proves that the shader
// ran and a white one that it did not.
const char* const kRedSource = "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

// Gives each test an open window and a white picture. A test writes its shader files first and
// then builds a scene, because the scene reader looks for the files while it loads; after that it
// updates, draws and reads pixels from the grabbed frame.
class ShaderTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        openWindow();
        // White is neutral under multiplication, so the grabbed colour is the shader's own factor:
        // a tint of 0.5 shows as about 128.
        writeSolidPng("data/s/white.png", 4, 4, {255, 255, 255, 255});
    }

    // data/shaders/<name>.shader naming <name>.glsl with the given lines.
    void writeShader(const std::string& name, const std::string& source, const std::string& params = "")
    {
        writeFile("data/shaders/" + name + ".glsl", source);
        // The source line comes first and params follows it as it is, so each parameter line
        // passed in has to end with its own line break.
        writeFile("data/shaders/" + name + ".shader", "pshader_gl=data/shaders/" + name + ".glsl\n" + params);
    }
    // A white element covering the window, drawn through <name>.shader.
    static std::string shaded(const std::string& name, float x = 32, float w = 64, float z = 0)
    {
        // The position is the centre: x 32 with width 64 spans 0 to 64, and y 24 with height 48
        // spans 0 to 48.
        return picture(name + ":" + name + ".shader", "white.png", x, 24, w, 48, z);
    }
    static std::string plain(const std::string& name, float x, float w, float z = 0)
    {
        // Without a ":<spec>" part in the name the element gets no shader, which makes it the
        // control beside a shaded one.
        return picture(name, "white.png", x, 24, w, 48, z);
    }
    // Makes the scene names differ (shaded0, shaded1 and so on), so a test that loads several
    // scenes does not ask for the same name twice.
    int scenes = 0;
    // Each call a scene of its own (the content keeps them all).
    VoScene* sceneOf(const std::string& text)
    {
        VoScene* s = loadScene("shaded" + std::to_string(scenes++), text);
        // Shaders are attached by loadScene already; this step opens the pictures, which have to
        // be there before a frame is grabbed.
        s->openResources();
        return s;
    }
};

TEST_F(ShaderTest, AClockAdvancesWithTheSceneOnceEvenWithAClone)
{
    const struct {
        const char* params;
        bool clone;
        // Expected red at the end: 100 ticks of 0.01 s at speed 0.5 bring the clock to 0.5, and
        // 0.5 * 255 is 127.5. A clock advanced by the clone as well would reach 1.0 and show 255.
        int red;
        const char* what;
    } cases[] = {
        {"param time t =0.5\n", false, 128, "0.5 per second over 100 ticks of 0.01 s"},
        {"param time t = 0.5\n", false, 0, "a blank before the speed: speed 0"},
        {"param time t =0.5\n", true, 128, "a clone draws the borrowed clock, which only its owner advances"},
    };
    for (const auto& c : cases) {
        // Each round overwrites the same two files, so the second row gives 0 only if its scene
        // reads them again rather than reusing the first row's shader.
        writeShader("clock", kClockSource, c.params);
        VoScene* s = sceneOf(shaded("clock"));
        NSceneElement* e = element(s, "clock");
        ASSERT_NE(e->shader, nullptr) << c.what;
        if (c.clone) {
            NSceneElement* copy = s->cloneElement(e, "copy");
            ASSERT_EQ(copy->shader, e->shader);
            // Shifts the copy 16 to the right, so it starts at x 16 and the pixel at x 10 belongs
            // to the original alone.
            copy->x.setNumber(48);
        }
        for (int i = 0; i < 100; i++)
            s->update();
        drawAndGrab(s);
        EXPECT_NEAR(at(10, 24).r, c.red, 2) << c.what;
        EXPECT_EQ(at(10, 24).g, 0) << c.what;
        if (c.clone)
            EXPECT_NEAR(at(60, 24).r, c.red, 2) << "the clone: " << c.what;
    }
}

TEST_F(ShaderTest, ATintMultipliesThePicture)
{
    writeShader("tint", kTintSource, "param float4 tint =1,0.5,0.25,1\n");
    VoScene* s = sceneOf(shaded("tint"));
    s->update();
    drawAndGrab(s);
    // The tint 1, 0.5, 0.25 on white gives 255, 127.5 and 63.75; the tolerance of 2 absorbs the
    // rounding.
    EXPECT_TRUE(near(at(32, 24), {255, 128, 64, 255}, 2))
        << at(32, 24).r << "," << at(32, 24).g << "," << at(32, 24).b;
}

TEST_F(ShaderTest, ARandomValueChangesEveryFrameInRangeAndRepeatsWithTheSeed)
{
    // Maps the range 2 to 4 onto 0 to 1, so the whole span of the random value becomes the whole
    // span of red: 3 would be drawn as 127 or 128.
    writeShader("noise", "uniform float v;\nvoid main() { gl_FragColor = vec4((v - 2.0) / 2.0, 0.0, 0.0, 1.0); }\n",
                "param random v =2,4\n");
    VoScene* s = sceneOf(shaded("noise"));
    // Seeds the generator and grabs eight frames without a scene update between them, so a change
    // of colour can come only from drawing.
    auto run = [&](uint32_t seed) {
        KRandomSource::seed(seed);
        std::vector<int> reds;
        for (int i = 0; i < 8; i++) {
            drawAndGrab(s);
            reds.push_back(at(32, 24).r);
        }
        return reds;
    };
    const std::vector<int> first = run(1234);
    int changes = 0;
    for (size_t i = 1; i < first.size(); i++)
        changes += first[i] != first[i - 1] ? 1 : 0;
    // Eight frames give seven neighbouring pairs. Not all seven have to differ, since two close
    // values can round to the same red.
    EXPECT_GE(changes, 5) << "a new draw at every apply";
    for (int r : first) {
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 255);
    }
    // This holds only while drawing is the one thing that takes numbers from KRandomSource between
    // the seed and the last grab; another consumer would shift the sequence.
    EXPECT_EQ(run(1234), first) << "the same seed, the same values";
    EXPECT_NE(run(99), first);
}

TEST_F(ShaderTest, OldAnd330SourcesDrawTheSamePixels)
{
    // Left half red, right half blue, so a swap of the two channels and a mirrored picture
    // coordinate would both show.
    writePng("data/s/halves.png", 8, 4, [](int x, int) {
        return x < 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    });
    // Has several things that a treatment of old sources must get through: a comment ahead of
    // #version, a varying without use, the word texture2D inside a comment as well as in a call,
    // and output through gl_FragData[0].
    const char* const oldForm =
        "// swaps red and blue, green half way\n"
        "#version 120\n"
        "uniform sampler2D texture;\n"
        "varying vec4 unused;\n"
        "void main()\n{\n"
        "    vec4 p = texture2D(texture, gl_TexCoord[0].xy); /* the texture2D picture */\n"
        "    gl_FragData[0] = vec4(p.b, 0.5, p.r, 1.0) * gl_Color;\n}\n";
    // Names its sampler and its output freely, while vTexCoord and vColour are inputs that must
    // match what the vertex stage hands over.
    const char* const newForm =
        "#version 330 core\n"
        "in vec2 vTexCoord;\nin vec4 vColour;\nuniform sampler2D picture;\nout vec4 colour;\n"
        "void main()\n{\n    vec4 p = texture(picture, vTexCoord);\n"
        "    colour = vec4(p.b, 0.5, p.r, 1.0) * vColour;\n}\n";
    std::vector<uint8_t> frames[2];
    const char* const sources[2] = {oldForm, newForm};
    for (int i = 0; i < 2; i++) {
        writeShader("swap", sources[i]);
        VoScene* s = sceneOf(picture("swap:swap.shader", "halves.png", 32, 24, 64, 48));
        ASSERT_NE(element(s, "swap")->shader, nullptr) << i;
        drawAndGrab(s);
        // A copy is needed because the next grab replaces the contents of frame.
        frames[i] = frame;
    }
    // at() reads from frame, which now holds the second grab, so the first one is put back for the
    // colour checks.
    frame = frames[0];
    // Left pixel: red (1, 0, 0) turns into (b, 0.5, r) = (0, 0.5, 1), which is 0, 128, 255.
    EXPECT_TRUE(near(at(8, 24), {0, 128, 255, 255}, 2)) << "left: red became blue";
    EXPECT_TRUE(near(at(56, 24), {255, 128, 0, 255}, 2)) << "right: blue became red";
    // Compared byte for byte without tolerance; through this the colour checks on the first frame
    // hold for the 330 source too.
    EXPECT_EQ(frames[0], frames[1]);
}

TEST_F(ShaderTest, ACompileErrorLogsTheDriverAndLeavesTheElementPlain)
{
    // Must exist before the scene is built, because the source is compiled while the scene loads.
    PlatformLog log;
    writeShader("broken", "void main() { gl_FragColor = vec4(nonsense, 1.0); }\n");
    VoScene* s = sceneOf(shaded("broken"));
    EXPECT_EQ(element(s, "broken")->shader, nullptr);
    EXPECT_EQ(log.count("does not compile"), 1);
    EXPECT_GE(log.count("nonsense"), 1) << "the driver's own message names the word";
    // That message belongs to a .shader file that cannot be read. Here the file is fine and only
    // its source fails, so the two failures stay distinguishable.
    EXPECT_EQ(log.count("Cannot parse shader"), 0);
    drawAndGrab(s);
    EXPECT_TRUE(near(at(32, 24), {255, 255, 255, 255}, 2));
}

TEST_F(ShaderTest, TheSceneReaderFindsTheFileByTheElementsName)
{
    PlatformLog log;
    writeShader("glow", kRedSource);
    writeShader("fx", kRedSource);
    // The file for x does exist, so the null shader expected below comes from the length of the
    // spec and not from a missing file.
    writeShader("x", kRedSource);
    // Four cases: a spec whose file name differs from the element's name, the same spec without a
    // file for the element, a spec of 8 characters, and one with a wrong ending.
    VoScene* s = sceneOf("O glow:fx.shader\nO missing:fx.shader\nO x:x.shader\nO y:y.shaders\n");
    EXPECT_NE(element(s, "glow")->shader, nullptr) << "glow.shader, not fx.shader";
    EXPECT_EQ(element(s, "glow")->shader->owner, element(s, "glow"));
    EXPECT_EQ(element(s, "missing")->shader, nullptr);
    // Only "missing" adds this line. For x and y no file is even tried, or the count would be
    // higher.
    EXPECT_EQ(log.count("Cannot parse shader"), 1);
    EXPECT_EQ(log.count(KSystem::resolveDataPath("data/shaders/missing.shader")), 1)
        << "the resolved path on its own line";
    EXPECT_EQ(element(s, "x")->shader, nullptr) << "a spec of 8 characters is no shader";
    EXPECT_EQ(element(s, "y")->shader, nullptr);
}

TEST_F(ShaderTest, ElementsDrawnAfterAShadedOneDrawPlain)
{
    // Members draw from the last to the first; depth sorts them.
    const struct {
        // The element with the higher z is drawn first: in the first row red at 1 goes before the
        // plain one at 0, and the second row turns that round.
        std::string scene;
        bool drawable;
        const char* what;
    } cases[] = {
        {shaded("red", 16, 32, 1) + plain("after", 48, 32, 0), false, "the plain one after the shaded one"},
        {shaded("red", 16, 32, 0) + plain("before", 48, 32, 1), false, "the plain one before the shaded one"},
        {shaded("red", 16, 32, 1) + plain("after", 48, 32, 0), true, "a shaded drawable picture, then a plain one"},
    };
    writeShader("red", kRedSource);
    for (const auto& c : cases) {
        VoScene* s = sceneOf(c.scene);
        NSceneElement* red = element(s, "red");
        ASSERT_NE(red->shader, nullptr) << c.what;
        // Switches the picture to the drawable kind after loading, so the same shaded element goes
        // through the other kind's drawing and must still leave the renderer unbound.
        if (c.drawable)
            red->content->kind = VoRenderable::kDrawableImage;
        s->update();
        drawAndGrab(s);
        EXPECT_TRUE(near(at(16, 24), {255, 0, 0, 255}, 2)) << c.what;
        EXPECT_TRUE(near(at(48, 24), {255, 255, 255, 255}, 2)) << c.what;
        KRenderer* r = KRenderer::get();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->boundPixelShader(), nullptr) << c.what << ": nothing stays bound";
        // Put back because the scene lives on after this round and its content should again have
        // the kind it was loaded with.
        if (c.drawable)
            red->content->kind = VoRenderable::kSceneImage;
    }
}

TEST_F(ShaderTest, ADisabledShaderBindsNothing)
{
    writeShader("red", kRedSource);
    writeShader("other", kRedSource);
    // Two shaders loaded directly, without a scene or an owning element, so begin and end can be
    // called by hand.
    VoShader a, b;
    ASSERT_TRUE(a.load("data/shaders/red.shader", nullptr));
    ASSERT_TRUE(b.load("data/shaders/other.shader", nullptr));
    KRenderer* r = KRenderer::get();
    ASSERT_NE(r, nullptr);
    a.begin();
    EXPECT_EQ(r->boundPixelShader(), a.getPixelShader());
    a.end();
    EXPECT_EQ(r->boundPixelShader(), nullptr);

    a.enabled = 0;
    a.begin();
    EXPECT_EQ(r->boundPixelShader(), nullptr) << "begin binds nothing";
    // With b bound, an end on the disabled a has something to spoil: had it unbound regardless, b
    // would be gone before its own end.
    b.begin();
    a.end();
    EXPECT_EQ(r->boundPixelShader(), b.getPixelShader()) << "end unbinds nothing";
    b.end();
}

TEST_F(ShaderTest, TheLoaderAddsTheSamplerAfterTheDeclaredParameters)
{
    // kTintSource declares tint but not absent, so one parameter finds its uniform and the other
    // cannot.
    writeShader("tint", kTintSource, "param float4 tint =1,1,1,1\nparam float absent =1\n");
    VoShader s;
    ASSERT_TRUE(s.load("data/shaders/tint.shader", nullptr));
    // Two declared parameters and the sampler, which is appended last so that the declared ones
    // keep indices 0 and 1.
    ASSERT_EQ(s.params.count, 3);
    EXPECT_STREQ(describe(s.params[2]).kind, "texture");
    EXPECT_EQ(s.params[2]->name, "texture");
    EXPECT_EQ(s.params[2]->registerIndex, 2);
    EXPECT_GE(s.params[0]->uniform, 0) << "tint";
    // OpenGL answers -1 for a name the program does not have. Loading succeeds all the same, so an
    // unused parameter line is no error.
    EXPECT_EQ(s.params[1]->uniform, -1) << "a parameter the source does not declare";
    EXPECT_GE(s.params[2]->uniform, 0) << "the renamed sampler answers to \"texture\"";
}

}  // namespace
