// One input tick of a scene of 200 enabled actions with "on_click" and
// "on_hover" (the registration pass, the hit test of 200 elements, the five
// script passes that dispatch the click and the hover), against the same
// scene's five script passes without input, timed side by side in the same
// run; "ratio" is the input tick's time over the passes'.

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptCommandTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int kTasks = 200;
constexpr int kColumns = 20;
constexpr float kCell = 40;

struct InputScene {
    VoEngine engine;
    VoContent content{&engine, "main", "main"};
    VoScene* root = nullptr;
    VoScene* office = nullptr;

    InputScene()
    {
        VoScriptCommandTable::setParameterCounts();
        screenWidth = screenFullWidth = screenNormalWidth = 1024;
        screenHeight = 768;
        screenOffsetX = screenOffsetY = 0;
        root = new VoScene(&content);
        root->setName("game");
        content.addScene(root);
        office = new VoScene(&content);
        office->setName("office");
        content.addScene(office);
        std::string text;
        for (int i = 0; i < kTasks; i++) {
            char name[16];
            std::snprintf(name, sizeof name, "e%03d", i);
            NSceneElement* e = office->addElement(name);
            e->world.x = (static_cast<float>(i % kColumns) + 0.5f) * kCell;
            e->world.y = (static_cast<float>(i / kColumns) + 0.5f) * kCell;
            e->world.w = e->world.h = kCell;
            office->script->findVariable((std::string("$") + name).c_str(), &e->selfValue);
            text += std::string("action t") + name + " $" + name +
                    " {\n init {\n  enable\n }\n on_click {\n  add #clicks 1\n }\n on_hover {\n  add #hovers 1\n }\n}\n";
        }
        VoScript* s = office->script;
        s->parseText(text.c_str(), &s->topBlock, "office", false);
        s->linkAndDeclare();
        s->runInitBlocks();
        content.activeScene = office;
    }

    void passes()
    {
        VoScript* s = office->script;
        s->tickAfterClosures();
        s->tickSignals();
        s->tickWaitClosures();
        s->runTopBlock();
        s->resetSignals();
    }

    // The content's input steps for the scene: the slots cleared, the
    // pointer on element k with a click, the scene's input, entered and left.
    void inputTick(int k)
    {
        content.lastHoveredElement = content.slots.hoveredElement;
        content.slots = VoContent::InputSlots();
        content.clearItemUseTargets();
        content.pointer = {(static_cast<float>(k % kColumns) + 0.5f) * kCell,
                           (static_cast<float>(k / kColumns) + 0.5f) * kCell};
        content.clicked = true;
        office->runScripts();
        VoContent::InputSlots& s = content.slots;
        if (s.hoveredElement && s.hoveredElement != content.lastHoveredElement)
            s.enteredElement = s.hoveredElement;
        if (content.lastHoveredElement && content.lastHoveredElement != s.hoveredElement)
            s.leftElement = content.lastHoveredElement;
        passes();
        content.clicked = false;
    }
};

void BM_InputTickOf200Tasks(benchmark::State& state)
{
    InputScene scene;
    double inputTime = 0, passTime = 0;
    int k = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // The last element hit is the one at the bottom of the list: the
        // whole list is visited.
        scene.inputTick(k++ % 2 ? kTasks - 1 : kTasks - 2);
        const auto t1 = std::chrono::steady_clock::now();
        scene.content.slots = VoContent::InputSlots();
        scene.passes();
        const auto t2 = std::chrono::steady_clock::now();
        inputTime += std::chrono::duration<double>(t1 - t0).count();
        passTime += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["input_tick_us"] = inputTime / n * 1e6;
    state.counters["passes_us"] = passTime / n * 1e6;
    state.counters["ratio"] = passTime > 0 ? inputTime / passTime : 0;
    VoScript* s = scene.office->script;
    const NValue* clicks = s->findVariable("#clicks")->value;
    if (!clicks->isNumber() || clicks->number < 1)
        state.SkipWithError("no click reached its handler");
}
BENCHMARK(BM_InputTickOf200Tasks)->Unit(benchmark::kMicrosecond);

}  // namespace
