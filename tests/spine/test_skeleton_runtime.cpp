// Our skeleton runtime on its own: atlas texts, skeleton files and their
// errors, world transforms of a bone chain, key values per curve, the short
// way round, mixing, and the listener's sequences (loops, ends, events
// across a wrap, seeks, and a listener that starts another animation).

#include "KSkeletonState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The caller owns the returned atlas; on failure it is null and error holds the text. The folder
// is put in front of the picture names, and the file name opens each error message.
KSkeletonAtlas* parseAtlas(const std::string& text, std::string* error)
{
    return KSkeletonAtlas::parse(text.data(), text.size(), "data/x/", "x.atlas", error);
}

struct AtlasCase {
    const char* label;
    const char* text;
    // Both counts are read only for texts that parse; rows with an error leave them at 0.
    int pages;
    int regions;
    const char* error;  // substring, or null when it parses
};

// Error lines count from 1, so "broken", the fifth line of its text, is reported as x.atlas:5. A
// blank line closes a page, and the next line with text names a new one. Several blank lines in a
// row, or at either end, count no more than one.
const AtlasCase kAtlasCases[] = {
    {"one page, one region", "\nhero.png\nsize: 64,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                             "body\n  rotate: false\n  xy: 16, 8\n  size: 16, 8\n  orig: 16, 8\n  offset: 0, 0\n  index: -1\n",
     1, 1, nullptr},
    {"two pages apart by a blank line", "a.png\nsize: 8,8\nr1\n  xy: 0, 0\n  size: 8, 8\n\nb.png\nsize: 8,8\nr2\n  xy: 0,0\n  size: 4,4\n",
     2, 2, nullptr},
    {"several blank lines and CRLF", "\r\n\r\na.png\r\nsize: 8,8\r\nr1\r\n  xy: 0, 0\r\n  size: 8, 8\r\n\r\n\r\n", 1, 1, nullptr},
    {"unknown keys are ignored", "a.png\nsize: 8,8\npma: true\nr1\n  xy: 0, 0\n  size: 8, 8\n  split: 1,2,3,4\n", 1, 1,
     nullptr},
    {"an indented line without a key", "a.png\nsize: 8,8\nr1\n  xy: 0, 0\n  broken\n", 0, 0, "x.atlas:5:"},
    {"a pair that is not numbers", "a.png\nsize: 8,8\nr1\n  xy: zero, 0\n", 0, 0, "x.atlas:4:"},
    {"a region key before any region", "a.png\nsize: 8,8\n  xy: 0, 0\n", 0, 0, "x.atlas:3:"},
    {"a page that starts with a key", "size: 8,8\n", 0, 0, "x.atlas:1:"},
};

TEST(SkeletonAtlas, TextsParseOrFailNamingTheLine)
{
    for (const AtlasCase& c : kAtlasCases) {
        std::string error;
        std::unique_ptr<KSkeletonAtlas> atlas(parseAtlas(c.text, &error));
        if (c.error) {
            EXPECT_EQ(atlas, nullptr) << c.label;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.label << ": " << error;
            // A failed parse leaves no atlas, so the checks below would read through a null
            // pointer.
            continue;
        }
        ASSERT_NE(atlas, nullptr) << c.label << ": " << error;
        EXPECT_EQ(int(atlas->pages.size()), c.pages) << c.label;
        EXPECT_EQ(int(atlas->regions.size()), c.regions) << c.label;
        // rfind with position 0 can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(atlas->pages[0]->name.rfind("data/x/", 0), 0u) << "page paths resolve against the atlas folder";
    }
}

