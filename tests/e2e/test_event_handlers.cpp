// The event handlers through the real game: which element's handler a click,
// a press, a hover and a drag reach, the default interface sounds, an
// element used on another (taken, used, put back, the dummy use of an empty
// pointer), and the pointer a handler's cursor shows.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// googletest builds a new fixture object for each TEST_F, so the member initialisers ask for new
// folders for each case. SetUp writes what the cases share; a case hands its own scene and script
// to run.
struct EventHandlers : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");
    // Built from "data", so it must stay declared after it: members are initialised in the order
    // of their declaration.
    std::string street = data + "/data/main/data/scenes/street/";

    void SetUp() override
    {
        // Both pointer pictures stand at (-50, -50), outside the screen. Their colours differ from
        // each other and from the red elements, so one pixel read at the pointer tells which of
        // them is shown. The returned string is the prefix under which their images are written.
        const std::string pointers =
            writeStreetGame(data, 4,
                            sceneElement("pointer_01", "green.png", 4, 4, -50, -50, 100) +
                                sceneElement("pointer_03", "blue.png", 4, 4, -50, -50, 100));
        writeFile(pointers + "green.png", solidPng(0, 255, 0));
        writeFile(pointers + "blue.png", solidPng(0, 0, 255));
        writeFile(street + "red.png", solidPng(255, 0, 0));
        // The root counts ticks; it receives no input, so once a tick.
        writeFile(data + "/data/game.script", "on always {\n add ##ticks 1\n}\n");
    }

    // Writes both files before the harness starts, since the game reads them from the data folder.
    // A script may bring an "init" of its own: it lands after the one written here, and the case
    // with "seen_picked" needs both to run.
    HarnessResult run(const std::string& scene, const std::string& script, const std::string& scenario)
    {
        writeFile(street + "street.scene", scene);
        // The start scene fades in at once, so input reaches it from the first tick.
        writeFile(street + "street.script", "init {\n set #open_time 0\n}\n" + script);
        return runHarness(data, state, "run 401\ntick 1\n" + scenario);
    }
};

// A red 8 x 8 element centred on (x, y).
std::string at(const std::string& name, int x, int y, int z)
{
    return sceneElement(name, "red.png", 8, 8, x, y, z);
}

// Wraps an element's handlers in a block that enables itself in its "init". With "action",
// "t_plain" and "plain" the first line is "action t_plain $plain {". The body must end in a
// newline, because the closing brace is put directly after it.
std::string task(const std::string& kind, const std::string& name, const std::string& element,
                 const std::string& body)
{
    return kind + " " + name + " $" + element + " {\n init {\n  enable\n }\n" + body + "}\n";
}

// A variable that was never set is printed as "none ?", which does not match "number", so it reads
// as 0 and can stand against an expected count of 0. Only one line is read; a case that prints a
// variable several times goes through r.all.
float numberOf(const HarnessResult& r, const std::string& ref)
{
    const std::string line = r.find("value " + ref + " = number ");
    if (line.empty())
        return 0;  // none: never counted
    return std::strtof(line.substr(("value " + ref + " = number ").size()).c_str(), nullptr);
}

