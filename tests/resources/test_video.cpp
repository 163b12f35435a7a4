// Videos as resources: the archive data source's reads, loading and its two
// failures, the frame words of RGB and packed-alpha clips (Theora and MP4),
// the frame due at each tick, looping, play after the end, focus pauses, a
// damaged clip and frame sizes past the picture caps.

#include "KGraphic.h"
#include "ResourceTest.h"
#include "TheoraVideo.h"
#include "TheoraWriter.h"
#include "VoVideo.h"
#include "support/Mp4Writer.h"

#include <cmath>

namespace {

using namespace vo_res_test;

// The channels are int so that close() can subtract them and get a negative difference instead of
// a wrapped byte.
struct Rgb {
    int r, g, b;
};

// Frame k of the timing clips: a colour that differs in every frame.
Rgb frameColour(int k)
{
    // Red climbs and green falls by 10 per frame, which is more than the tolerance of 8 in
    // close(), so neighbouring frames can't be mistaken for each other. Frame 10 is (100, 150,
    // 40). Frame 25 would repeat frame 0, so a clip needs at most 25 frames to stay unambiguous.
    return {(k * 10) % 250, 250 - (k * 10) % 250, 40};
}

std::string solidClip(int w, int h, int fps, int frames, const std::function<Rgb(int)>& colour)
{
    TheoraWriter writer(w, h, fps);
    EXPECT_TRUE(writer.ok());
    for (int k = 0; k < frames; k++) {
        // The colour is asked once per frame index, and the closing flag is true for the final
        // frame alone.
        const Rgb c = colour(k);
        writer.addSolid(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), k == frames - 1);
    }
    return writer.bytes;
}

class VideoTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        engine->videoManager = new TheoraVideoManager();
        engine->videoManager->setDefaultNumPrecachedFrames(1);
        engine->logCallback = [](const char*, void*) {};
        engine->logLevel = 0;
        // Exact frames: the upload waits for the decoder, as under the harness.
        KHarness::get().enabled = true;
    }
    void TearDown() override
    {
        // The harness is shared by the whole process, so the flag set in SetUp must be cleared
        // here or it would carry over into later tests.
        KHarness::get().enabled = false;
        ResourceTest::TearDown();
    }
    // The acquire raises the count and triggers the load. A load that fails still returns the
    // video, with a null clip, so callers check that first.
    VoVideo* load(const std::string& path)
    {
        VoVideo* v = manager->getVideo(path.c_str());
        manager->acquire(v);
        return v;
    }
    // One tick as the content runs it: the clocks advance, then the frame.
    void tick(VoVideo* v)
    {
        // The update moves the clocks of all the manager's clips, not just this one. At 25 frames
        // a second a frame lasts 0.04 s, which is 4 ticks. Updating before the upload makes tick 4
        // show frame 1.
        engine->videoManager->update(0.01f);
        if (v->isPlaying())
            v->uploadFrame();
    }
    static Rgb wordColour(uint32_t w) { return {int((w >> 16) & 255), int((w >> 8) & 255), int(w & 255)}; }
    static bool close(Rgb got, Rgb want, int tolerance = 8)
    {
        // Each channel is compared on its own. The tolerance is needed because the codecs are
        // lossy and don't return the exact colour written.
        return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
               std::abs(got.b - want.b) <= tolerance;
    }
};

// ---- the data source ----

TEST_F(VideoTest, DataSourceReadsNeverReportMoreThanItRead)
{
    writeFile("data/ten.bin", "0123456789");
    struct Case {
        uint64_t position;
        int ask;
        int want;
        const char* bytes;
    } cases[] = {
        {0, 4, 4, "0123"}, {8, 4, 2, "89"}, {10, 4, 0, ""}, {20, 4, 0, ""}, {3, 0, 0, ""}, {0, 100, 10, "0123456789"},
    };
    // Each case opens a fresh source, so no position carries over. Asking for 4 bytes at position
    // 8 of 10 must give 2, and a position at or past the end must give 0 rather than a negative
    // count.
    for (const Case& c : cases) {
        VoTheoraKanjiDataSource source;
        ASSERT_TRUE(source.open("data/ten.bin"));
        source.fileSize = 10;
        source.seek(c.position);
        char buffer[128] = {};
        EXPECT_EQ(source.read(buffer, c.ask), c.want) << c.position << " " << c.ask;
        EXPECT_EQ(std::string(buffer, size_t(c.want > 0 ? c.want : 0)), c.bytes);
    }
    // A source whose open failed must still answer calls: it reads nothing and stands at position
    // 0.
    VoTheoraKanjiDataSource missing;
    EXPECT_FALSE(missing.open("data/none.bin"));
    char buffer[8];
    EXPECT_EQ(missing.read(buffer, 8), 0);
    EXPECT_EQ(missing.tell(), 0u);
}