TEST(SkeletonAtlas, CoordinatesDivideBySizeAndRotatedRegionsSwapTheirExtent)
{
    std::string error;
    std::unique_ptr<KSkeletonAtlas> atlas(parseAtlas(
        "p.png\nsize: 64,32\nflat\n  xy: 16, 8\n  size: 16, 8\nturned\n  rotate: true\n  xy: 0, 0\n  size: 16, 8\n", &error));
    ASSERT_NE(atlas, nullptr) << error;
    const KSkeletonAtlasRegion* flat = atlas->findRegion("flat");
    ASSERT_NE(flat, nullptr);
    // Edges are pixels divided by the page size of 64 x 32. Left is 16/64 and top is 8/32, both
    // 0.25; right is (16 + 16)/64 and bottom is (8 + 8)/32, both 0.5.
    EXPECT_FLOAT_EQ(flat->u, 0.25f);
    EXPECT_FLOAT_EQ(flat->v, 0.25f);
    EXPECT_FLOAT_EQ(flat->u2, 0.5f);
    EXPECT_FLOAT_EQ(flat->v2, 0.5f);
    const KSkeletonAtlasRegion* turned = atlas->findRegion("turned");
    ASSERT_NE(turned, nullptr);
    EXPECT_TRUE(turned->rotate);
    // The region is listed as 16 x 8 but is stored turned, so its width and height change places
    // on the page: 8/64 across and 16/32 down.
    EXPECT_FLOAT_EQ(turned->u2, 8.0f / 64) << "a turned region lies 8 wide on the page";
    EXPECT_FLOAT_EQ(turned->v2, 16.0f / 32);
    // Without a size line and without a picture nothing is mapped.
    std::unique_ptr<KSkeletonAtlas> bare(parseAtlas("p.png\nr\n  xy: 4, 4\n  size: 4, 4\n", &error));
    ASSERT_NE(bare, nullptr);
    // With no page size there is nothing to divide by. The coordinates stay 0 instead of becoming
    // infinite.
    EXPECT_FLOAT_EQ(bare->regions[0].u2, 0.0f);
}

// ---- skeleton files ----

const char* const kBones =
    R"("bones": [{"name": "root"}, {"name": "body", "parent": "root", "y": 10},
                 {"name": "head", "parent": "body", "y": 5}])";
// The order matters: body is slot 0 and head is slot 1, and tests below look up attachments by
// that index. Like kBones this is a bare member without outer braces, so that cases can join the
// pieces with commas.
const char* const kSlots = R"("slots": [{"name": "body", "bone": "body", "attachment": "body"},
                                        {"name": "head", "bone": "head", "attachment": "head"}])";

// Adds the outer braces only. The body has to be a comma-separated list of members without a
// trailing comma, unless a case wants broken JSON.
std::string file(const std::string& body)
{
    return "{" + body + "}";
}

struct JsonCase {
    const char* label;
    // An owning string, because most texts are joined at run time from the shared bones and slots.
    // That is also why the cases come from a function and not from a constant array.
    std::string text;
    const char* error;  // substring of the reader's error, or null
};