// The colour as six lower-case hex digits, red first. An image that cannot be loaded gives "none",
// which equals no colour. The coordinates are not checked, so they must lie inside the picture.
std::string pixelAt(const std::string& shot, int x, int y)
{
    KImage image;
    if (!KImage::loadFile(shot.c_str(), image) || image.pixels.empty())
        return "none";
    // Pixels are stored row by row; the cast makes the index arithmetic size_t before the
    // multiplication.
    const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
    char text[16];
    // Two padded digits for each channel keep the leading zeros, so pure green is "00ff00". The
    // top byte of the pixel is left out.
    std::snprintf(text, sizeof text, "%02x%02x%02x", (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    return text;
}

struct Expected {
    const char* ref;
    float value;
    const char* why;
};

// EXPECT rather than ASSERT lets the remaining rows be checked after one fails, and each failure
// prints its own reason. Exact float comparison works here because the values are small whole
// numbers.
void expectAll(const HarnessResult& r, std::initializer_list<Expected> expected)
{
    for (const Expected& e : expected)
        EXPECT_EQ(numberOf(r, e.ref), e.value) << e.ref << ": " << e.why << "\n" << r.text();
}

}  // namespace

// Each case its own elements and variables; one run plays them all in turn.
TEST_F(EventHandlers, InputReachesTheRightHandlers)
{
    // Elements are 8 wide and their centres at least 14 apart, so a click at a centre can only hit
    // the pair stacked there: x = 6 covers 2 to 10, x = 20 covers 16 to 24. The lower z lies in
    // front. "cover" gets no task below, which is what makes it unmarked.
    const std::string scene =
        at("cover", 6, 6, 10) + at("under", 6, 6, 20) +             // unmarked over marked
        at("upper", 20, 6, 10) + at("lower", 20, 6, 20) +           // marked over marked
        at("ghost_picked", 34, 6, 10) + at("seen_picked", 48, 6, 10) +  // hidden; hidden but pro-active
        at("button", 6, 20, 10) + at("spot", 20, 20, 10) +          // press and release; hover
        at("slider", 34, 20, 10) + at("knob", 48, 20, 10) + at("track", 34, 40, 90);
    const std::string count = " {\n  add ##%s 1\n }\n";
    // Makes a handler that only counts its calls: on("on_click", "under") gives an "on_click"
    // block with "add ##under 1". The buffer bounds the length, so a much longer variable name
    // would be cut off.
    auto on = [&](const std::string& handler, const std::string& variable) {
        char text[200];
        std::snprintf(text, sizeof text, count.c_str(), variable.c_str());
        return " " + handler + text;
    };
    // "slider" has both the move handlers and "on_rotate", while "knob" has "on_rotate" alone; the
    // same kind of drag on each shows that dragging does not count as a turn, with or without a
    // move handler.
    const std::string script =
        "init {\n set $seen_picked.pro_active 1\n}\n" +
        task("action", "t_under", "under", on("on_click", "under")) +
        task("action", "t_upper", "upper", on("on_click", "upper")) +
        task("action", "t_lower", "lower", on("on_click", "lower")) +
        task("action", "t_ghost", "ghost_picked", on("on_click", "ghost") + on("on_pressed", "ghost_pressed")) +
        task("action", "t_seen", "seen_picked", on("on_click", "seen")) +
        task("action", "t_button", "button",
             on("on_click", "button") + " on_pressed {\n  set ##pressed_at ##ticks\n }\n"
                                        " on_released {\n  set ##released_at ##ticks\n }\n") +
        task("action", "t_spot", "spot",
             on("on_click", "spot_clicks") + on("on_hover", "hover") + on("on_hovering", "hovering") +
                 on("on_mouse_out", "out")) +
        task("action", "t_slider", "slider",
             " on_move $track 0" + std::string(" {\n  add ##moves 1\n }\n") + on("on_start_move", "starts") +
                 on("on_end_move", "ends") + on("on_rotate", "slider_rotations")) +
        task("action", "t_knob", "knob", on("on_rotate", "rotations"));
    // The order matters for the hover counts: the pointer stays on "spot" for five ticks and then
    // leaves for (62, 46), where no element lies. The slider's drag goes from y = 20 to 40 in four
    // steps, so the pointer is at 20, 25, 30, 35 and 40 before the release, which makes five
    // moves.
    HarnessResult r = run(scene, script,
                          "click 6 6\ntick 2\n"
                          "click 20 6\nclick 20 6\ntick 2\n"
                          "click 34 6\ntick 2\nclick 48 6\ntick 2\n"
                          "click 6 20\ntick 2\n"
                          "move 20 20\ntick 5\nmove 62 46\ntick 3\n"
                          "drag 34 20 34 40 4\ntick 2\n"
                          "click 48 20\ntick 2\ndrag 48 20 48 40 4\ntick 2\n"
                          "get ##under\nget ##upper\nget ##lower\nget ##ghost\nget ##ghost_pressed\nget ##seen\n"
                          "get ##button\nget ##pressed_at\nget ##released_at\nget ##hover\nget ##hovering\n"
                          "get ##out\nget ##spot_clicks\nget ##moves\nget ##starts\nget ##ends\n"
                          "get ##slider_rotations\nget ##rotations\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    expectAll(r, {
                     {"##under", 1, "an unmarked element above does not take the click"},
                     {"##upper", 2, "the topmost marked element takes each click"},
                     {"##lower", 0, "the marked element below gets none"},
                     {"##ghost", 0, "a \"_picked\" element starts hidden and is never hit"},
                     {"##ghost_pressed", 0, "nor pressed"},
                     {"##seen", 1, "a hidden element with \"pro_active\" 1 is"},
                     {"##button", 1, "the button's own click"},
                     {"##hover", 1, "entered once"},
                     {"##hovering", 5, "each tick the pointer is over it"},
                     {"##out", 1, "left once"},
                     {"##spot_clicks", 0, "hovering is no click"},
                     {"##moves", 5, "from the press until the tick before the release"},
                     {"##starts", 1, "once, when the drag begins"},
                     {"##ends", 1, "at the release"},
                     {"##slider_rotations", 0, "a drag is no short press"},
                     {"##rotations", 1, "a short press turns, the drag after it does not"},
                 });
    // A missing variable reads as 0, so the check for a positive press tick comes first; without
    // it the difference could be taken from a handler that never ran.
    const float pressed = numberOf(r, "##pressed_at"), released = numberOf(r, "##released_at");
    EXPECT_GT(pressed, 0) << r.text();
    EXPECT_EQ(released - pressed, 1) << "pressed in the press tick, released in the release tick\n" << r.text();
}