// ---- loading ----

TEST_F(VideoTest, MissingAndBrokenFilesReportAndHaveNoClip)
{
    writeFile("data/movies/bad.ogv", "this is a text file, not a video\n");
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"data/movies/nothere.ogv", "Can't open video."},
        {"data/movies/bad.ogv", "Can't create video although its open."},
    };
    for (const Case& c : cases) {
        const int before = logCount(c.message);
        VoVideo* v = manager->getVideo(c.path);
        // Called directly: through acquire, a file that was never there keeps
        // stamp 0 and is quietly not loaded at all.
        v->load(manager);
        EXPECT_EQ(logCount(c.message), before + 1) << c.path;
        EXPECT_EQ(v->clip, nullptr);
        EXPECT_FALSE(v->isPlaying());
        // Playing without a clip still sets the mark, while the upload that follows has to cope
        // with the null clip and leave no frame ready.
        v->play();
        EXPECT_TRUE(v->playing);
        v->uploadFrame();
        EXPECT_FALSE(v->frameReady);
    }
}

TEST_F(VideoTest, FramesBecomeWordsOfAlphaRedGreenBlue)
{
    writeFile("data/movies/rgb.ogv", solidClip(32, 16, 25, 5, [](int) { return Rgb{200, 100, 50}; }));
    writeFile("data/movies/fx_a.ogv", "");
    {
        // Left half red, right half grey 128: alpha 128 in a half-width frame.
        TheoraWriter w(512, 256, 25);
        std::vector<uint8_t> rgba(512 * 256 * 4);
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 512; x++) {
                // Four bytes per pixel, row by row: pixel (300, 2) starts at (2 * 512 + 300) * 4 =
                // 5296.
                uint8_t* p = &rgba[(size_t(y) * 512 + x) * 4];
                const bool left = x < 256;
                p[0] = left ? 255 : 128, p[1] = left ? 0 : 128, p[2] = left ? 0 : 128, p[3] = 255;
            }
        for (int k = 0; k < 3; k++)
            w.addFrame(rgba.data(), k == 2);
        writeFile("data/movies/fx_a.ogv", w.bytes);
    }
    ASSERT_TRUE(vo_test::writeSolidMp4((dir / "data/movies/clip.mp4").string(), 32, 16, 25,
                                       std::vector<vo_test::Colour3>(5, {200, 100, 50})));
    // An ".ogv" holding MP4 plays through the FFmpeg path.
    std::filesystem::copy_file(dir / "data/movies/clip.mp4", dir / "data/movies/mp4inside.ogv");
    // Width is that of the finished picture: the packed clip is stored 512 wide, but half of that
    // is alpha, so 256 is expected.
    struct Case {
        const char* path;
        int width, height;
        Rgb colour;
        int alpha;
    } cases[] = {
        {"data/movies/rgb.ogv", 32, 16, {200, 100, 50}, 255},
        {"data/movies/fx_a.ogv", 256, 256, {255, 0, 0}, 128},
        {"data/movies/clip.mp4", 32, 16, {200, 100, 50}, 255},
        {"data/movies/mp4inside.ogv", 32, 16, {200, 100, 50}, 255},
    };
    for (const Case& c : cases) {
        VoVideo* v = load(c.path);
        ASSERT_NE(v->clip, nullptr) << c.path;
        EXPECT_EQ(v->pixelCount, c.width * c.height) << c.path;
        EXPECT_EQ(v->frameWidth(), c.width);
        EXPECT_EQ(v->alpha != 0, c.alpha != 255);
        EXPECT_TRUE(v->clip->getTimer()->clockStopped()) << "a loaded video waits for play";
        v->play();
        tick(v);
        ASSERT_TRUE(v->frameReady) << c.path;
        // The index lands in the fourth column of the middle row: for 32x16 it is 259, which is
        // row 8, column 3.
        const uint32_t word = v->pixels[c.width * c.height / 2 + 3];
        EXPECT_TRUE(close(wordColour(word), c.colour)) << c.path << " " << std::hex << word;
        EXPECT_NEAR(int(word >> 24), c.alpha, 4) << c.path;
        EXPECT_EQ(v->clip->shownFrames, 1);
        manager->release(v);
        // The test held the one reference, so this release unloads the clip.
        EXPECT_EQ(v->clip, nullptr);
    }
}