std::vector<JsonCase> jsonCases()
{
    // Each row adds at most one mistake to this valid base, so the error found can be put down to
    // it. Three uv numbers don't form pairs; two uv pairs don't match a single vertex; index 3 is
    // past vertices 0 to 2; and the weighted vertex names bone 7 where only three bones exist. An
    // event number of 1e30 is clamped, but a draw-order offset of 1e30 is refused, since no slot
    // position could stand for it.
    const std::string bs = std::string(kBones) + "," + kSlots;
    return {
        {"skins as an object", file(bs + R"(, "skins": {"default": {"body": {"body": {}}, "head": {"head": {}}}},
                                           "animations": {"idle": {}})"),
         nullptr},
        {"skins as an array", file(bs + R"(, "skins": [{"name": "default", "attachments": {"body": {"body": {}}}},
                                                        {"name": "alt", "attachments": {"head": {"head": {}}}}])"),
         nullptr},
        {"a JSON error gives the library's text and offset", "{\"bones\": [", "offset"},
        {"a parent after its child", file(R"("bones": [{"name": "a", "parent": "b"}, {"name": "b"}])"),
         "Parent bone not found: b"},
        {"a slot on a missing bone", file(std::string(kBones) + R"(, "slots": [{"name": "s", "bone": "tail"}])"),
         "Slot bone not found: tail"},
        {"a skin for a missing slot", file(bs + R"(, "skins": {"default": {"cape": {"c": {}}}})"), "Skin slot not found: cape"},
        {"an animation of a missing bone", file(bs + R"(, "animations": {"a": {"bones": {"wing": {}}}})"),
         "Bone not found: wing"},
        {"an animation event not declared", file(bs + R"(, "animations": {"a": {"events": [{"name": "boom"}]}})"),
         "Event not found: boom"},
        {"key times going back", file(bs + R"(, "animations": {"a": {"bones": {"body": {"rotate":
                                      [{"time": 0.5, "angle": 1}, {"time": 0.2, "angle": 2}]}}}})"),
         "Key times decrease"},
        {"a mesh with an odd uv count", file(bs + R"(, "skins": {"default": {"body": {"m": {"type": "mesh",
                                         "uvs": [0, 0, 1], "vertices": [0, 0, 1, 1], "triangles": []}}}})"),
         "odd uv count"},
        {"a mesh with unequal counts", file(bs + R"(, "skins": {"default": {"body": {"m": {"type": "mesh",
                                         "uvs": [0, 0, 1, 1], "vertices": [0, 0], "triangles": []}}}})"),
         "unequal"},
        {"a triangle past the vertices", file(bs + R"(, "skins": {"default": {"body": {"m": {"type": "mesh",
                                          "uvs": [0, 0, 1, 0, 1, 1], "vertices": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 3]}}}})"),
         "triangle index"},
        {"a weight on a bone past the bones", file(bs + R"(, "skins": {"default": {"body": {"m": {"type": "weightedmesh",
                                               "uvs": [0, 0], "vertices": [1, 7, 0, 0, 1], "triangles": []}}}})"),
         "weight bone"},
        {"a huge event number is clamped, not converted out of range",
         file(bs + R"(, "events": {"e": {"int": 1e30}}, "animations": {"a": {"events": [{"name": "e", "int": -1e30}]}})"),
         nullptr},
        {"a draw-order offset past the slots", file(bs + R"(, "animations": {"a": {"drawOrder": [{"time": 0,
                                               "offsets": [{"slot": "body", "offset": 1e30}]}]}})"),
         "out of range"},
        {"shear and constraints are read past", file(bs + R"(, "ik": [{"name": "x"}], "animations": {"a": {"bones":
                                                 {"body": {"shear": [{"time": 0}]}}, "deform": {}}})"),
         nullptr},
    };
}

TEST(SkeletonJson, FilesGiveDataOrTheirError)
{
    for (const JsonCase& c : jsonCases()) {
        // A new reader for each case, so an error text can't be left over from the case before.
        KSkeletonJson reader(nullptr);
        std::unique_ptr<KSkeletonData> data(reader.readData(c.text.data(), c.text.size()));
        if (c.error) {
            // A failure gives no data at all, not a partly filled skeleton, and the reason is read
            // from the reader.
            EXPECT_EQ(data, nullptr) << c.label;
            EXPECT_NE(reader.error.find(c.error), std::string::npos) << c.label << ": " << reader.error;
        } else {
            EXPECT_NE(data, nullptr) << c.label << ": " << reader.error;
        }
    }
}

TEST(SkeletonJson, BothSkinFormsReadTheSameAttachmentsAndWeightedMeshesAreRecognised)
{
    const std::string bs = std::string(kBones) + "," + kSlots;
    // The second attachment says only "mesh", but has 15 vertex numbers against 6 uv numbers. They
    // read as three groups of five: number of bones, bone index, x, y and weight. The first group,
    // 1, 1, 0, 0, 1, ties its vertex to bone 1 at (0, 0) with full weight.
    const std::string text = file(bs + R"(, "skins": [{"name": "default", "attachments": {"body": {"body": {"width": 8},
        "w": {"type": "mesh", "uvs": [0, 0, 1, 0, 0, 1], "vertices": [1, 1, 0, 0, 1, 1, 1, 4, 0, 1, 1, 2, 0, 4, 1],
              "triangles": [0, 1, 2]}}}}])");
    KSkeletonJson reader(nullptr);
    std::unique_ptr<KSkeletonData> data(reader.readData(text.data(), text.size()));
    ASSERT_NE(data, nullptr) << reader.error;
    ASSERT_NE(data->defaultSkin, nullptr);
    // Slot 0 is body, the first entry of kSlots.
    const KSkeletonAttachment* body = data->defaultSkin->find(0, "body");
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->width, 8);
    const KSkeletonAttachment* w = data->defaultSkin->find(0, "w");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind, KSkeletonAttachment::kWeightedMesh) << "more vertex numbers than uvs: weighted";
    // This counts vertices, not numbers: 6 uv numbers make 3 pairs.
    EXPECT_EQ(w->vertexCount, 3);
}

