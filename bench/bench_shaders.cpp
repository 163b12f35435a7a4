// Shaders: drawing 200 picture elements through one pixel shader with three
// parameters (a clock, a tint and a random draw; an owner and its clones)
// against the same 200 elements through the built-in program with the batch
// drawn after each, which is the floor a per-element program change sets.

#include "KGraphic.h"
#include "KImage.h"
#include "KRenderer.h"
#include "KSystem.h"
#include "KWindow.h"
#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoShader.h"

#include "BenchEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// Each round draws the same elements twice, first with their shader and then with it taken off,
// and times both halves with its own clock. The library's reported time covers both halves
// together, so the counters are the figures to compare.
static void BM_Render200ShadedElements(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(640, 480, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    vo_bench::setScreen(640, 480);
    vo_bench::DataFolder data("vo_bench_shaders_");
    data.writePng("data/s/pic.png", 32, 32);
    // The uniform names t, tint and flicker must match the names in the param lines of glow.shader
    // below.
    data.write("data/shaders/glow.glsl",
               "uniform sampler2D texture;\nuniform float t;\nuniform vec4 tint;\nuniform float flicker;\n"
                        "void main() {\n    vec4 p = texture2D(texture, gl_TexCoord[0].xy);\n"
                        "    gl_FragColor = p * tint * (0.75 + 0.25 * sin(t)) * flicker * gl_Color;\n}\n");
    data.write("data/shaders/glow.shader",
               "pshader_gl=data/shaders/glow.glsl\nparam time t =2\nparam float4 tint =1,0.8,0.5,1\n"
               "param random flicker =0.9,1\n");
    data.write("data/s/r.scene", "O glow:glow.shader\nI pic.png\nW 32\nH 32\n");
    // Made after the data folder, so it is destroyed first, while the files it loaded from still
    // exist.
    vo_bench::BenchEngine made(true);
    VoEngine* engine = made.engine;
    VoContent* content = new VoContent(engine, "main", "main");
    VoScene* s = vo_bench::loadScene(content, engine, "r");
    NSceneElement* owner = s->findElement("glow");
    // There is no early return here: the failure skips the measurement but still reaches the
    // delete of the content at the end.
    if (!owner || !owner->shader) {
        state.SkipWithError("the shader did not load");
    } else {
        vo_bench::SeededRandom random;
        // Starts at 1 because the owner is the first of the 200, so 199 clones are made.
        for (int i = 1; i < 200; i++) {
            char name[16];
            std::snprintf(name, sizeof name, "copy%d", i);
            NSceneElement* c = s->cloneElement(owner, name);
            // Gives x from 20 to 619 and y from 20 to 459, which keeps the positions inside the
            // 640 by 480 window.
            c->x.setNumber(static_cast<float>(random.next() % 600 + 20));
            c->y.setNumber(static_cast<float>(random.next() % 440 + 20));
        }
        // Setting up, opening the picture and a first update all happen before the loop, so
        // loading is not charged to the first shaded half.
        s->init();
        s->openResources();
        s->update();
        std::vector<NSceneElement*> members(s->mainGroup.members.begin(), s->mainGroup.members.end());
        double shadedTime = 0, plainTime = 0;
        for (auto _ : state) {
            window->beginFrame();
            const auto t0 = std::chrono::steady_clock::now();
            s->update();
            s->draw(1, nullptr, true);
            // Finishing the renderer inside each timed half keeps drawing left over from one half
            // out of the other's time.
            KRenderer::get()->finish();
            const auto t1 = std::chrono::steady_clock::now();
            // The owner's shader is kept here and handed back to every member after the second
            // half, so the next round starts shaded again. Both swaps lie outside the timed spans.
            VoShader* shader = owner->shader;
            for (NSceneElement* e : members)
                e->shader = nullptr;
            const auto t2 = std::chrono::steady_clock::now();
            s->update();
            // Walks from the last member to the first. The index is a signed int because the loop
            // ends when it falls below zero, which an unsigned one never does.
            for (int i = static_cast<int>(members.size()) - 1; i >= 0; i--) {
                members[static_cast<size_t>(i)]->render(1, true, i);
                // Closing the batch after each element stops neighbours with the same picture from
                // being merged into one draw.
                engine->endBatch();
            }
            KRenderer::get()->finish();
            const auto t3 = std::chrono::steady_clock::now();
            for (NSceneElement* e : members)
                e->shader = shader;
            shadedTime += std::chrono::duration<double>(t1 - t0).count();
            plainTime += std::chrono::duration<double>(t3 - t2).count();
        }
        // Total seconds divided by the rounds and scaled to microseconds for a whole frame of 200
        // elements, not for one element. A ratio of 1.5 would mean the shaded half took half as
        // long again.
        state.counters["shaded_us"] = shadedTime / double(state.iterations()) * 1e6;
        state.counters["flush_each_us"] = plainTime / double(state.iterations()) * 1e6;
        state.counters["ratio"] = plainTime > 0 ? shadedTime / plainTime : 0;
    }
    delete content;
}
BENCHMARK(BM_Render200ShadedElements)->Unit(benchmark::kMicrosecond);
