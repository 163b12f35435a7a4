// Child-process plumbing for the end-to-end tests.

#include "HarnessRun.h"

#include "KImage.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts the harness as a child with this environment and pipes on its standard input and output,
// sends it commands and gathers the lines it prints. A HarnessProcess owns the pipe ends and the
// child: send writes, readLine cuts lines from a shared buffer and records them, and finish closes
// the input, drains the output and collects the exit code. runHarness does all of that in one
// call. HarnessResult answers questions by searching the recorded lines, and the remaining
// functions write small game folders and scenario text.
extern char** environ;

bool HarnessResult::has(const std::string& line) const
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

std::string HarnessResult::find(const std::string& prefix) const
{
    // rfind from position 0 can match just at the start, so this tests for a prefix without
    // searching the rest of the line.
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0)
            return l;
    return "";
}

std::vector<std::string> HarnessResult::all(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

long long HarnessResult::frames() const
{
    // Both stay -1 when there is no such line, since find then gives "" and nothing is converted.
    long long f = -1, t = -1;
    std::sscanf(find("frames ").c_str(), "frames %lld ticks %lld", &f, &t);
    return f;
}

long long HarnessResult::ticks() const
{
    long long f = -1, t = -1;
    std::sscanf(find("frames ").c_str(), "frames %lld ticks %lld", &f, &t);
    return t;
}

std::string HarnessResult::text() const
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

std::string makeTempFolder(const std::string& name)
{
    const char* root = std::getenv("TMPDIR");
    std::string base = std::string(root && *root ? root : "/tmp") + "/vo-test-" + name + "-XXXXXX";
    // mkdtemp writes the final name over the six X characters, so it needs a writable,
    // zero-terminated buffer.
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back(0);
    const char* made = mkdtemp(buf.data());
    // On failure this is the unfilled pattern, a path that mkdtemp did not create.
    return made ? made : base;
}

void writeFile(const std::string& path, const std::string& text)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        std::string dir = path.substr(0, slash);
        std::string cmd;
        // Makes the parents from the top down: "/a/b" gives "/a" at p = 2 and "/a/b" at p = 4.
        // Starting at 1 skips a leading slash, and mkdir failing on a folder that exists does no
        // harm.
        for (size_t p = 1; p <= dir.size(); p++)
            if (p == dir.size() || dir[p] == '/')
                mkdir(dir.substr(0, p).c_str(), 0700);
    }
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened reads as "".
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeGameXml(const std::string& data, int w, int h)
{
    writeFile(data + "/game.xml", "<Game><ScreenWidth>" + std::to_string(w) + "</ScreenWidth><ScreenHeight>" +
                                      std::to_string(h) +
                                      "</ScreenHeight><WideScreen>0</WideScreen><HDResolution>0</HDResolution></Game>");
}

void writeSmallGame(const std::string& data, const std::string& contentList)
{
    writeGameXml(data, 64, 48);
    writeFile(data + "/data/content.cfg", contentList);
}

std::string writeStreetGame(const std::string& data, int pointerSize, const std::string& extraPointers)
{
    writeSmallGame(data);
    writeFile(data + "/data/game.cfg", "startup=street\n");
    writeFile(data + "/data/main/scenes.cfg",
              "data/main/common/pointers/pointers=\ndata/main/data/scenes/street/street=\n");
    const std::string pointers = data + "/data/main/common/pointers/";
    writeFile(pointers + "yellow.png", solidPng(255, 255, 0));
    // The pointer goes first and extraPointers after it in the same file, which works because
    // sceneElement ends with a line break.
    writeFile(pointers + "pointers.scene",
              sceneElement("pointers", "yellow.png", pointerSize, pointerSize, -50, -50, 100) + extraPointers);
    return pointers;
}

std::string solidPng(uint8_t r, uint8_t g, uint8_t b)
{
    // 64 pixels of 4 bytes with full alpha, 256 bytes in all.
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 8 * 8; i++)
        rgba.insert(rgba.end(), {r, g, b, 255});
    std::vector<uint8_t> png;
    KImage::encodePng(rgba.data(), 8, 8, png);
    // A std::string keeps the zero bytes of the PNG, so writeFile can write it like text.
    return std::string(png.begin(), png.end());
}

std::string sceneElement(const std::string& name, const std::string& picture, int w, int h, int x, int y, int z)
{
    return "O " + name + "\nI " + picture + "\nW " + std::to_string(w) + "\nH " + std::to_string(h) +
           "\nX 1\nK " + std::to_string(x) + "\nY 1\nK " + std::to_string(y) + "\nZ 1\nK " + std::to_string(z) +
           "\nR 1\nK 1\nS 1\nK 1\nB 1\nK 1\n";
}