// The rule tested is that a "sound" command anywhere in the block silences the default, even in a
// branch that is not taken: 1 = 2 never holds, yet the first click leaves the counter unset. The
// second click, on an empty block, raises it to 1, and the third leaves it there.
TEST_F(EventHandlers, DefaultClickSoundUnlessTheBlockPlaysOne)
{
    // The x positions differ, so the 20 stored from %e.x identifies "plain" as the element passed
    // to the sound function.
    const std::string scene = at("quiet", 6, 6, 10) + at("plain", 20, 6, 10) + at("loud", 34, 6, 10);
    const std::string script =
        "fun en_on_sound_click %e {\n add ##sounds 1\n set ##sounded %e.x\n}\n" +
        task("action", "t_quiet", "quiet", " on_click {\n  if 1 = 2 {\n   sound click.ogg\n  }\n }\n") +
        task("action", "t_plain", "plain", " on_click {\n }\n") +
        task("action", "t_loud", "loud", " on_click {\n  sound click.ogg\n }\n");
    HarnessResult r = run(scene, script,
                          "click 6 6\ntick 2\nget ##sounds\nclick 20 6\ntick 2\nget ##sounds\nget ##sounded\n"
                          "click 34 6\ntick 2\nget ##sounds\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    // The prefix stops before the type, so the "none ?" line is kept and the three lines match the
    // three "get" commands in order.
    const std::vector<std::string> sounds = r.all("value ##sounds = ");
    ASSERT_EQ(sounds.size(), 3u) << r.text();
    EXPECT_EQ(sounds[0], "value ##sounds = none ?") << "\"sound\" inside an \"if\" branch counts\n" << r.text();
    EXPECT_EQ(sounds[1], "value ##sounds = number 1") << "an empty block plays the default\n" << r.text();
    EXPECT_EQ(numberOf(r, "##sounded"), 20) << "called with the clicked element\n" << r.text();
    EXPECT_EQ(sounds[2], "value ##sounds = number 1") << r.text();
}

TEST_F(EventHandlers, AnElementTakenUsedAndPutBack)
{
    // Takes the place of the script from SetUp, so the tick counter has to be repeated here; the
    // two dummy handlers record its value to show that they ran in the same tick.
    writeFile(data + "/data/game.script",
              "on always {\n add ##ticks 1\n}\n"
              "fun &on_generic_dummy_use %key {\n set ##dummy_key %key\n set ##generic_at ##ticks\n}\n"
              "fun &on_unique_dummy {\n add ##unique 1\n}\n"
              "fun &on_untake_element {\n add ##untaken 1\n}\n");
    const std::string scene = at("lock", 6, 6, 10) + at("rod", 40, 30, 10);
    // The rod has no block of its own. It is named only by the lock's "on_use", and that is enough
    // for a click to take it.
    const std::string script = task("action", "open_lock", "lock",
                                    " on_use $rod {\n  add ##opened 1\n }\n"
                                    " on_dummy_use {\n  add ##dummy_use 1\n  set ##dummy_at ##ticks\n }\n");
    const std::string before = state + "/before.png", taken = state + "/taken.png";
    // Four clicks in turn: the lock with an empty pointer, the rod to take it, the lock with the
    // rod, and (60, 10), where nothing lies. The six ticks before the second picture give the rod
    // time to fade out of its place.
    HarnessResult r = run(scene, script,
                          "click 6 6\ntick 2\nget ##dummy_key\nget ##dummy_use\nget ##generic_at\nget ##dummy_at\n"
                          "get ##unique\nshot " + before + "\n"
                          "click 40 30\ntick 6\nshot " + taken + "\n"
                          "click 6 6\ntick 2\nget ##opened\nget ##dummy_use\nget ##untaken\n"
                          "click 60 10\ntick 2\nget ##untaken\nget ##opened\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value ##dummy_key = string msg_dummy_use")) << r.text();
    EXPECT_EQ(numberOf(r, "##dummy_at"), numberOf(r, "##generic_at")) << "in the same tick\n" << r.text();
    // Needed beside the equality above: if neither handler had run, both values would read as 0
    // and still be equal.
    EXPECT_GT(numberOf(r, "##dummy_at"), 0) << r.text();
    EXPECT_EQ(numberOf(r, "##unique"), 1) << "unique-dummy mode by default\n" << r.text();
    // The rod covers x 36 to 44 and y 26 to 34, so (37, 27) is just inside its corner and away
    // from the pointer, which is at (40, 30) in the second picture.
    EXPECT_EQ(pixelAt(before, 37, 27), "ff0000") << "the rod in its place";
    EXPECT_NE(pixelAt(taken, 37, 27), "ff0000") << "faded out of its place once taken";
    const std::vector<std::string> dummy = r.all("value ##dummy_use = ");
    ASSERT_EQ(dummy.size(), 2u) << r.text();
    EXPECT_EQ(dummy[1], "value ##dummy_use = number 1") << "the rod used is no dummy use\n" << r.text();
    const std::vector<std::string> opened = r.all("value ##opened = ");
    ASSERT_EQ(opened.size(), 2u) << r.text();
    EXPECT_EQ(opened[0], "value ##opened = number 1") << "the rod used on the lock\n" << r.text();
    const std::vector<std::string> untaken = r.all("value ##untaken = ");
    ASSERT_EQ(untaken.size(), 2u) << r.text();
    EXPECT_EQ(untaken[0], "value ##untaken = none ?") << "still on the pointer after its use\n" << r.text();
    EXPECT_EQ(untaken[1], "value ##untaken = number 1") << "a click on nothing puts it back\n" << r.text();
}

