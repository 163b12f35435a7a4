// vo-harness: runs the real game headless from a scenario of one command a
// line (run frames, inject focus, power, mouse and close, set the desktop and
// device limits, grab frames) and prints what the engine and platform report.
// Its command words and output lines are an interface: add, never rename.

#include "KHarness.h"
#include "KImage.h"
#include "KInput.h"
#include "KSound.h"
#include "KSystem.h"
#include "KTextCodec.h"
#include "KWindow.h"
#include "NValue.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoEngineInput.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoSound.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace {

struct Harness {
    std::istream* scenario = nullptr;
    long long frames = 0;
    long long remaining = 0;  // frames still to run for the current "run"
    bool ended = false;
    bool releasePending = false;  // "click": the button goes up next tick
    int releaseButton = 0;        // which one
    // "drag": the pointer moves one step a tick, then the button goes up.
    struct Drag {
        bool active = false;
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int steps = 0, done = 0;
    } drag;
    // "type": code points still to deliver, one a frame.
    std::vector<uint32_t> typing;
    size_t typed = 0;
};

Harness harness;

void say(const char* format, const std::string& text)
{
    std::printf(format, text.c_str());
    std::fflush(stdout);
}

KWindow* window()
{
    return KWindow::current();
}

void postEvent(int type)
{
    if (!window())
        return;
    KEvent e;
    e.type = type;
    window()->postEvent(e);
}

// A window event as the platform gives it, queued for the next pump.
void postKeyPress(int keyIndex)
{
    if (!window())
        return;
    KEvent e;
    e.type = K_EVENT_KEY_PRESS;
    e.keyCode = keyIndex;
    window()->postEvent(e);
}

void postCharacter(uint32_t codePoint)
{
    if (!window())
        return;
    KEvent e;
    e.type = K_EVENT_CHAR;
    e.character = codePoint;
    KTextCodec::encode(codePoint, KTextCodec::kUtf8, e.text, sizeof e.text - 1);
    window()->postEvent(e);
}

// button 0 primary, 1 secondary (the event counts them from 1).
void postPress(int button)
{
    if (!window())
        return;
    KEvent e;
    e.type = K_EVENT_MOUSE_PRESS;
    e.button = button + 1;
    e.x = KInput::mouseX();
    e.y = KInput::mouseY();
    window()->postEvent(e);
}

// The next typed character goes out; false when none is left.
bool typeNext()
{
    if (harness.typed >= harness.typing.size())
        return false;
    postCharacter(harness.typing[harness.typed++]);
    KHarness::get().forcedTicks = 1;
    return true;
}

using Args = std::vector<std::string>;

int toInt(const Args& a, size_t i, int fallback = 0)
{
    return i < a.size() ? std::atoi(a[i].c_str()) : fallback;
}

float toFloat(const Args& a, size_t i)
{
    return static_cast<float>(std::atof(i < a.size() ? a[i].c_str() : "0"));
}

// A data-folder path of a scenario word: relative, climbing nowhere out,
// and resolving under the data folder.
bool insideData(const std::string& word, std::string* out)
{
    if (word.empty() || word[0] == '/' || word[0] == '\\' || word.find(':') != std::string::npos)
        return false;
    if (!KSystem::resolveDataPathForWriting(word.c_str(), out))
        return false;
    const std::string root = KSystem::dataFolder() + "/";
    return out->compare(0, root.size(), root) == 0;
}

// "right" as the word after the others names the secondary button.
int buttonOf(const Args& a, size_t i)
{
    return i < a.size() && a[i] == "right" ? 1 : 0;
}

VoContent* content()
{
    VoEngine* e = theGame ? theGame->engine : nullptr;
    return e ? e->current : nullptr;
}