// ---- poses ----

std::unique_ptr<KSkeletonData> readOrFail(const std::string& text)
{
    KSkeletonJson reader(nullptr);
    std::unique_ptr<KSkeletonData> data(reader.readData(text.data(), text.size()));
    // EXPECT and not ASSERT, because ASSERT returns without a value and so can't be used in a
    // function that returns one. The caller therefore still gets null after a failure and has to
    // check before using the data.
    EXPECT_NE(data, nullptr) << reader.error;
    return data;
}

struct ChainCase {
    const char* label;
    const char* bones;
    float x, y;  // the last bone's world position
    float rotation;
};

// Turned in the middle: b stands at (10, 0) turned by 90 degrees, so c's offset of 5 along x
// points up and ends at (10, 5). Scaled at the root: (10 + 5) x 2 = 30. The last two rows show
// that refusing rotation or scale changes a bone's own axes, not its place: c is still positioned
// by its parent's full transform, at (0, 15) and (30, 0).
const ChainCase kChains[] = {
    {"straight", R"([{"name": "a"}, {"name": "b", "parent": "a", "x": 10}, {"name": "c", "parent": "b", "x": 5}])", 15, 0, 0},
    {"turned at the root", R"([{"name": "a", "rotation": 90}, {"name": "b", "parent": "a", "x": 10},
                              {"name": "c", "parent": "b", "x": 5}])", 0, 15, 90},
    {"turned in the middle", R"([{"name": "a"}, {"name": "b", "parent": "a", "x": 10, "rotation": 90},
                                {"name": "c", "parent": "b", "x": 5}])", 10, 5, 90},
    {"scaled at the root", R"([{"name": "a", "scaleX": 2}, {"name": "b", "parent": "a", "x": 10},
                              {"name": "c", "parent": "b", "x": 5}])", 30, 0, 0},
    {"without inherited rotation", R"([{"name": "a", "rotation": 90}, {"name": "b", "parent": "a", "x": 10},
                                      {"name": "c", "parent": "b", "x": 5, "inheritRotation": false}])", 0, 15, 0},
    {"without inherited scale (transform)", R"([{"name": "a", "scaleX": 2}, {"name": "b", "parent": "a", "x": 10},
                                               {"name": "c", "parent": "b", "x": 5, "transform": "noScale"}])", 30, 0, 0},
};

TEST(SkeletonPose, WorldTransformsOfAThreeBoneChain)
{
    // yDown is static and shared by all skeletons, so it is set here and not assumed from
    // whichever test ran before.
    KSkeleton::yDown = false;
    for (const ChainCase& c : kChains) {
        std::unique_ptr<KSkeletonData> data = readOrFail(std::string("{\"bones\": ") + c.bones + "}");
        ASSERT_NE(data, nullptr) << c.label;
        // The skeleton is built on a plain pointer into data, so data has to be declared first and
        // live longer.
        KSkeleton sk(data.get());
        sk.updateWorldTransform();
        const KSkeletonBone& last = sk.bones[2];
        EXPECT_NEAR(last.worldX, c.x, 1e-4) << c.label;
        EXPECT_NEAR(last.worldY, c.y, 1e-4) << c.label;
        EXPECT_NEAR(last.screenRotation(), c.rotation, 1e-3) << c.label;
    }
    // A bone without inherited scale does not pass the root's scale on.
    std::unique_ptr<KSkeletonData> data = readOrFail(R"({"bones": [{"name": "a", "scaleX": 2},
        {"name": "b", "parent": "a", "x": 10, "transform": "noScale"}, {"name": "c", "parent": "b", "x": 5}]})");
    KSkeleton sk(data.get());
    sk.updateWorldTransform();
    // The root's scale places b at 10 x 2 = 20. Since b doesn't take that scale, c's offset of 5
    // counts once, which gives 25; passed on, it would give 30.
    EXPECT_NEAR(sk.bones[2].worldX, 25, 1e-4);
}