namespace {
std::vector<std::string> harnessArgs(const std::string& data, const std::string& state,
                                     const std::vector<std::string>& extra)
{
    // The harness path comes first because it serves both as argv[0] and as the program to start.
    std::vector<std::string> args = {VO_HARNESS_PATH, "--data", data, "--state", state};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}
}  // namespace

HarnessResult runHarness(const std::string& data, const std::string& state, const std::string& scenario,
                         const std::vector<std::string>& extraArgs)
{
    HarnessProcess p(data, state, extraArgs);
    p.send(scenario);
    return p.finish();
}

HarnessProcess::HarnessProcess(const std::string& data, const std::string& state,
                               const std::vector<std::string>& extraArgs)
{
    // A child that ends early must fail the test, not kill it.
    signal(SIGPIPE, SIG_IGN);
    int toChild[2], fromChild[2];
    // Leaves pid, in and out at -1; send then writes nothing, readLine reports the end and the
    // exit code stays -1.
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // A child that kept the writing end of its own input open would never see that input end.
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    // argv points into these strings, so they must stay alive and unchanged until the spawn.
    std::vector<std::string> args = harnessArgs(data, state, extraArgs);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn returns an error number; -1 then keeps finish and the destructor from waiting
    // for a child that was never started.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. While it held fromChild[1] open, reading could not
    // reach the end of the output.
    close(toChild[0]);
    close(fromChild[1]);
    in = toChild[1];
    out = fromChild[0];
}

HarnessProcess::~HarnessProcess()
{
    // Closed before the wait, so a child still reading commands sees the end and can exit. After
    // finish, in and pid are -1 and out is all that is left to close.
    if (in >= 0)
        close(in);
    if (out >= 0)
        close(out);
    if (pid > 0) {
        int status;
        waitpid(pid, &status, 0);
    }
}

void HarnessProcess::send(const std::string& text)
{
    std::string t = text;
    // Commands end at a line break, so a missing last one is added; empty text sends an empty
    // line.
    if (t.empty() || t.back() != '\n')
        t += '\n';
    size_t done = 0;
    while (in >= 0 && done < t.size()) {
        // write may take just part of the text, so done moves on by what was accepted. An error
        // ends the loop and the rest is dropped.
        ssize_t n = write(in, t.data() + done, t.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
}

bool HarnessProcess::readLine(std::string& line)
{
    for (;;) {
        // One read can bring several lines, so those already in the buffer are handed out before
        // reading again.
        const size_t nl = buffer.find('\n');
        if (nl != std::string::npos) {
            line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            lines.push_back(line);
            return true;
        }
        char chunk[4096];
        ssize_t n = out >= 0 ? read(out, chunk, sizeof(chunk)) : 0;
        if (n <= 0) {
            // Output that ends without a line break still counts as a line; the next call finds
            // the buffer empty and returns false.
            if (!buffer.empty()) {
                line = buffer;
                buffer.clear();
                lines.push_back(line);
                return true;
            }
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

std::string HarnessProcess::waitFor(const std::string& prefix)
{
    std::string line;
    // Lines passed over on the way are recorded by readLine, so finish still reports them.
    while (readLine(line))
        if (line.rfind(prefix, 0) == 0)
            return line;
    return "";
}

HarnessResult HarnessProcess::finish()
{
    // Must come before the reading loop: a child waiting for more commands and a parent waiting
    // for the end of output would otherwise wait for each other.
    if (in >= 0) {
        close(in);
        in = -1;
    }
    std::string line;
    while (readLine(line)) {
    }
    HarnessResult r;
    r.lines = lines;
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal gives 128 plus its number, as in a shell: signal 11 gives
        // 139.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // The child has been collected, so the destructor must not wait for it again.
        pid = -1;
    }
    return r;
}

// Already contains enterDemoMenu's steps, so a scenario uses one or the other.
std::string enterDemoHouse()
{
    // A name typed into the menu's box and a click on New game, which loads
    // the house; the menu fades out over half a second and the hall's
    // switch follows a few frames before the end.
    return enterDemoMenu() + "type Ann\nclick 512 450\nrun 55\n";
}

// At 100 steps a second, 8 seconds of pictures and the half-second fade take 850 steps, which
// leaves 10 to spare.
std::string enterDemoMenu()
{
    // Two splash pictures of four seconds each, then the menu's half-second
    // fade-in.
    return "run 860\n";
}