// "KIND TEXT" of a script reference, resolved as a script would: in the
// active scene's script, or the scene the reference names ("office:#a").
std::string describe(const std::string& ref)
{
    static const char* const kKinds[] = {"none",     "number", "string", "none",   "element", "group",  "scene",
                                         "item",     "sound",  "function", "task", "signal",  "block",  "variable",
                                         "array",    "none",   "none",   "none",   "none",    "object", "number"};
    VoContent* c = content();
    VoScene* scene = c ? (c->activeScene ? c->activeScene : c->rootScene) : nullptr;
    std::string rest = ref;
    // "SCENE:REF": the scene's full name, then a reference read in its
    // script. Words that start with a prefix, "x'" forms and "::" objects
    // are the script's own and pass unchanged.
    const size_t colon = ref.find(':');
    const bool named = colon != std::string::npos && colon > 0 && ref.compare(colon, 2, "::") != 0 &&
                       std::strchr("#$%", ref[0]) == nullptr && ref.find('\'') == std::string::npos;
    if (named && c) {
        scene = c->findScene(ref.substr(0, colon).c_str());
        rest = ref.substr(colon + 1);
        if (!scene)
            say("error: no scene %s\n", ref.substr(0, colon));
    }
    if (!scene || !scene->script)
        return "none ?";
    // The word's value stays with the script: a "#&" reference keeps the
    // slot it was parsed into.
    NValue* word = scene->script->newValue();
    scene->script->parseReference('v', rest.c_str(), word);
    NValue* v = scene->script->resolve(word, false);
    // A variable reference shows the value it refers to.
    for (int depth = 0; v && v->kind == NVALUE_VARIABLE && depth < 8; depth++) {
        VoScriptVariable* var = v->as<VoScriptVariable>();
        v = var ? var->value : nullptr;
    }
    if (!v)
        return "none ?";
    char text[512] = {};
    formatValue(v, text, sizeof text);
    const int kind = v->kind >= 0 && v->kind <= 20 ? v->kind : 0;
    return std::string(kKinds[kind]) + " " + text;
}

// Each command returns the frames it asks the game to run (0: none).
struct Command {
    const char* word;
    long long (*run)(const Args& args);
};