TEST(SkeletonPose, YDownAndFlipsMirrorAboutThePosition)
{
    std::unique_ptr<KSkeletonData> data =
        readOrFail(R"({"bones": [{"name": "a"}, {"name": "b", "parent": "a", "x": 4, "y": 10}]})");
    KSkeleton sk(data.get());
    struct Row {
        bool yDown, flipX, flipY;
        // The unflipped position is (4, 10). yDown and flipY each negate y, so together they
        // cancel and give 10 again; flipX negates x alone.
        float x, y;
    } rows[] = {
        {false, false, false, 4, 10},
        {true, false, false, 4, -10},
        {true, true, false, -4, -10},
        {true, false, true, 4, 10},
    };
    for (const Row& r : rows) {
        // One skeleton serves all rows, so the flags have to take effect at the next
        // updateWorldTransform and leave nothing behind from the row before.
        KSkeleton::yDown = r.yDown;
        sk.flipX = r.flipX;
        sk.flipY = r.flipY;
        sk.updateWorldTransform();
        EXPECT_NEAR(sk.bones[1].worldX, r.x, 1e-4) << r.yDown << r.flipX << r.flipY;
        EXPECT_NEAR(sk.bones[1].worldY, r.y, 1e-4) << r.yDown << r.flipX << r.flipY;
    }
    // Put back because the flag is static and would otherwise turn the poses of later tests upside
    // down.
    KSkeleton::yDown = false;
}

// ---- animations ----

std::string oneBoneAnimation(const std::string& keys)
{
    // The keys become the timelines of bone a in animation t. They have to be complete members,
    // such as "translate": [...], because only the braces around them are added here.
    return R"({"bones": [{"name": "a"}], "animations": {"t": {"bones": {"a": {)" + keys + "}}}}}";
}

struct CurveCase {
    const char* label;
    const char* curve;  // text after the first key's "time": 0, "x": 0
    float low, high;    // the mid-time value lies in [low, high]
};

// The keys run from x 0 at time 0 to x 10 at time 1 and are read at 0.5. A stepped key holds its
// value until the next one, hence 0. The symmetric curve passes through the middle, with a small
// tolerance for working it out in steps. The ease-in curve comes to about 1.8 there, well below
// the 5 of a straight line.
const CurveCase kCurves[] = {
    {"linear", "", 5, 5},
    {"stepped", R"(, "curve": "stepped")", 0, 0},
    {"symmetric bezier as four numbers", R"(, "curve": [0.25, 0, 0.75, 1])", 4.99f, 5.01f},
    {"the same as a number with c2 to c4", R"(, "curve": 0.25, "c2": 0, "c3": 0.75, "c4": 1)", 4.99f, 5.01f},
    {"ease in stays behind", R"(, "curve": [0.75, 0, 1, 1])", 0.1f, 3},
};

TEST(SkeletonAnimation, KeyValuesAtMidTimePerCurve)
{
    for (const CurveCase& c : kCurves) {
        std::unique_ptr<KSkeletonData> data = readOrFail(oneBoneAnimation(
            std::string(R"("translate": [{"time": 0, "x": 0)") + c.curve + R"(}, {"time": 1, "x": 10}])"));
        ASSERT_NE(data, nullptr) << c.label;
        KSkeleton sk(data.get());
        // The last argument is the weight. At 1 the animation's value replaces the pose
        // completely, so sk.bones[0].x is the curve's value itself.
        KSkeletonApply(data->animations[0], sk, 0.5f, false, 1);
        EXPECT_GE(sk.bones[0].x, c.low) << c.label;
        EXPECT_LE(sk.bones[0].x, c.high) << c.label;
        EXPECT_FLOAT_EQ(data->animations[0].duration, 1) << "the length is the last key time";
    }
}