// The elements are all red and each picture is read exactly at the pointer, so the colour found is
// that of the pointer drawn on top. Empty handler blocks are enough, since the cursor depends on
// the handler's kind and number and nothing is clicked.
TEST_F(EventHandlers, CursorOfTheHandlerUnderThePointer)
{
    const std::string scene = at("door", 10, 10, 10) + at("picture", 40, 10, 10) + at("wall", 10, 36, 10);
    const std::string script = task("action", "t_door", "door", " on_click 3 {\n }\n") +
                               task("action", "t_picture", "picture", " on_look {\n }\n") +
                               task("action", "t_wall", "wall", " on_click {\n }\n");
    const std::string door = state + "/door.png", picture = state + "/picture.png", wall = state + "/wall.png";
    HarnessResult r = run(scene, script,
                          "move 10 10\ntick 2\nshot " + door + "\nmove 40 10\ntick 2\nshot " + picture +
                              "\nmove 10 36\ntick 2\nshot " + wall + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_EQ(pixelAt(door, 10, 10), "0000ff") << "\"on_click 3\": pointer 3";
    EXPECT_EQ(pixelAt(picture, 40, 10), "00ff00") << "\"on_look\" without a cursor: pointer 1";
    EXPECT_EQ(pixelAt(wall, 10, 36), "ffff00") << "\"on_click\" without a cursor: the plain pointer";
}