const Command commands[] = {
    {"run", [](const Args& a) -> long long { return toInt(a, 1, 1) > 0 ? toInt(a, 1, 1) : 0; }},
    {"focus", [](const Args& a) -> long long {
         const bool on = a.size() > 1 && a[1] == "on";
         KHarness::get().active = on;
         postEvent(on ? K_EVENT_ACTIVATED : K_EVENT_DEACTIVATED);
         return 0;
     }},
    {"suspend", [](const Args&) -> long long { postEvent(K_EVENT_POWER_SUSPEND); return 0; }},
    {"resume-power", [](const Args&) -> long long { postEvent(K_EVENT_POWER_RESUME); return 0; }},
    {"close", [](const Args&) -> long long {
         if (window())
             window()->setQuitRequested(true);
         return 0;
     }},
    {"desktop", [](const Args& a) -> long long {
         KHarness::get().desktopWidth = toInt(a, 1);
         KHarness::get().desktopHeight = toInt(a, 2);
         return 0;
     }},
    {"max-texture", [](const Args& a) -> long long { KHarness::get().maxTextureSize = toInt(a, 1); return 0; }},
    // fullscreen-fails [on|off|enter]: "enter" refuses only switches into
    // fullscreen (leaving it still works).
    {"fullscreen-fails", [](const Args& a) -> long long {
         const bool enter = a.size() > 1 && a[1] == "enter";
         KHarness::get().fullscreenFails = !(a.size() > 1 && (a[1] == "off" || enter));
         KHarness::get().fullscreenEnterFails = enter;
         return 0;
     }},
    {"window", [](const Args&) -> long long {
         KWindow* w = window();
         std::printf("window fullscreen %d aspect-locked %d cursor-shown %d switches %d\n",
                     w && w->isFullScreen() ? 1 : 0, w && w->isAspectLocked() ? 1 : 0,
                     w && w->systemCursorShown() ? 1 : 0, w ? w->fullScreenSwitches() : 0);
         std::fflush(stdout);
         return 0;
     }},
    {"mouse-down", [](const Args& a) -> long long {
         KInput::setButton(buttonOf(a, 1), true);
         postPress(buttonOf(a, 1));
         return 0;
     }},
    {"mouse-up", [](const Args& a) -> long long { KInput::setButton(buttonOf(a, 1), false); return 0; }},
    // move X Y: the pointer to game units (X, Y); the window is opened at the
    // drawing area's size, so they are also its pixels.
    {"move", [](const Args& a) -> long long {
         KInput::setMousePosition(static_cast<float>(std::atof(a.size() > 1 ? a[1].c_str() : "0")),
                                  static_cast<float>(std::atof(a.size() > 2 ? a[2].c_str() : "0")));
         return 0;
     }},
    // click X Y [right]: move there, press in one tick, release in the next.
    {"click", [](const Args& a) -> long long {
         KInput::setMousePosition(toFloat(a, 1), toFloat(a, 2));
         harness.releaseButton = buttonOf(a, 3);
         KInput::setButton(harness.releaseButton, true);
         postPress(harness.releaseButton);
         KHarness::get().forcedTicks = 1;
         harness.releasePending = true;
         return 1;
     }},
    // drag X1 Y1 X2 Y2 N: press at (X1, Y1), move in a straight line to
    // (X2, Y2) over N ticks, release in the tick after.
    {"drag", [](const Args& a) -> long long {
         Harness::Drag& d = harness.drag;
         d.x1 = toFloat(a, 1);
         d.y1 = toFloat(a, 2);
         d.x2 = toFloat(a, 3);
         d.y2 = toFloat(a, 4);
         d.steps = toInt(a, 5, 1) > 0 ? toInt(a, 5, 1) : 1;
         d.done = 0;
         d.active = true;
         KInput::setMousePosition(d.x1, d.y1);
         KInput::setButton(0, true);
         KHarness::get().forcedTicks = 1;
         return 1;
     }},
    // copy SRC DST: a data file copied to another inside the data folder,
    // which gets a new stamp.
    {"copy", [](const Args& a) -> long long {
         std::string from, to;
         if (a.size() < 3 || !insideData(a[1], &from) || !insideData(a[2], &to)) {
             say("error: copy outside the data folder %s\n", a.size() > 2 ? a[1] + " " + a[2] : "");
             return 0;
         }
         std::ifstream in(from, std::ios::binary);
         std::string bytes;
         if (in.is_open())
             bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
         if (!in.is_open() || !KSystem::writeFileAtomic(to, bytes.data(), bytes.size()))
             say("error: cannot copy %s\n", a[1] + " " + a[2]);
         return 0;
     }},
    {"key", [](const Args& a) -> long long {
         // "return" is the other name of the Enter key.
         const std::string name = a.size() > 1 && a[1] == "return" ? "enter" : a.size() > 1 ? a[1] : "";
         const int index = findEngineKey(name.c_str());
         if (index < 0) {
             say("error: unknown key %s\n", a.size() > 1 ? a[1] : "");
             return 0;
         }
         const bool down = a.size() > 2 && a[2] == "down";
         KInput::setKey(kEngineKeys[index].code, down);
         // A press also reaches the window's handler, as a keyboard's does;
         // Enter gives its character too.
         if (down) {
             postKeyPress(index);
             if (name == "enter")
                 postCharacter(13);
         }
         // The lock keys flip their toggle on each press, as a keyboard does.
         if (down && index == kKeyNumLock)
             KInput::setToggles(!KInput::isNumLockOn(), KInput::isScrollLockOn());
         if (down && index == kKeyScrollLock)
             KInput::setToggles(KInput::isNumLockOn(), !KInput::isScrollLockOn());
         return 0;
     }},
    // type TEXT: the characters of TEXT (UTF-8; its words joined by one
    // blank) as character events, one a frame of one tick.
    {"type", [](const Args& a) -> long long {
         std::string text;
         for (size_t i = 1; i < a.size(); i++)
             text += (i > 1 ? " " : "") + a[i];
         harness.typing.clear();
         harness.typed = 0;
         uint32_t cp = 0;
         for (size_t at = 0, n; at < text.size() && (n = KTextCodec::decodeUtf8(text.c_str() + at, &cp)) > 0;
              at += n)
             harness.typing.push_back(cp);
         return typeNext() ? 1 : 0;
     }},
    {"shot", [](const Args& a) -> long long {
         std::vector<uint8_t> rgba;
         int w = 0, h = 0;
         if (a.size() < 2 || !window() || !window()->readFrame(rgba, w, h) ||
             !KImage::savePng(a[1].c_str(), rgba.data(), w, h))
             say("error: cannot write frame %s\n", a.size() > 1 ? a[1] : "");
         return 0;
     }},
    // touch FILE: writes a data file again, unchanged, so that its stamp is
    // new and the next reload takes it.
    {"touch", [](const Args& a) -> long long {
         const std::string path = a.size() > 1 ? KSystem::resolveDataPath(a[1].c_str()) : std::string();
         std::ifstream in(path, std::ios::binary);
         std::string bytes;
         if (in.is_open())
             bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
         if (!in.is_open() || !KSystem::writeFileAtomic(path, bytes.data(), bytes.size()))
             say("error: cannot touch %s\n", a.size() > 1 ? a[1] : "");
         return 0;
     }},
    // tick N: the next frame runs exactly N logic ticks. A scene switch in
    // the frame before leaves the content a single tick for the next one
    // (a real clock makes no catch-up ticks for the switch), which would
    // swallow all but the first of the N asked for.
    {"tick", [](const Args& a) -> long long {
         KHarness::get().forcedTicks = toInt(a, 1, 1) > 0 ? toInt(a, 1, 1) : 1;
         if (VoContent* c = content())
             c->singleTick = false;
         return 1;
     }},
    {"get", [](const Args& a) -> long long {
         if (a.size() < 2)
             return 0;
         say("%s\n", "value " + a[1] + " = " + describe(a[1]));
         return 0;
     }},
    {"scene", [](const Args&) -> long long {
         VoContent* c = content();
         say("scene %s\n", c && c->activeScene && c->activeScene->name ? c->activeScene->name : "none");
         return 0;
     }},
    // goto-scene NAME: the content enters that scene at once (the switch
    // without a transition).
    {"goto-scene", [](const Args& a) -> long long {
         VoContent* c = content();
         VoScene* target = c && a.size() > 1 ? c->findScene(c->engine->intern(a[1].c_str())) : nullptr;
         if (!target) {
             say("error: no scene %s\n", a.size() > 1 ? a[1] : "");
             return 0;
         }
         c->gotoScene(target);
         return 0;
     }},
    // sounds: every sound sounding now (not halted, finished or paused),
    // sorted by path, then "sounds end".
    {"sounds", [](const Args&) -> long long {
         VoEngine* e = theGame ? theGame->engine : nullptr;
         std::vector<std::string> rows;
         for (VoResource* r = e && e->resources ? e->resources->firstCreated : nullptr; r; r = r->nextCreated) {
             if (r->type != VoResource::kSound)
                 continue;
             KSound* k = static_cast<VoSound*>(r)->platformSound;
             if (!k || !k->isSounding() || k->isPaused() || KSound::isSuspended())
                 continue;
             char row[600];
             std::snprintf(row, sizeof row, "sound %s volume %.2f loop %d", r->path ? r->path : "",
                           std::clamp(k->volume, 0, 100) / 100.0, k->isLooping() ? 1 : 0);
             rows.push_back(row);
         }
         std::sort(rows.begin(), rows.end());
         for (const std::string& row : rows)
             say("%s\n", row);
         say("%s\n", std::string("sounds end"));
         return 0;
     }},
    // crash: the process ends at once, as a power cut would (no shutdown,
    // nothing flushed or written, nothing more printed).
    {"crash", [](const Args&) -> long long { std::_Exit(0); }},
    // disk-full on|off: atomic writes into the state folder fail (ENOSPC).
    {"disk-full", [](const Args& a) -> long long {
         KHarness::get().diskFull = !(a.size() > 1 && a[1] == "off");
         return 0;
     }},
    // files: "file PATH SIZE" for every file under the state folder, sorted,
    // then "files end".
    {"files", [](const Args&) -> long long {
         namespace fs = std::filesystem;
         const fs::path root = KHarness::get().stateFolder;
         std::vector<std::string> rows;
         std::error_code ec;
         for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
             if (it->is_regular_file(ec))
                 rows.push_back("file " + it->path().lexically_relative(root).string() + " " +
                                std::to_string(it->file_size(ec)));
         std::sort(rows.begin(), rows.end());
         for (const std::string& row : rows)
             say("%s\n", row);
         say("%s\n", std::string("files end"));
         return 0;
     }},
    {"engine", [](const Args&) -> long long {
         VoEngine* e = theGame ? theGame->engine : nullptr;
         std::printf("engine loaded %d active %d ticks %lld\n", e && e->loaded ? 1 : 0, e && e->active ? 1 : 0,
                     e ? e->tickCount : 0LL);
         std::fflush(stdout);
         return 0;
     }},
};

