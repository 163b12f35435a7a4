// Scripts parsed, linked and run against the small test content: script
// files written into a temporary data folder, a tick driver that applies the
// five passes to the root and office scripts, and a stand-in built on the
// execution model for "on" (raised signals with an active value).
#pragma once

#include "KSystem.h"
#include "ScriptFixture.h"
#include "VoScriptCommandTable.h"
#include "VoScriptCommands.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace script_test {
inline float numberOf(const NValue* v, float fallback)
{
    return v && v->isNumber() ? v->number : fallback;
}

inline VoScriptSignal* signalOf(VoScript* s, VoScriptCommand* st)
{
    NValue* v = s->resolve(st->param(0), false);
    return v && v->kind == NVALUE_SIGNAL ? v->as<VoScriptSignal>() : nullptr;
}

inline void on(VoScript* s, VoScriptCommand* st)
{
    VoScriptSignal* sig = signalOf(s, st);
    if (sig && sig->raised && numberOf(&sig->activeValue, 0) > 0.5f)
        st->runBlockParam(s, 1, true);
}
}  // namespace script_test

class ScriptRunFixture : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        VoScriptCommandTable::setParameterCounts();
        const struct {
            const char* name;
            VoScriptCommandHandler handler;
        } standIns[] = {
            {"on", &script_test::on},
        };
        for (const auto& s : standIns) {
            VoScriptCommandInfo* row = VoScriptCommandTable::findByText(s.name);
            saved.push_back({row, row->handler});
            row->handler = s.handler;
        }
        savedDataFolder = KSystem::dataFolder();
        folder = std::filesystem::temp_directory_path() /
                 ("vo_script_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "data" / "scripts");
        KSystem::setDataFolder(folder.string());
    }

    void TearDown() override
    {
        for (const auto& s : saved)
            s.first->handler = s.second;
        KSystem::setDataFolder(savedDataFolder);
        std::filesystem::remove_all(folder);
        ScriptFixture::TearDown();
    }

    void writeFile(const std::string& gamePath, const std::string& text)
    {
        const std::filesystem::path p = folder / gamePath;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    // Parses text as the office scene's script and runs the load passes.
    void load(const char* text, VoScript* into = nullptr)
    {
        VoScript* s = into ? into : script;
        s->parseText(text, &s->topBlock, s->scene->name, false);
        s->linkAndDeclare();
        s->runInitBlocks();
    }

    // n ticks of the five passes over the root and office scripts, with the
    // busy flag turned over at each tick's start as the content does.
    void tick(int n)
    {
        using Pass = void (VoScript::*)();
        static const Pass kPasses[] = {&VoScript::tickAfterClosures, &VoScript::tickSignals,
                                       &VoScript::tickWaitClosures, &VoScript::runTopBlock,
                                       &VoScript::resetSignals};
        for (int i = 0; i < n; i++) {
            content->busy = content->busyCount > 0;
            content->busyCount = 0;
            content->completedTasks = 0;
            for (Pass pass : kPasses)
                for (VoScript* s : {root->script, office->script})
                    (s->*pass)();
        }
    }

    NValue* var(const char* name, VoScript* in = nullptr) { return (in ? in : script)->findVariable(name)->value; }
    float num(const char* name, VoScript* in = nullptr) { return script_test::numberOf(var(name, in), -999); }

    // The messages that are script errors, in order.
    std::vector<std::string> errors() const
    {
        std::vector<std::string> out;
        for (const std::string& m : messages)
            if (m.rfind("Error", 0) == 0)
                out.push_back(m);
        return out;
    }

    std::vector<std::pair<VoScriptCommandInfo*, VoScriptCommandHandler>> saved;
    std::filesystem::path folder;
    std::string savedDataFolder;
};