TEST(SkeletonAnimation, RotationsTurnTheShortWayAndAddToTheSetup)
{
    std::unique_ptr<KSkeletonData> data = readOrFail(
        R"({"bones": [{"name": "a", "rotation": 20}], "animations": {"t": {"bones": {"a": {"rotate":
           [{"time": 0, "angle": 350}, {"time": 1, "angle": 10}]}}}}})");
    KSkeleton sk(data.get());
    KSkeletonApply(data->animations[0], sk, 0.5f, false, 1);
    // From 350 to 10 the short way is 20 degrees forward, so half way is 360, the same as 0; the
    // long way would give 180. The setup angle of 20 is taken off first. fmod keeps the sign of
    // its argument, so 720 is added to stay above zero.
    const float relative = std::fmod(sk.bones[0].rotation - 20 + 720, 360.0f);
    // An angle of 0 may come out just above 0 or just below 360, so both ends are accepted.
    EXPECT_TRUE(relative < 0.01f || relative > 359.99f) << sk.bones[0].rotation << ": through 0, not through 180";
}

TEST(SkeletonAnimation, HalfWayThroughAMixTheBoneIsHalfWay)
{
    // Each animation holds one x throughout, 0 or 10, so the result depends on the mix weight
    // alone and not on the time within either animation.
    std::unique_ptr<KSkeletonData> data = readOrFail(
        R"({"bones": [{"name": "a"}], "animations": {
            "from": {"bones": {"a": {"translate": [{"time": 0, "x": 0}, {"time": 1, "x": 0}]}}},
            "to": {"bones": {"a": {"translate": [{"time": 0, "x": 10}, {"time": 1, "x": 10}]}}}}})");
    KSkeleton sk(data.get());
    KSkeletonMixTable table(data.get());
    // The mix belongs to the direction from "from" to "to" and lasts 0.5 s.
    ASSERT_TRUE(table.setMix("from", "to", 0.5f));
    KSkeletonState state(&table);
    state.setAnimation(data->findAnimation("from"), true);
    state.update(0.25f);
    state.apply(sk);
    state.setAnimation(data->findAnimation("to"), true);
    state.update(0.25f);
    state.apply(sk);
    // 0.25 s of the 0.5 s mix have passed, so the weight is 0.5 and x lies half way from 0 to 10.
    EXPECT_NEAR(sk.bones[0].x, 5, 1e-4);
    state.update(0.25f);
    state.apply(sk);
    EXPECT_NEAR(sk.bones[0].x, 10, 1e-4) << "the mix is over";
}