// Runs scenario lines until one asks for frames; at the end asks to close.
void readCommands()
{
    std::string line;
    while (!harness.ended) {
        if (!std::getline(*harness.scenario, line)) {
            harness.ended = true;
            if (window())
                window()->setQuitRequested(true);
            return;
        }
        // A line whose first word starts with "#" is a comment ("#" inside a
        // line belongs to script references such as "##main_scene").
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '#')
            continue;
        std::istringstream words(line);
        Args args;
        for (std::string w; words >> w;)
            args.push_back(w);
        if (args.empty())
            continue;
        const Command* found = nullptr;
        for (const Command& c : commands)
            if (args[0] == c.word)
                found = &c;
        if (!found) {
            say("error: unknown command %s\n", args[0]);
            continue;
        }
        const long long n = found->run(args);
        if (n > 0) {
            harness.remaining = n;
            return;
        }
    }
}

void frameHook(void*)
{
    harness.frames++;
    if (harness.remaining > 0 && --harness.remaining > 0)
        return;
    Harness::Drag& d = harness.drag;
    if (d.active) {
        if (d.done < d.steps) {
            d.done++;
            const float t = static_cast<float>(d.done) / static_cast<float>(d.steps);
            KInput::setMousePosition(d.x1 + (d.x2 - d.x1) * t, d.y1 + (d.y2 - d.y1) * t);
        } else {
            d.active = false;
            KInput::setButton(0, false);
        }
        KHarness::get().forcedTicks = 1;
        harness.remaining = 1;
        return;
    }
    if (typeNext()) {
        harness.remaining = 1;
        return;
    }
    if (harness.releasePending) {
        harness.releasePending = false;
        KInput::setButton(harness.releaseButton, false);
        KHarness::get().forcedTicks = 1;
        harness.remaining = 1;
        return;
    }
    readCommands();
}

