// Particles: one tick and one frame of an emitter holding 2,000 live
// particles (update, then draw through the shared batch) against the floor
// of drawing the same 2,000 quads (recorded from one particle frame: same
// picture, places and sizes) as plain batched quads, timed side by side in
// each iteration. "ratio" is particles over floor; "grown" counts particles
// made after the warm-up (it must stay 0: the tick allocates nothing).

#include "KBatch.h"
#include "KGraphic.h"
#include "KRenderer.h"
#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoParticleSystem.h"
#include "VoParticleSystemInstance.h"
#include "VoRenderable.h"
#include "VoScene.h"
#include "VoTexture.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
constexpr int kParticles = 2000;
constexpr int kWidth = 640, kHeight = 480;

// A picture the emitter element shows: one 32x32 frame of one texture.
class Picture : public VoRenderable {
public:
    VoTexture* texture = nullptr;
    VoTexture* getTexture() override { return texture; }
    KGraphic* getGraphic() override { return texture ? texture->picture : nullptr; }
    void getSourceRect(int32_t, float rect[4], bool) override
    {
        rect[0] = rect[1] = 0;
        rect[2] = rect[3] = 32;
    }
    bool getCycleTime(int32_t, int32_t*) override { return false; }
    void lock() override {}
    void unlock() override {}
    void draw(NSceneElement*, float, const float*, const float*) override {}
    void collectResourceNames(NArray<const char*>&) override {}
};

// The texture, recording the quads of one frame when asked.
class RecordingTexture : public VoTexture {
public:
    void drawBatched(const float corners[16]) override
    {
        if (recording)
            recorded.insert(recorded.end(), corners, corners + 16);
        VoTexture::drawBatched(corners);
    }
    bool recording = false;
    std::vector<float> recorded;
};

struct Bench {
    KWindow* window = nullptr;
    VoEngine* engine = nullptr;
    VoContent* content = nullptr;
    KGraphic graphic;
    RecordingTexture texture;
    Picture picture;
    VoParticleSystem definition;
    VoParticleSystemInstance* instance = nullptr;
    std::vector<float> corners;
    int producedAfterWarmUp = 0;

    bool open()
    {
        window = vo_bench::openWindow(kWidth, kHeight, true);
        if (!window)
            return false;
        buildSinCosTables();
        VoEngine* previous = theEngine;
        engine = new VoEngine();
        theEngine = previous;
        std::vector<uint32_t> pixels(32 * 32, 0xC0FFFFFFu);
        if (!graphic.createFromPixels(pixels.data(), 32, 32, false, true))
            return false;
        texture.picture = &graphic;
        texture.width = texture.height = 32;
        picture.texture = &texture;
        VoEngine* outer = theEngine;
        theEngine = engine;
        engine->createBatch();
        content = new VoContent(engine, "main", "main");
        content->prefillParticles();
        VoScene* s = new VoScene(content);
        s->setName("bench");
        content->addScene(s);
        NSceneElement* e = s->addElement("fx");
        e->x.setNumber(320);
        e->y.setNumber(240);
        e->sx.setNumber(1);
        e->sy.setNumber(1);
        e->updateWorldTransform();
        e->content = &picture;
        // 20 a tick living 100 ticks: 2,000 live once full; rotated, tinted
        // and fading, so every part of the drawing runs.
        definition.applyText("E 0\nC 20\nL 1\nS 100 200\nT 80 150\nD 0 360\nV 20 60\nW 0 5\n"
                             "X 16 32 : 4 8\nN 0 90 : 180 360\nR 255 128\nA 255 0\nF 0.1 0.3\n");
        e->particleSystem = &definition;
        instance = content->newParticleInstance();
        instance->start(e, true, s, e, 0, 0);
        for (int i = 0; i < 200; i++)
            instance->update(2);
        producedAfterWarmUp = content->particles.producedParticles;
        texture.recording = true;
        instance->draw(1.0f);
        texture.recording = false;
        corners.swap(texture.recorded);
        theEngine = outer;
        return true;
    }

    void particles()
    {
        VoEngine* outer = theEngine;
        theEngine = engine;
        instance->update(2);
        instance->draw(1.0f);
        KRenderer::get()->finish();
        theEngine = outer;
    }

    void floor()
    {
        VoEngine* outer = theEngine;
        theEngine = engine;
        engine->beginBatch(&texture, 0);
        for (size_t i = 0; i < corners.size(); i += 16)
            engine->batch->addTransformedQuad(&corners[i]);
        engine->endBatch();
        KRenderer::get()->finish();
        theEngine = outer;
    }
};

Bench* bench()
{
    return vo_bench::openedOnce<Bench>();
}
}  // namespace

static void BM_ParticlesOverPlainQuads(benchmark::State& state)
{
    Bench* b = bench();
    if (!b) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    double particleTotal = 0, floorTotal = 0;
    for (auto _ : state) {
        const double p = vo_bench::seconds(&Bench::particles, b);
        const double f = vo_bench::seconds(&Bench::floor, b);
        particleTotal += p;
        floorTotal += f;
        state.SetIterationTime(p);
    }
    state.counters["live"] = b->instance->particles.count;
    state.counters["floor_quads"] = static_cast<double>(b->corners.size() / 16);
    state.counters["ratio"] = floorTotal > 0 ? particleTotal / floorTotal : 0;
    state.counters["particles_us"] = particleTotal * 1e6 / double(state.iterations());
    state.counters["floor_us"] = floorTotal * 1e6 / double(state.iterations());
    state.counters["grown"] = b->content->particles.producedParticles - b->producedAfterWarmUp;
}
BENCHMARK(BM_ParticlesOverPlainQuads)->UseManualTime()->Unit(benchmark::kMicrosecond);
