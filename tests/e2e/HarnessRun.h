// Runs vo-harness as a child process on a data folder and a scenario, and
// collects its output lines. Shared by the end-to-end tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HarnessResult {
    std::vector<std::string> lines;
    int exitCode = -1;

    bool has(const std::string& line) const;
    // The first line that starts with prefix, or "".
    std::string find(const std::string& prefix) const;
    std::vector<std::string> all(const std::string& prefix) const;
    long long frames() const;
    long long ticks() const;
    std::string text() const;
};

// A fresh folder under the test's temporary root.
std::string makeTempFolder(const std::string& name);
void writeFile(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);

// data's "game.xml" for a w x h game without wide screen or HD set.
void writeGameXml(const std::string& data, int w, int h);
// A 64 x 48 game (no wide screen, no HD set) in data: "game.xml" and a
// content list, so one pixel of a frame grab is one game unit.
void writeSmallGame(const std::string& data, const std::string& contentList = "main=main\n");
// writeSmallGame with one scene, "street", started first, and a pointers
// scene whose default pointer is a yellow square of pointerSize;
// extraPointers (scene-file records) follow it. Returns the pointers folder.
std::string writeStreetGame(const std::string& data, int pointerSize = 4, const std::string& extraPointers = "");
// An 8 x 8 PNG of one colour.
std::string solidPng(uint8_t r, uint8_t g, uint8_t b);
// Scene-file records of a picture element at (x, y), depth z, full scale
// and alpha.
std::string sceneElement(const std::string& name, const std::string& picture, int w, int h, int x, int y, int z);

// The demo's scenario opening: from the program's start until the house's
// first room, the hall, has landed. Demo tests start with it, so that what
// comes before the house (splash, menu) can change in one place.
std::string enterDemoHouse();
// From the program's start until the main menu has faded in and takes
// input (its buttons at x 512: Continue y 380, New game 450, Options 520,
// Quit 590; the name box focused).
std::string enterDemoMenu();

// Runs the harness to the end of the scenario.
HarnessResult runHarness(const std::string& data, const std::string& state, const std::string& scenario,
                         const std::vector<std::string>& extraArgs = {});

// A harness fed line by line through its standard input.
class HarnessProcess {
public:
    HarnessProcess(const std::string& data, const std::string& state, const std::vector<std::string>& extraArgs = {});
    ~HarnessProcess();
    void send(const std::string& line);
    // Reads output until a line starting with prefix appears (or the end).
    std::string waitFor(const std::string& prefix);
    HarnessResult finish();

private:
    int pid = -1;
    int in = -1;
    int out = -1;
    std::string buffer;
    std::vector<std::string> lines;
    bool readLine(std::string& line);
};