TEST(SkeletonAnimation, AttachmentKeysFollowTheSkinAndDrawOrderKeysReorder)
{
    // The key names attachment y, which both skins define with different widths, 2 and 20. The
    // width therefore tells which skin the lookup used.
    std::unique_ptr<KSkeletonData> data = readOrFail(R"({"bones": [{"name": "a"}],
        "slots": [{"name": "s1", "bone": "a", "attachment": "x"}, {"name": "s2", "bone": "a"}, {"name": "s3", "bone": "a"}],
        "skins": {"default": {"s1": {"x": {"width": 1}, "y": {"width": 2}}},
                  "big": {"s1": {"y": {"width": 20}}}},
        "animations": {"t": {"slots": {"s1": {"attachment": [{"time": 0, "name": "y"}, {"time": 1, "name": null}]}},
                             "drawOrder": [{"time": 0, "offsets": [{"slot": "s1", "offset": 2}]}, {"time": 1}]}}})");
    ASSERT_NE(data, nullptr);
    const KSkeletonAnimation& t = data->animations[0];
    KSkeleton plain(data.get());
    KSkeleton big(data.get());
    big.setSkin(data->findSkin("big"));
    // Applied in turn to skeletons in different skins: each gets its own.
    for (int round = 0; round < 2; round++) {
        // Both skeletons share one animation. The second round would catch an attachment
        // remembered in the animation from the other skeleton, since plain would then get 20.
        KSkeletonApply(t, plain, 0.5f, false, 1);
        KSkeletonApply(t, big, 0.5f, false, 1);
        ASSERT_NE(plain.slots[0].attachment, nullptr);
        ASSERT_NE(big.slots[0].attachment, nullptr);
        EXPECT_FLOAT_EQ(plain.slots[0].attachment->width, 2) << round;
        EXPECT_FLOAT_EQ(big.slots[0].attachment->width, 20) << round;
    }
    // s1 starts at index 0 and moves by 2 to the last place; s2 and s3 fill the remaining places
    // in their setup order.
    const std::vector<std::string> reordered = {"s2", "s3", "s1"};
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(plain.drawOrder[i]->data->name, reordered[i]);
    // Time 1 is both the last key and the end of the animation, so a key has to apply at exactly
    // its own time.
    KSkeletonApply(t, plain, 1.0f, false, 1);
    EXPECT_EQ(plain.slots[0].attachment, nullptr) << "a null key clears the slot";
    EXPECT_EQ(plain.drawOrder[0]->data->name, "s1") << "a key without offsets is the setup order";
}

// ---- the listener ----

struct Recorder {
    std::vector<std::string> calls;
    // The number of the current update and apply step. The test sets it, and it stands in front of
    // each recorded call to show when that call came.
    int pass = 0;
    KSkeletonState* state = nullptr;
    // Used for one completion only, then cleared by the listener.
    const KSkeletonAnimation* replaceOnComplete = nullptr;

    // Static, because the state calls a plain function; the recorder comes back through userData,
    // which has to be set before the first call can arrive.
    static void listen(KSkeletonState* st, int, int type, const KSkeletonEvent* e, int loops)
    {
        Recorder* r = static_cast<Recorder*>(st->userData);
        std::string s = std::to_string(r->pass) + ":";
        if (type == KSkeletonState::kEnd)
            s += "end";
        else if (type == KSkeletonState::kComplete)
            s += "complete " + std::to_string(loops);
        else
            s += "event " + e->data->name + "@" + std::to_string(int(e->time * 1000));
        // Stored before the replacement below, because setAnimation calls this function again for
        // the end of the old entry. "complete" has to stand ahead of that "end".
        r->calls.push_back(s);
        if (type == KSkeletonState::kComplete && r->replaceOnComplete) {
            const KSkeletonAnimation* next = r->replaceOnComplete;
            // Cleared first, so that the completion of the new animation doesn't start it once
            // more.
            r->replaceOnComplete = nullptr;
            st->setAnimation(next, true);
        }
    }
};

// The rotate keys hold no movement and only give the animations their length: 0.25 s for "loop"
// and 0.5 s for "once". "empty" has no keys, so its length is 0.
const char* const kListenerSkeleton = R"({"bones": [{"name": "a"}], "events": {"step": {}, "start": {}},
    "animations": {
      "loop": {"events": [{"time": 0, "name": "start"}, {"time": 0.1, "name": "step"}],
               "bones": {"a": {"rotate": [{"time": 0.25, "angle": 0}]}}},
      "once": {"events": [{"time": 0.1, "name": "step"}], "bones": {"a": {"rotate": [{"time": 0.5, "angle": 0}]}}},
      "empty": {}}})";

struct ListenerCase {
    const char* label;
    const char* animation;
    bool loop;
    int passes;
    // Applied right after the animation is set and before the first pass.
    float seekTo;  // < 0: no seek
    std::vector<std::string> expected;
};

