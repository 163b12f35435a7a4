// Parsing and linking a megabyte of script text (tasks with init blocks of
// "set", "add" and "if"), against "luac5.4 -p" on a Lua file of about the
// same size and statement count; the ratio is kept as a counter.

#include "BenchLua.h"
#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptCommandTable.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {
// The size check runs before each unit is appended, so the text ends at 1,048,576 bytes or at most
// one unit beyond that.
constexpr size_t kTextSize = 1 << 20;
// Counts set, add, if, the set in each branch, and print. Both generators must keep six statements
// per unit, or the two sides stop doing comparable work.
constexpr int kStatementsPerUnit = 6;

// Units of the same shape in both languages; 64 distinct variables, as a
// scene's script has, not one per statement.
std::string scriptText(int* statements)
{
    std::string text;
    char unit[512];
    int n = 0;
    for (int i = 0; text.size() < kTextSize; i++) {
        // With i = 65 this gives task t_65, which sets #v1 to 65, adds 2 and then tests #v1. The
        // task name is new in every unit, while the variable names repeat after 64 units.
        std::snprintf(unit, sizeof(unit),
                      "task t_%d $door {\n init {\n  set #v%d %d\n  add #v%d 2\n  if #v%d > 2 { set #w%d 1 } else { set #w%d 0 }\n"
                      "  print #v%d done\n }\n}\n",
                      i, i % 64, i, i % 64, i % 64, i % 64, i % 64, i % 64);
        text += unit;
        n += kStatementsPerUnit;
    }
    *statements = n;
    return text;
}

// Takes the count reported by scriptText, so both texts hold the same number of units: 600
// statements give 100 functions. Equal counts matter here, equal byte lengths are not enforced.
std::string luaText(int statements)
{
    std::string text;
    char unit[512];
    for (int i = 0; i * kStatementsPerUnit < statements; i++) {
        std::snprintf(unit, sizeof(unit),
                      "function t_%d()\n  v%d = %d\n  v%d = v%d + 2\n  if v%d > 2 then w%d = 1 else w%d = 0 end\n"
                      "  print(v%d, \"done\")\nend\n",
                      i, i % 64, i, i % 64, i % 64, i % 64, i % 64, i % 64, i % 64);
        text += unit;
    }
    return text;
}

void BM_ScriptParseAndLink(benchmark::State& state)
{
    VoEngine engine;
    VoScriptCommandTable::setParameterCounts();
    VoContent content(&engine, "main", "main");
    VoScene* root = new VoScene(&content);
    root->setName("game");
    content.addScene(root);
    int statements = 0;
    // Built once before the loop, so generating the text is never part of the measured time.
    const std::string text = scriptText(&statements);
    double seconds = 0;
    for (auto _ : state) {
        // Each round parses into a new scene, so no variables or tasks are left over from the
        // round before. The scene is not added to the content, and the loop deletes it itself.
        VoScene* scene = new VoScene(&content);
        scene->setName("office");
        NSceneElement* door = scene->addElement("door");
        // Every generated task names $door, so the variable is bound to a real element before the
        // text is parsed.
        scene->script->findVariable("$door", &door->selfValue);
        // This clock covers parsing and linking only. The library's own time, and the byte rate
        // derived from it, also include making and deleting the scene.
        const auto start = std::chrono::steady_clock::now();
        scene->script->parseText(text.c_str(), &scene->script->topBlock, "office", false);
        scene->script->linkAndDeclare();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(scene->script->topBlock.statements.count);
        delete scene;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["statements"] = statements;
    const double ours = seconds / static_cast<double>(state.iterations());
    if (!bench_lua::onPath("luac5.4")) {
        state.SetLabel("luac5.4 not on PATH: no comparison");
        return;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::filesystem::path lua = dir / "vo_bench_parse.lua";
    const std::filesystem::path empty = dir / "vo_bench_empty.lua";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before luac5.4 reads it.
    std::ofstream(lua) << luaText(statements);
    std::ofstream(empty) << "";
    // The tool's start-up is measured on an empty file and taken off.
    double startup = 1e9, theirs = 1e9;
    // The smallest of five runs is kept for each file, which drops runs slowed by other load. A
    // negative result is a failed run and is ignored.
    for (int i = 0; i < 5; i++) {
        const double e = bench_lua::run("luac5.4 -p " + empty.string());
        const double t = bench_lua::run("luac5.4 -p " + lua.string());
        if (e >= 0 && e < startup)
            startup = e;
        if (t >= 0 && t < theirs)
            theirs = t;
    }
    std::filesystem::remove(lua);
    std::filesystem::remove(empty);
    // Still at the starting value means no run on the full file succeeded, so no comparison
    // counters are set.
    if (theirs >= 1e9)
        return;
    // For example, 0.050 s less a start-up of 0.002 s leaves 0.048 s, shown as 48 ms. The lower
    // bound of one microsecond keeps the divisor below positive when the two times are nearly
    // equal.
    const double luac = theirs - startup > 1e-6 ? theirs - startup : 1e-6;
    state.counters["luac_ms"] = luac * 1e3;
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["ratio_vs_luac"] = ours / luac;
}
BENCHMARK(BM_ScriptParseAndLink)->Unit(benchmark::kMillisecond);
}  // namespace