TEST_F(VideoTest, FrameSizesPastThePictureCapsDoNotOpen)
{
    // A height of 16 opens in the other tests, so here the width alone is what gets refused.
    writeFile("data/movies/wide.ogv", solidClip(16400, 16, 25, 1, [](int) { return Rgb{1, 2, 3}; }));
    VoVideo* v = load("data/movies/wide.ogv");
    EXPECT_EQ(v->clip, nullptr);
    EXPECT_EQ(logCount("Can't create video although its open."), 1);
    EXPECT_EQ(v->pixels, nullptr);
}

TEST_F(VideoTest, APlayingVideoRefillsOneTexture)
{
    openWindow();
    // A fatal assertion inside a helper returns from the helper only, so the test has to stop
    // itself if the window did not open.
    ASSERT_FALSE(HasFatalFailure());
    writeFile("data/movies/count.ogv", solidClip(16, 16, 25, 25, frameColour));
    VoVideo* v = load("data/movies/count.ogv");
    ASSERT_NE(v->clip, nullptr);
    v->play();
    v->uploadFrame();
    // The name is taken after the first upload and compared after each tick. An unchanged name
    // means that new frames go into the existing texture.
    const unsigned texture = v->picture->prepareTexture();
    ASSERT_NE(texture, 0u);
    for (int t = 1; t <= 40; t++) {
        tick(v);
        ASSERT_EQ(v->picture->prepareTexture(), texture) << "tick " << t;
    }
    // 40 ticks at 4 ticks a frame.
    EXPECT_EQ(v->frameCounter, 10);
    // The picture shows the last frame's colour.
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    ASSERT_TRUE(v->picture->readPixels(argb, w, h));
    ASSERT_EQ(w * h, 256);
    EXPECT_TRUE(close(wordColour(argb[100]), frameColour(10)));
}

// ---- timing ----

TEST_F(VideoTest, FrameKShowsAtTickFourK)
{
    writeFile("data/movies/count.ogv", solidClip(16, 16, 25, 25, frameColour));
    VoVideo* v = load("data/movies/count.ogv");
    ASSERT_NE(v->clip, nullptr);
    EXPECT_EQ(v->clip->getNumFrames(), 25);
    EXPECT_NEAR(v->clip->getDuration(), 1.0f, 1e-4f);
    v->play();
    v->uploadFrame();  // tick 0: frame 0
    // Integer division gives the frame due: tick 7 shows frame 1 and tick 99 shows frame 24, the
    // last. The loop stops short of tick 100, where the clip's one second is over.
    for (int t = 1; t < 100; t++) {
        tick(v);
        ASSERT_EQ(v->frameCounter, t / 4) << "tick " << t;
        ASSERT_TRUE(close(wordColour(v->pixels[0]), frameColour(t / 4))) << "tick " << t;
    }
    // These ticks carry the clock past the end, and the last frame must stay in place.
    for (int t = 0; t < 10; t++)
        tick(v);
    EXPECT_TRUE(v->clip->isFinished());
    EXPECT_FALSE(v->isPlaying());
    EXPECT_EQ(v->frameCounter, 24);
}