void engineLog(const char* message, void*)
{
    say("log: %s\n", message);
}

void platformLog(const char* line, void*)
{
    say("plog: %s\n", line);
}

void messageBox(const char* title, const char* text, void*)
{
    std::printf("msgbox: %s | %s\n", title ? title : "", text ? text : "");
    std::fflush(stdout);
}

void linkOpened(const char* link, void*)
{
    say("link: %s\n", link);
}

std::string absolute(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
        return resolved;
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    return std::string(getcwd(cwd, sizeof(cwd)) ? cwd : ".") + "/" + path;
}

int usage()
{
    std::fprintf(stderr, "usage: vo-harness --data DIR --state DIR [--frame-ms N] [--seed N] [SCENARIO]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string data, state, scenarioPath;
    double frameMs = 10;
    KHarness& h = KHarness::get();
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (a == "--state" && i + 1 < argc) {
            state = argv[++i];
        } else if (a == "--frame-ms" && i + 1 < argc) {
            frameMs = std::atof(argv[++i]);
        } else if (a == "--seed" && i + 1 < argc) {
            h.seedSet = true;
            h.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (a[0] != '-' && scenarioPath.empty()) {
            scenarioPath = a;
        } else {
            return usage();
        }
    }
    if (data.empty() || state.empty())
        return usage();

    std::ifstream file;
    if (!scenarioPath.empty()) {
        file.open(scenarioPath);
        if (!file) {
            std::fprintf(stderr, "vo-harness: cannot read %s\n", scenarioPath.c_str());
            return 2;
        }
        harness.scenario = &file;
    } else {
        harness.scenario = &std::cin;
    }

    KSystem::createFolder(absolute(state));
    h.enabled = true;
    h.windowAtGameSize = true;
    h.virtualFrameMs = frameMs > 0 ? frameMs : 10;
    h.stateFolder = absolute(state);
    h.frameHook = frameHook;
    data = absolute(data);
    if (chdir(data.c_str()) != 0) {
        std::fprintf(stderr, "vo-harness: no data folder %s\n", data.c_str());
        return 2;
    }
    KSystem::setDataFolder(data);
    KSystem::setLogListener(platformLog, nullptr);
    KSystem::setMessageBoxListener(messageBox, nullptr);
    KSystem::setLinkListener(linkOpened, nullptr);
    VoEngine::setDefaultLogCallback(engineLog, nullptr);

    // Commands before the first "run" set up the machine the window opens on.
    readCommands();
    const int code = gameMain();
    std::printf("frames %lld ticks %lld\n", harness.frames, h.ticksProduced);
    std::printf("exit %d\n", code);
    std::fflush(stdout);
    return code;
}