// Looping: pass 1 reaches 0.125 and delivers the events at 0 and 0.1. Pass 2 reaches 0.25, which
// completes the first loop and also begins the second, so "start" follows in the same pass. Pass 3
// is 0.125 into that loop and delivers "step" again. The seek case goes from 0.2 to 0.325: it
// crosses the end and the new start, but "step" at 0.1 was jumped over and is next due at 0.35.
std::vector<ListenerCase> listenerCases()
{
    // Steps of 1/8 s: 0.125, 0.25, 0.375 ...
    return {
        {"looping: events in order, loops counted, across the wrap", "loop", true, 4, -1,
         {"1:event start@0", "1:event step@100", "2:complete 1", "2:event start@0", "3:event step@100", "4:complete 2",
          "4:event start@0"}},
        {"not looping: one completion, the end one pass later", "once", false, 6, -1,
         {"1:event step@100", "4:complete 1", "5:end"}},
        {"a seek fires nothing it skips", "loop", true, 1, 0.2f, {"1:complete 1", "1:event start@0"}},
        {"zero length looping never completes", "empty", true, 5, -1, {}},
        {"zero length not looping completes at once", "empty", false, 3, -1, {"1:complete 1", "2:end"}},
    };
}

TEST(SkeletonState, ListenerSequences)
{
    std::unique_ptr<KSkeletonData> data = readOrFail(kListenerSkeleton);
    ASSERT_NE(data, nullptr);
    for (const ListenerCase& c : listenerCases()) {
        KSkeleton sk(data.get());
        KSkeletonMixTable table(data.get());
        KSkeletonState state(&table);
        Recorder rec;
        // The recorder is attached before setAnimation, so no call can arrive without it.
        state.userData = &rec;
        state.listener = &Recorder::listen;
        state.setAnimation(data->findAnimation(c.animation), c.loop);
        if (c.seekTo >= 0)
            state.seek(c.seekTo);
        // The loop counts in rec.pass itself, so the listener numbers its calls without being
        // told.
        for (rec.pass = 1; rec.pass <= c.passes; rec.pass++) {
            // 0.125 is exact in binary, so the sums meet 0.25 and 0.5 without rounding. A step
            // such as 0.1 could move a completion into a neighbouring pass.
            state.update(0.125f);
            state.apply(sk);
        }
        EXPECT_EQ(rec.calls, c.expected) << c.label;
    }
}

TEST(SkeletonState, AReplacedEntryEndsAtOnceAndAListenerMayReplaceMidPass)
{
    std::unique_ptr<KSkeletonData> data = readOrFail(kListenerSkeleton);
    KSkeleton sk(data.get());
    KSkeletonMixTable table(data.get());
    KSkeletonState state(&table);
    Recorder rec;
    state.userData = &rec;
    state.listener = &Recorder::listen;
    state.setAnimation(data->findAnimation("loop"), true);
    rec.pass = 1;
    state.update(0.125f);
    state.apply(sk);
    state.setAnimation(data->findAnimation("once"), false);
    // No update lies between the replacement and this check, so the end was delivered from within
    // setAnimation, still under pass 1.
    EXPECT_EQ(rec.calls.back(), "1:end") << "the replaced entry ends when it is replaced";

    // A listener that starts another animation on completion: the rest of
    // that pass belonged to the old entry and is not delivered.
    rec.calls.clear();
    state.setAnimation(data->findAnimation("loop"), true);
    rec.replaceOnComplete = data->findAnimation("once");
    // Setting "loop" again ended "once" and recorded that end. This second clear drops it, so that
    // the list begins with the pass under test.
    rec.calls.clear();
    rec.pass = 2;
    // A single step of 0.25 covers the whole loop: both events and the completion fall into one
    // pass.
    state.update(0.25f);
    state.apply(sk);
    // The looping case above also delivers "start" of the next loop in the pass that completes.
    // Here it is absent, because the listener had already replaced the entry by then.
    const std::vector<std::string> expected = {"2:event start@0", "2:event step@100", "2:complete 1", "2:end"};
    EXPECT_EQ(rec.calls, expected);
    EXPECT_EQ(state.current(), data->findAnimation("once"));
    // The new entry gets none of the 0.25 s already spent in this pass.
    EXPECT_FLOAT_EQ(state.time(), 0) << "the new entry starts from its beginning";
}

}  // namespace