TEST_F(VideoTest, ALoopingClipStartsOverAndAFinishedOneRewindsOnPlay)
{
    writeFile("data/movies/count.ogv", solidClip(16, 16, 25, 25, frameColour));
    VoVideo* v = load("data/movies/count.ogv");
    ASSERT_NE(v->clip, nullptr);
    v->clip->setAutoRestart(true);
    v->play();
    std::vector<int> seen;
    for (int t = 1; t <= 150; t++) {
        tick(v);
        if (t == 104 || t == 120)
            seen.push_back(v->frameCounter);
    }
    // The clip lasts 100 ticks, so tick 104 is 4 ticks into the second round, frame 1, and tick
    // 120 is 20 ticks in, frame 5. Without the restart the counter would stay at 24.
    EXPECT_EQ(seen, (std::vector<int>{1, 5}));
    EXPECT_FALSE(v->clip->isFinished());

    v->clip->setAutoRestart(false);
    // The second round is half over at tick 150, so 120 more ticks are sure to pass its end.
    for (int t = 0; t < 120; t++)
        tick(v);
    ASSERT_TRUE(v->clip->isFinished());
    // The element marks it finished; the next play starts from frame 0.
    v->finished = 1;
    v->playing = 0;
    v->play();
    // One tick is 0.01 s, still within frame 0, so the counter shows the rewind.
    tick(v);
    EXPECT_EQ(v->frameCounter, 0);
    EXPECT_TRUE(v->isPlaying());
}

TEST_F(VideoTest, FocusLossPausesRunningVideosOnly)
{
    writeFile("data/movies/a.ogv", solidClip(16, 16, 25, 25, frameColour));
    writeFile("data/movies/b.ogv", solidClip(16, 16, 25, 25, frameColour));
    VoVideo* running = load("data/movies/a.ogv");
    VoVideo* byScript = load("data/movies/b.ogv");
    running->play();
    byScript->play();
    for (int t = 0; t < 20; t++) {
        tick(running);
        // Only the upload is called here, because tick(running) has already advanced both clocks.
        // A second tick would run them at double speed.
        byScript->uploadFrame();
    }
    // Paused before the focus loss, this video must be left alone by resumeVideos().
    byScript->pause();
    const int shown = running->frameCounter;
    manager->pauseVideos();
    EXPECT_TRUE(running->playing) << "still marked, so a play during the pause does nothing";
    // 200 ticks are twice the clip's length, so a clock that kept running would have reached the
    // end.
    for (int t = 0; t < 200; t++)
        tick(running);
    EXPECT_EQ(running->frameCounter, shown);
    manager->resumeVideos();
    EXPECT_TRUE(running->isPlaying());
    EXPECT_FALSE(byScript->playing);
    EXPECT_TRUE(byScript->clip->getTimer()->clockStopped());
    for (int t = 0; t < 4; t++)
        tick(running);
    // Four ticks are exactly one frame, so the clock must have gone on from where it stopped,
    // without catching up on the pause.
    EXPECT_EQ(running->frameCounter, shown + 1);
}

TEST_F(VideoTest, ADamagedClipEndsWithOneLogLine)
{
    // Noisy frames, so the pictures outweigh the headers by far.
    TheoraWriter writer(64, 64, 25);
    // The fixed seed gives the same noise, and so the same input frames, on each run.
    std::mt19937 random(7);
    std::vector<uint8_t> rgba(64 * 64 * 4);
    for (int k = 0; k < 50; k++) {
        for (uint8_t& b : rgba)
            b = uint8_t(random());
        writer.addFrame(rgba.data(), k == 49);
    }
    std::string bytes = writer.bytes;
    // Keep the headers and the last page, spoil a stretch in the middle.
    for (size_t i = bytes.size() / 2; i < bytes.size() * 3 / 4; i++)
        bytes[i] = char(i * 7);
    writeFile("data/movies/broken.ogv", bytes);
    VoVideo* v = load("data/movies/broken.ogv");
    ASSERT_NE(v->clip, nullptr);
    v->play();
    int t = 0;
    // The 50 frames last 200 ticks. The limit of twice that turns a clip that never ends into a
    // failed check instead of an endless loop.
    for (; t < 400 && !v->clip->isFinished(); t++)
        tick(v);
    EXPECT_TRUE(v->clip->isFinished());
    // Further ticks after the end must not log the damage again.
    for (int k = 0; k < 50; k++)
        tick(v);
    EXPECT_EQ(logCount("Video: data/movies/broken.ogv"), 1);
}

}  // namespace
