// The "hero" skeleton the skeleton tests write: five bones, regions, a mesh
// cape, a weighted-mesh tail, skins "default" and "alt", animations "idle",
// "jump" (with a "step" event) and "swap", and its coloured page picture.
#pragma once

#include "support/FrameGrab.h"

#include <string>
#include <utility>
#include <vector>

namespace vo_test::hero {

struct HeroOptions {
    bool fullAtlas = true;
    bool halfAtlas = false;
    bool pagePicture = true;
    bool json = true;
    bool truncated = false;
    int capeVertices = 4;
    const char* tailColour = "FFFFFFFF";
};

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kYellow{255, 255, 0, 255}, kCyan{0, 255, 255, 255}, kClear{0, 0, 0, 0};

// Blocks of 16 (or 8 at half size): white, red, green, blue on the first
// row; a yellow-over-cyan block (which way up it stands) below.
inline Rgba pagePixel(int x, int y, int block)
{
    const int bx = x / block, by = y / block;
    if (by == 0)
        return bx == 0 ? kWhite : bx == 1 ? kRed : bx == 2 ? kGreen : kBlue;
    if (bx == 0)
        return (y - block) < block / 2 ? kYellow : kCyan;
    return kClear;
}

inline std::string atlasText(const std::string& page, int block)
{
    const char* names[] = {"white", "red", "green", "blue"};
    const std::string b = std::to_string(block);
    std::string t = "\n" + page + "\nsize: " + std::to_string(block * 4) + "," + std::to_string(block * 2) +
                    "\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n";
    for (int i = 0; i < 4; i++)
        t += std::string(names[i]) + "\n  rotate: false\n  xy: " + std::to_string(i * block) + ", 0\n  size: " + b +
             ", " + b + "\n  orig: " + b + ", " + b + "\n  offset: 0, 0\n  index: -1\n";
    t += "updown\n  rotate: false\n  xy: 0, " + b + "\n  size: " + b + ", " + b + "\n  orig: " + b + ", " + b +
         "\n  offset: 0, 0\n  index: -1\n";
    return t;
}

// A quad of four vertices at x -20..-12, y -4..4, then copies of the first
// vertex up to count.
inline std::string capeMesh(int count)
{
    std::string uvs = "0,1, 1,1, 1,0, 0,0", vertices = "-20,-4, -12,-4, -12,4, -20,4";
    for (int i = 4; i < count; i++) {
        uvs += ", 0,1";
        vertices += ", -20,-4";
    }
    return R"({"type": "mesh", "path": "green", "uvs": [)" + uvs + R"(], "vertices": [)" + vertices +
           R"(], "triangles": [0,1,2, 0,2,3]})";
}

inline std::string heroJson(const HeroOptions& o)
{
    return std::string(R"({
  "bones": [{"name": "root"}, {"name": "body", "parent": "root"}, {"name": "head", "parent": "body", "y": 12},
            {"name": "hat", "parent": "head", "y": 8}, {"name": "tailbone", "parent": "root", "x": 14}],
  "slots": [{"name": "body", "bone": "body", "attachment": "body"},
            {"name": "head", "bone": "head", "attachment": "head"},
            {"name": "hat", "bone": "hat", "attachment": "hat"},
            {"name": "cape", "bone": "body", "attachment": "cape"},
            {"name": "tail", "bone": "tailbone", "color": ")") + o.tailColour + R"(", "attachment": "tail"}],
  "events": {"step": {}},
  "skins": {
    "default": {
      "body": {"body": {"path": "red", "width": 10, "height": 10}},
      "head": {"head": {"path": "blue", "width": 6, "height": 6}},
      "hat": {"hat": {"path": "updown", "width": 6, "height": 6}},
      "cape": {"cape": )" + capeMesh(o.capeVertices) + R"(},
      "tail": {"tail": {"type": "weightedmesh", "path": "white", "uvs": [0,1, 1,1, 1,0, 0,0],
               "vertices": [1, 4, -3, -3, 1,  1, 4, 3, -3, 1,  1, 4, 3, 3, 1,  1, 4, -3, 3, 1],
               "triangles": [0,1,2, 0,2,3]}}
    },
    "alt": {"body": {"body": {"path": "green", "width": 10, "height": 10}}}
  },
  "animations": {
    "idle": {"bones": {"body": {"translate": [{"time": 0, "y": 0}, {"time": 0.125, "y": 1}, {"time": 0.25, "y": 0}]}}},
    "jump": {"bones": {"head": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 0.25, "x": 16, "y": 8},
                                              {"time": 0.5, "x": 0, "y": 0}]}},
             "events": [{"time": 0.1, "name": "step", "float": 2.5}]},
    "swap": {"drawOrder": [{"time": 0, "offsets": [{"slot": "body", "offset": 2}]}],
             "bones": {"root": {"rotate": [{"time": 0.5, "angle": 0}]}}}
  }
})";
}


// The plain hero's files as (game path, bytes): "data/spine/NAME/NAME.atlas",
// ".json" and the page picture beside them.
inline std::vector<std::pair<std::string, std::string>> heroFiles(const std::string& name = "hero")
{
    const std::string folder = "data/spine/" + name + "/";
    std::string png;
    paintPng(64, 32, [](int x, int y) { return pagePixel(x, y, 16); }, png);
    return {{folder + name + ".atlas", atlasText("hero.png", 16)},
            {folder + name + ".json", heroJson(HeroOptions())},
            {folder + "hero.png", png}};
}
}  // namespace vo_test::hero
