// The skeleton-JSON reader (RapidJSON, no exceptions): bones, slots, events,
// skins in either form, attachments bound to atlas regions, and animations
// as key timelines. Any fault fails the whole file with one error text.

#include "KSkeletonData.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cmath>
#include <cstdio>

using rapidjson::Value;

// Looks in this skin alone, with no fallback to the default skin, so a caller that wants one must
// search that skin itself. The name compared is the key the attachment was filed under in the
// skin, which may differ from the attachment's own name. The first match wins, and null means this
// skin has nothing for that slot and name.
const KSkeletonAttachment* KSkeletonSkin::find(int slot, const std::string& attachmentName) const
{
    for (const Entry& e : entries)
        if (e.slot == slot && e.name == attachmentName)
            return e.attachment.get();
    return nullptr;
}

// Turns time t into a progress value between key i and key i + 1. The caller must pass an i that
// has a following key, since times[i + 1] is read without a check, so the last key is not a valid
// i.
float KSkeletonTimeline::fraction(size_t i, float t) const
{
    const float t0 = times[i], t1 = times[i + 1];
    // Equal key times are accepted by the reader, so a step may last no time at all; it then
    // counts as finished instead of dividing by zero.
    float p = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0f;
    // A t outside the step is held at its ends, so the value neither runs past a key nor leaves
    // the range the search below covers.
    p = p < 0 ? 0 : p > 1 ? 1 : p;
    const uint8_t curve = i < curves.size() ? curves[i] : uint8_t(kLinear);
    // A stepped key holds its own value through the whole step; the change comes when the caller
    // moves on to the next key.
    if (curve == kStepped)
        return 0;
    if (curve != kBezier)
        return p;
    // These are the two inner control points of a cubic curve whose ends are fixed at (0, 0) and
    // (1, 1). That is why four numbers per key are enough and why the sums below have no term for
    // the start point.
    const float cx1 = bezier[i * 4], cy1 = bezier[i * 4 + 1], cx2 = bezier[i * 4 + 2], cy2 = bezier[i * 4 + 3];
    // x(s) rises from 0 to 1 for control x in [0, 1]; find s by halving.
    float lo = 0, hi = 1, s = p;
    // Each round halves the interval, so 24 rounds narrow s to about 0.00000006, near the
    // precision of a float. The count is fixed, so the loop ends whatever the control values are.
    for (int k = 0; k < 24; k++) {
        s = (lo + hi) * 0.5f;
        const float u = 1 - s;
        const float x = 3 * u * u * s * cx1 + 3 * u * s * s * cx2 + s * s * s;
        if (x < p)
            lo = s;
        else
            hi = s;
    }
    const float u = 1 - s;
    // The same s put into the y curve gives the eased fraction. With controls 0, 0, 1, 1 the x and
    // y curves are identical, so the result is p again and the step is in effect linear. Control y
    // values outside 0 to 1 may carry the result outside that range.
    return 3 * u * u * s * cy1 + 3 * u * s * s * cy2 + s * s * s;
}

namespace {

// Linear search that returns the position in the list or -1. With duplicate names the first entry
// wins, and later ones can be reached by index only.
template <typename T>
int findByName(const std::vector<T>& list, const std::string& name)
{
    for (size_t i = 0; i < list.size(); i++)
        if (list[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// A missing key, a value of another type and an object that is not an object all give the
// fallback, so a wrongly typed number does not fail the file. Integers and decimals are both
// accepted.
float number(const Value& object, const char* key, float fallback)
{
    if (!object.IsObject())
        return fallback;
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsNumber() ? it->value.GetFloat() : fallback;
}

// A whole number of a file: clamped, so that no value converts out of range.
int whole(float v)
{
    // Only NaN differs from itself. It has to be caught here because it would pass both
    // comparisons below and reach the cast.
    if (!(v == v))
        return 0;
    return v >= 1e9f ? 1000000000 : v <= -1e9f ? -1000000000 : static_cast<int>(v);
}

// Follows the same lenient rule as number: a JSON null or a number under the key yields the
// fallback. Callers thus cannot tell a missing text from one of the wrong type.
std::string text(const Value& object, const char* key, const char* fallback = "")
{
    if (!object.IsObject())
        return fallback;
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString(), it->value.GetStringLength())
                                                            : std::string(fallback);
}

// The pointer refers into the parsed document and is valid only while that document lives. Null
// covers both a missing key and a parent that is no object, so callers can chain lookups without
// testing the parent.
const Value* member(const Value& object, const char* key)
{
    if (!object.IsObject())
        return nullptr;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// "RRGGBBAA" into four channels 0..1; false for any other text.
bool readColour(const std::string& hex, float out[4])
{
    if (hex.size() != 8)
        return false;
    for (int c = 0; c < 4; c++) {
        unsigned v = 0;
        for (int k = 0; k < 2; k++) {
            const char ch = hex[c * 2 + k];
            const int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                        : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
            if (d < 0)
                return false;
            // Two hex digits build one byte, high digit first: "80" gives 8, then 8 * 16 + 0 =
            // 128, which becomes 128 / 255, about 0.502.
            v = v * 16 + unsigned(d);
        }
        out[c] = float(v) / 255.0f;
    }
    return true;
}

// An absent array counts as success with an empty result; only a value that is not an array, or an
// element that is not a number, gives false. After false, out may hold the elements read so far
// and must not be used.
bool readFloats(const Value* array, std::vector<float>& out)
{
    out.clear();
    if (!array)
        return true;
    if (!array->IsArray())
        return false;
    out.reserve(array->Size());
    for (const Value& v : array->GetArray()) {
        if (!v.IsNumber())
            return false;
        out.push_back(v.GetFloat());
    }
    return true;
}

// The transform modes of newer files mapped onto the two inheritance flags.
struct TransformMode {
    const char* name;
    bool inheritRotation, inheritScale;
};
// Two flags cannot express reflection, so the two scale modes share one result. A mode that is not
// in this table matches no row and leaves the flags as they were read.
const TransformMode kTransformModes[] = {
    {"normal", true, true},
    {"onlyTranslation", false, false},
    {"noRotationOrReflection", false, true},
    {"noScale", true, false},
    {"noScaleOrReflection", true, false},
};

// Fills one KSkeletonData from the parsed document during a single readData call. The methods look
// up names in lists that earlier methods filled, so they depend on the order in which readData
// calls them. Each returns false as soon as something fails, after the error text has been set.
class Reader {
public:
    Reader(KSkeletonJson& json, KSkeletonData& data) : json(json), data(data) {}

    // Returns false in every case, so a caller can record the error and leave in one statement.
    // The format must be a literal with exactly one %s; names from the file go in only as the
    // argument. Longer messages are cut to 511 characters.
    bool fail(const char* format, const std::string& what)
    {
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer), format, what.c_str());
        json.error = buffer;
        return false;
    }

    bool readBones(const Value* bones)
    {
        if (!bones)
            return true;
        if (!bones->IsArray())
            return fail("%s is not an array", "bones");
        for (const Value& b : bones->GetArray()) {
            KSkeletonBoneData bone;
            bone.name = text(b, "name");
            // An entry that is no object also ends up here, because text gives an empty string for
            // it.
            if (bone.name.empty())
                return fail("A bone has no name%s", "");
            bone.index = static_cast<int>(data.bones.size());
            const std::string parent = text(b, "parent");
            if (!parent.empty()) {
                // Only bones already read are searched, so a parent must stand before its children
                // in the file. The rule this keeps is that a parent's index is lower than the
                // child's, which lets one forward pass over the bones meet every parent first.
                bone.parent = findByName(data.bones, parent);
                if (bone.parent < 0)
                    return fail("Parent bone not found: %s", parent);
            }
            // The reader's scale applies to lengths and positions only. Rotation and the scale
            // factors have no unit of distance and stay as written.
            bone.length = number(b, "length", 0) * json.scale;
            bone.x = number(b, "x", 0) * json.scale;
            bone.y = number(b, "y", 0) * json.scale;
            bone.rotation = number(b, "rotation", 0);
            bone.scaleX = number(b, "scaleX", 1);
            bone.scaleY = number(b, "scaleY", 1);
            const Value* ir = member(b, "inheritRotation");
            const Value* is = member(b, "inheritScale");
            // Both flags are true unless the file holds an explicit false; a value that is not a
            // boolean counts as absent.
            bone.inheritRotation = !(ir && ir->IsBool()) || ir->GetBool();
            bone.inheritScale = !(is && is->IsBool()) || is->GetBool();
            const std::string mode = text(b, "transform");
            // The transform text is applied after the two booleans and so overrides them when a
            // file has both.
            for (const TransformMode& row : kTransformModes)
                if (mode == row.name) {
                    bone.inheritRotation = row.inheritRotation;
                    bone.inheritScale = row.inheritScale;
                }
            data.bones.push_back(bone);
        }
        return true;
    }

    bool readSlots(const Value* slots)
    {
        if (!slots)
            return true;
        if (!slots->IsArray())
            return fail("%s is not an array", "slots");
        for (const Value& s : slots->GetArray()) {
            KSkeletonSlotData slot;
            slot.name = text(s, "name");
            slot.index = static_cast<int>(data.slots.size());
            const std::string bone = text(s, "bone");
            // Bone names are never empty, so a slot without a bone entry finds nothing and fails
            // here as well.
            slot.bone = findByName(data.bones, bone);
            if (slot.bone < 0)
                return fail("Slot bone not found: %s", bone);
            const std::string colour = text(s, "color");
            float c[4];
            if (!colour.empty()) {
                if (!readColour(colour, c))
                    return fail("Bad slot color: %s", colour);
                slot.r = c[0], slot.g = c[1], slot.b = c[2], slot.a = c[3];
            }
            slot.attachment = text(s, "attachment");
            data.slots.push_back(slot);
        }
        return true;
    }

    bool readEvents(const Value* events)
    {
        if (!events)
            return true;
        if (!events->IsObject())
            return fail("%s is not an object", "events");
        // Events are keyed by name in the file. Their values serve as defaults that each event key
        // in an animation may override.
        for (auto& m : events->GetObject()) {
            KSkeletonEventData e;
            e.name = m.name.GetString();
            e.intValue = whole(number(m.value, "int", 0));
            e.floatValue = number(m.value, "float", 0);
            e.stringValue = text(m.value, "string");
            data.events.push_back(e);
        }
        return true;
    }

    // Computes the four corners of a region attachment in the space of its bone: size and scale
    // first, then rotation, then the x, y shift. Width, height, x and y must already carry the
    // reader's scale. Without a region the corners are still set, but the texture coordinates keep
    // their zeros.
    void regionCorners(KSkeletonAttachment& a)
    {
        const KSkeletonAtlasRegion* r = a.region;
        float x1 = -a.width / 2 * a.scaleX, y1 = -a.height / 2 * a.scaleY;
        float x2 = a.width / 2 * a.scaleX, y2 = a.height / 2 * a.scaleY;
        // Original sizes of zero would divide by zero below, so such a region fills the
        // attachment's whole rectangle.
        if (r && r->originalWidth > 0 && r->originalHeight > 0) {
            // A trimmed region keeps its place inside the original picture.
            const float sx = a.width / float(r->originalWidth) * a.scaleX;
            const float sy = a.height / float(r->originalHeight) * a.scaleY;
            // Example for one axis: width 100, original width 50, offset 5, region width 40 and
            // scale 1 give sx = 2. The left edge moves from -50 to -40, and the right edge becomes
            // -40 + 80 = 40. The picture is drawn 80 wide at its trimmed place.
            x1 += float(r->offsetX) * sx;
            y1 += float(r->offsetY) * sy;
            x2 = x1 + float(r->width) * sx;
            y2 = y1 + float(r->height) * sy;
        }
        // The larger y is the top here, so the order is top-left, top-right, bottom-right,
        // bottom-left. The texture coordinates below must keep that same order.
        const float local[8] = {x1, y2, x2, y2, x2, y1, x1, y1};
        const float rad = a.rotation * 3.14159265358979f / 180.0f;
        const float c = std::cos(rad), s = std::sin(rad);
        for (int i = 0; i < 4; i++) {
            const float lx = local[i * 2], ly = local[i * 2 + 1];
            a.offsets[i * 2] = lx * c - ly * s + a.x;
            a.offsets[i * 2 + 1] = lx * s + ly * c + a.y;
        }
        if (!r)
            return;
        if (r->rotate) {
            // Packed turned a quarter clockwise: the top-left corner lies
            // at the page area's top-right.
            const float uv[8] = {r->u2, r->v, r->u2, r->v2, r->u, r->v2, r->u, r->v};
            std::copy(uv, uv + 8, a.regionUvs);
        } else {
            const float uv[8] = {r->u, r->v, r->u2, r->v, r->u2, r->v2, r->u, r->v2};
            std::copy(uv, uv + 8, a.regionUvs);
        }
    }

    // Checks the mesh arrays fully before anything uses them, so that bone and vertex indices can
    // be applied without further range tests. Expects a.name and a.region to be set, and
    // data.bones to be complete, because weights are checked against the bone count.
    bool readMesh(KSkeletonAttachment& a, const Value& v, bool weightedType)
    {
        std::vector<float> uvs, vertices, triangles;
        if (!readFloats(member(v, "uvs"), uvs) || !readFloats(member(v, "vertices"), vertices) ||
            !readFloats(member(v, "triangles"), triangles))
            return fail("Mesh with non-numeric arrays: %s", a.name);
        if (uvs.size() % 2 != 0)
            return fail("Mesh with an odd uv count: %s", a.name);
        // Triangle indices are stored in 16 bits. With at most 65535 vertices the highest index is
        // 65534, which still fits.
        if (uvs.size() / 2 > 65535)
            return fail("Mesh with too many vertices: %s", a.name);
        a.vertexCount = static_cast<int>(uvs.size() / 2);
        // A file may use the plain mesh type for weighted data, and the array lengths tell them
        // apart. Four vertices have 8 uv numbers and 8 plain coordinates, but with one bone each
        // the weighted form takes 4 * 5 = 20 numbers.
        const bool weighted = weightedType || vertices.size() > uvs.size();
        a.kind = weighted ? KSkeletonAttachment::kWeightedMesh : KSkeletonAttachment::kMesh;
        if (!weighted) {
            if (vertices.size() != uvs.size())
                return fail("Mesh with unequal vertex and uv counts: %s", a.name);
            for (float& f : vertices)
                f *= json.scale;
        } else {
            // Walks the packed stream, where each vertex is a bone count followed by four numbers
            // per bone. A vertex on bones 0 and 3 takes nine numbers: 2, then 0, x, y, weight,
            // then 3, x, y, weight. Afterwards i is 9 and seen is 1.
            size_t i = 0;
            int seen = 0;
            while (i < vertices.size()) {
                const float countValue = vertices[i++];
                // NaN fails the comparison with its own floor, so it is refused too. The upper
                // limit keeps the cast and the product count * 4 below well within range.
                if (countValue < 0 || countValue > 1000 || countValue != std::floor(countValue))
                    return fail("Mesh with a bad bone count: %s", a.name);
                const size_t count = static_cast<size_t>(countValue);
                // Checked before the inner loop, which reads and scales four numbers per bone
                // without looking at the array's end.
                if (i + count * 4 > vertices.size())
                    return fail("Mesh with unequal vertex and uv counts: %s", a.name);
                for (size_t k = 0; k < count; k++, i += 4) {
                    const float bone = vertices[i];
                    if (bone < 0 || bone >= float(data.bones.size()) || bone != std::floor(bone))
                        return fail("Mesh weight bone out of range: %s", a.name);
                    // Only x and y are distances; the bone index before them and the weight after
                    // them must stay unscaled.
                    vertices[i + 1] *= json.scale;
                    vertices[i + 2] *= json.scale;
                }
                seen++;
            }
            // The stream can end neatly and still describe a different number of vertices than the
            // uvs do. Such a mesh is refused, as vertexCount is taken from the uvs.
            if (seen != a.vertexCount)
                return fail("Mesh with unequal vertex and uv counts: %s", a.name);
        }
        if (triangles.size() % 3 != 0)
            return fail("Mesh with a partial triangle: %s", a.name);
        a.triangles.reserve(triangles.size());
        for (float t : triangles) {
            // Whole indices up to 65534 are exact in a float, so reading them as floats loses
            // nothing, and this test makes the cast to 16 bits exact.
            if (t < 0 || t >= float(a.vertexCount) || t != std::floor(t))
                return fail("Mesh triangle index out of range: %s", a.name);
            a.triangles.push_back(static_cast<uint16_t>(t));
        }
        a.vertices = std::move(vertices);
        // Texture coordinates over the page, from those over the region.
        a.uvs.resize(uvs.size());
        const KSkeletonAtlasRegion* r = a.region;
        for (size_t i = 0; i + 1 < uvs.size(); i += 2) {
            const float s = uvs[i], t = uvs[i + 1];
            if (!r) {
                a.uvs[i] = s, a.uvs[i + 1] = t;
            } else if (r->rotate) {
                // For a turned region the two axes swap: s runs down the page and t runs from
                // right to left. With u 0.2 to 0.4 and v 0.5 to 0.9, the point s = 0.25, t = 0.5
                // lands at u = 0.3, v = 0.6. This matches the corner order used in regionCorners.
                a.uvs[i] = r->u + (1 - t) * (r->u2 - r->u);
                a.uvs[i + 1] = r->v + s * (r->v2 - r->v);
            } else {
                a.uvs[i] = r->u + s * (r->u2 - r->u);
                a.uvs[i + 1] = r->v + t * (r->v2 - r->v);
            }
        }
        return true;
    }

    // Builds one attachment and adds it to the skin only when all of it was read. The name
    // argument is the key in the skin; it stands in for a missing name, and the name in turn for a
    // missing path.
    bool readAttachment(KSkeletonSkin& skin, int slot, const std::string& name, const Value& v)
    {
        std::unique_ptr<KSkeletonAttachment> a(new KSkeletonAttachment());
        a->name = text(v, "name", name.c_str());
        a->path = text(v, "path", a->name.c_str());
        const std::string type = text(v, "type", "region");
        const bool region = type == "region";
        const bool mesh = type == "mesh" || type == "skinnedmesh" || type == "weightedmesh";
        // An unknown type is kept as kOther without geometry, so a lookup by name still finds it
        // and the file does not fail. For meshes this is a first value, which readMesh settles as
        // plain or weighted.
        a->kind = region ? KSkeletonAttachment::kRegion : mesh ? KSkeletonAttachment::kMesh : KSkeletonAttachment::kOther;
        a->x = number(v, "x", 0) * json.scale;
        a->y = number(v, "y", 0) * json.scale;
        a->rotation = number(v, "rotation", 0);
        a->scaleX = number(v, "scaleX", 1);
        a->scaleY = number(v, "scaleY", 1);
        a->width = number(v, "width", 32) * json.scale;
        a->height = number(v, "height", 32) * json.scale;
        const std::string colour = text(v, "color");
        float c[4];
        if (!colour.empty()) {
            if (!readColour(colour, c))
                return fail("Bad attachment color: %s", colour);
            a->r = c[0], a->g = c[1], a->b = c[2], a->a = c[3];
        }
        if (region || mesh) {
            if (json.atlas) {
                // The path, not the name, selects the region. The attachment only points at it, so
                // the atlas must outlive the skeleton data. With an atlas a missing region fails
                // the file; without one, attachments have no region at all.
                a->region = json.atlas->findRegion(a->path);
                if (!a->region)
                    return fail("Region not found: %s", a->path);
            }
            if (region)
                regionCorners(*a);
            else if (!readMesh(*a, v, type != "mesh"))
                return false;
        }
        skin.entries.push_back({slot, name, std::move(a)});
        return true;
    }

    bool readSkinSlots(KSkeletonSkin& skin, const Value& slots)
    {
        if (!slots.IsObject())
            return fail("Skin is not an object: %s", skin.name);
        for (auto& s : slots.GetObject()) {
            const std::string slotName = s.name.GetString();
            const int slot = findByName(data.slots, slotName);
            if (slot < 0)
                return fail("Skin slot not found: %s", slotName);
            if (!s.value.IsObject())
                return fail("Skin slot is not an object: %s", slotName);
            for (auto& a : s.value.GetObject())
                if (!readAttachment(skin, slot, a.name.GetString(), a.value))
                    return false;
        }
        return true;
    }

    // The skin is added to the list before its slots are read. If they fail, the half-filled skin
    // goes away with the whole data object.
    bool addSkin(const std::string& name, const Value& slots)
    {
        data.skins.emplace_back(new KSkeletonSkin());
        KSkeletonSkin& skin = *data.skins.back();
        skin.name = name;
        // Skins are held by pointer, so this address stays good while the list grows.
        if (name == "default")
            data.defaultSkin = &skin;
        return readSkinSlots(skin, slots);
    }

    bool readSkins(const Value* skins)
    {
        if (!skins)
            return true;
        // The object form maps skin names straight to their slots. The array form has entries with
        // a name and an attachments object, and both end in addSkin.
        if (skins->IsObject()) {
            for (auto& m : skins->GetObject())
                if (!addSkin(m.name.GetString(), m.value))
                    return false;
            return true;
        }
        if (!skins->IsArray())
            return fail("%s is neither an object nor an array", "skins");
        // Stands in for missing attachments, so a skin without any is added empty instead of
        // failing as no object.
        static const Value empty(rapidjson::kObjectType);
        for (const Value& s : skins->GetArray()) {
            const Value* attachments = member(s, "attachments");
            if (!addSkin(text(s, "name"), attachments ? *attachments : empty))
                return false;
        }
        return true;
    }

    // Key times and curves common to every timeline; false on decreasing times.
    bool readKey(KSkeletonTimeline& tl, const Value& key, const std::string& animation)
    {
        const float time = number(key, "time", 0);
        // Equal times pass, but a key without a time counts as 0 and therefore fails after any
        // later key. The order is what makes the last key time the timeline's end in addTimeline.
        if (!tl.times.empty() && time < tl.times.back())
            return fail("Key times decrease in animation: %s", animation);
        tl.times.push_back(time);
        uint8_t curve = KSkeletonTimeline::kLinear;
        float bz[4] = {0, 0, 1, 1};
        const Value* c = member(key, "curve");
        if (c && c->IsString() && std::string(c->GetString()) == "stepped") {
            curve = KSkeletonTimeline::kStepped;
        } else if (c && c->IsArray() && c->Size() == 4) {
            curve = KSkeletonTimeline::kBezier;
            for (unsigned i = 0; i < 4; i++)
                bz[i] = (*c)[i].IsNumber() ? (*c)[i].GetFloat() : bz[i];
        } else if (c && c->IsNumber()) {
            curve = KSkeletonTimeline::kBezier;
            bz[0] = c->GetFloat();
            bz[1] = number(key, "c2", 0);
            bz[2] = number(key, "c3", 1);
            bz[3] = number(key, "c4", 1);
        }
        tl.curves.push_back(curve);
        // Four numbers are stored for every key, even linear and stepped ones, because fraction
        // finds those of key i at i * 4.
        tl.bezier.insert(tl.bezier.end(), bz, bz + 4);
        return true;
    }

    bool readBoneTimelines(KSkeletonAnimation& anim, const Value& bones)
    {
        if (!bones.IsObject())
            return true;
        for (auto& b : bones.GetObject()) {
            const std::string boneName = b.name.GetString();
            const int bone = findByName(data.bones, boneName);
            if (bone < 0)
                return fail("Bone not found: %s", boneName);
            if (!b.value.IsObject())
                continue;
            for (auto& t : b.value.GetObject()) {
                const std::string kind = t.name.GetString();
                KSkeletonTimeline tl;
                tl.target = bone;
                if (kind == "rotate")
                    tl.kind = KSkeletonTimeline::kRotate, tl.stride = 1;
                else if (kind == "translate")
                    tl.kind = KSkeletonTimeline::kTranslate, tl.stride = 2;
                else if (kind == "scale")
                    tl.kind = KSkeletonTimeline::kScale, tl.stride = 2;
                else
                    continue;  // shear and the rest are read past
                if (!t.value.IsArray())
                    continue;
                // A missing scale axis must mean 1, since 0 would collapse the bone, while a
                // missing translation means no shift. Only translation is a distance and takes the
                // reader's scale.
                const float fallback = tl.kind == KSkeletonTimeline::kScale ? 1.0f : 0.0f;
                const float unit = tl.kind == KSkeletonTimeline::kTranslate ? json.scale : 1.0f;
                for (const Value& key : t.value.GetArray()) {
                    if (!readKey(tl, key, anim.name))
                        return false;
                    if (tl.kind == KSkeletonTimeline::kRotate) {
                        // The angle key is preferred, then value, then 0.
                        tl.values.push_back(number(key, "angle", number(key, "value", 0)));
                    } else {
                        tl.values.push_back(number(key, "x", fallback) * unit);
                        tl.values.push_back(number(key, "y", fallback) * unit);
                    }
                }
                addTimeline(anim, std::move(tl));
            }
        }
        return true;
    }

    bool readSlotTimelines(KSkeletonAnimation& anim, const Value& slots)
    {
        if (!slots.IsObject())
            return true;
        for (auto& s : slots.GetObject()) {
            const std::string slotName = s.name.GetString();
            const int slot = findByName(data.slots, slotName);
            if (slot < 0)
                return fail("Slot not found: %s", slotName);
            if (!s.value.IsObject())
                continue;
            for (auto& t : s.value.GetObject()) {
                const std::string kind = t.name.GetString();
                if ((kind != "attachment" && kind != "color") || !t.value.IsArray())
                    continue;
                KSkeletonTimeline tl;
                tl.target = slot;
                tl.kind = kind == "color" ? KSkeletonTimeline::kColor : KSkeletonTimeline::kAttachment;
                tl.stride = kind == "color" ? 4 : 0;
                for (const Value& key : t.value.GetArray()) {
                    if (!readKey(tl, key, anim.name))
                        return false;
                    if (tl.kind == KSkeletonTimeline::kAttachment) {
                        // A key without a name, or with a JSON null, stores an empty text, which
                        // means that the slot shows nothing from this key on.
                        tl.names.push_back(text(key, "name"));
                        continue;
                    }
                    float c[4] = {1, 1, 1, 1};
                    const std::string colour = text(key, "color", "FFFFFFFF");
                    if (!readColour(colour, c))
                        return fail("Bad key color: %s", colour);
                    tl.values.insert(tl.values.end(), c, c + 4);
                }
                addTimeline(anim, std::move(tl));
            }
        }
        return true;
    }

    bool readEventTimeline(KSkeletonAnimation& anim, const Value& events)
    {
        if (!events.IsArray())
            return true;
        KSkeletonTimeline tl;
        tl.kind = KSkeletonTimeline::kEvent;
        for (const Value& key : events.GetArray()) {
            if (!readKey(tl, key, anim.name))
                return false;
            const std::string name = text(key, "name");
            // The event keys keep pointers into data.events. That list must be complete before
            // animations are read and must not grow later, or the pointers would dangle.
            const KSkeletonEventData* e = data.findEvent(name);
            if (!e)
                return fail("Event not found: %s", name);
            KSkeletonEvent ev;
            ev.data = e;
            ev.time = tl.times.back();
            ev.intValue = whole(number(key, "int", float(e->intValue)));
            ev.floatValue = number(key, "float", e->floatValue);
            ev.stringValue = text(key, "string", e->stringValue.c_str());
            tl.events.push_back(ev);
        }
        addTimeline(anim, std::move(tl));
        return true;
    }

    // Turns the sparse offsets of each key into a full list in which order[position] is a slot
    // index. Slots that are not named keep their relative order and fill the free positions.
    bool readDrawOrderTimeline(KSkeletonAnimation& anim, const Value& keys)
    {
        if (!keys.IsArray())
            return true;
        KSkeletonTimeline tl;
        tl.kind = KSkeletonTimeline::kDrawOrder;
        const int n = static_cast<int>(data.slots.size());
        for (const Value& key : keys.GetArray()) {
            if (!readKey(tl, key, anim.name))
                return false;
            const Value* offsets = member(key, "offsets");
            // A key without offsets stores an empty list, which means the setup order.
            if (!offsets || !offsets->IsArray()) {
                tl.drawOrders.emplace_back();
                continue;
            }
            std::vector<int> order(n, -1), unchanged;
            int original = 0;
            for (const Value& o : offsets->GetArray()) {
                const std::string slotName = text(o, "slot");
                const int slot = findByName(data.slots, slotName);
                if (slot < 0)
                    return fail("Slot not found: %s", slotName);
                // Offsets must name slots in rising order, each once. This also guards the loop
                // below, which counts original upwards and would never meet a slot already passed.
                if (slot < original)
                    return fail("Draw order offsets out of order in animation: %s", anim.name);
                while (original != slot)
                    unchanged.push_back(original++);
                // With four slots and slot 0 moved by 2, order[2] becomes 0, and 1, 2 and 3 are
                // unchanged. Filling from the back gives 3 to position 3, 2 to position 1 and 1 to
                // position 0, so the result is 1, 2, 0, 3.
                const int target = original + whole(number(o, "offset", 0));
                if (target < 0 || target >= n || order[target] != -1)
                    return fail("Draw order offset out of range in animation: %s", anim.name);
                order[target] = original++;
            }
            while (original < n)
                unchanged.push_back(original++);
            // Runs backwards because unchanged is in rising order and its entries are taken from
            // the end.
            for (int i = n - 1; i >= 0; i--)
                if (order[i] == -1) {
                    if (unchanged.empty())
                        return fail("Draw order offset out of range in animation: %s", anim.name);
                    order[i] = unchanged.back();
                    unchanged.pop_back();
                }
            tl.drawOrders.push_back(std::move(order));
        }
        addTimeline(anim, std::move(tl));
        return true;
    }

    // Timelines without keys are dropped, so each one stored has at least one key time. The
    // animation's duration grows to the latest last key among its timelines.
    void addTimeline(KSkeletonAnimation& anim, KSkeletonTimeline&& tl)
    {
        if (tl.times.empty())
            return;
        if (tl.times.back() > anim.duration)
            anim.duration = tl.times.back();
        anim.timelines.push_back(std::move(tl));
    }

    bool readAnimations(const Value* animations)
    {
        if (!animations)
            return true;
        if (!animations->IsObject())
            return fail("%s is not an object", "animations");
        for (auto& m : animations->GetObject()) {
            KSkeletonAnimation anim;
            anim.name = m.name.GetString();
            const Value& a = m.value;
            // An animation that is no object gives null for every member and is kept, empty and
            // with duration 0.
            if (const Value* v = member(a, "bones"); v && !readBoneTimelines(anim, *v))
                return false;
            if (const Value* v = member(a, "slots"); v && !readSlotTimelines(anim, *v))
                return false;
            if (const Value* v = member(a, "events"); v && !readEventTimeline(anim, *v))
                return false;
            const Value* order = member(a, "drawOrder");
            if (!order)
                order = member(a, "draworder");
            if (order && !readDrawOrderTimeline(anim, *order))
                return false;
            data.animations.push_back(std::move(anim));
        }
        return true;
    }

private:
    // Both are borrowed from readData and must outlive the reader.
    KSkeletonJson& json;
    KSkeletonData& data;
};

}  // namespace

int KSkeletonData::findBone(const std::string& name) const { return findByName(bones, name); }
int KSkeletonData::findSlot(const std::string& name) const { return findByName(slots, name); }

const KSkeletonSkin* KSkeletonData::findSkin(const std::string& name) const
{
    for (const auto& s : skins)
        if (s->name == name)
            return s.get();
    return nullptr;
}

const KSkeletonAnimation* KSkeletonData::findAnimation(const std::string& name) const
{
    // The result points into the vector, so it is valid only while the data lives and the list is
    // not changed.
    const int i = findByName(animations, name);
    return i < 0 ? nullptr : &animations[i];
}

const KSkeletonEventData* KSkeletonData::findEvent(const std::string& name) const
{
    const int i = findByName(events, name);
    return i < 0 ? nullptr : &events[i];
}

// The caller owns the returned object and must delete it. Names and texts are copied into it, so
// neither the JSON text nor the parsed document is needed afterwards. The error is cleared first,
// which lets one reader be used for several files.
KSkeletonData* KSkeletonJson::readData(const char* jsonText, size_t length)
{
    error.clear();
    rapidjson::Document doc;
    doc.Parse(jsonText, length);
    if (doc.HasParseError()) {
        char buffer[256];
        std::snprintf(buffer, sizeof(buffer), "%s at offset %zu", rapidjson::GetParseError_En(doc.GetParseError()),
                      doc.GetErrorOffset());
        error = buffer;
        return nullptr;
    }
    if (!doc.IsObject()) {
        error = "The skeleton file is not an object";
        return nullptr;
    }
    std::unique_ptr<KSkeletonData> data(new KSkeletonData());
    Reader r(*this, *data);
    // The order matters: slots look up bones, skins look up slots and check weights against the
    // bones, and animations look up bones, slots and events. The chain stops at the first failure,
    // so the error kept is that of the first fault.
    const bool ok = r.readBones(member(doc, "bones")) && r.readSlots(member(doc, "slots")) &&
                    r.readEvents(member(doc, "events")) && r.readSkins(member(doc, "skins")) &&
                    r.readAnimations(member(doc, "animations"));
    // On failure the partly built data is freed by its owner here, and the caller finds the reason
    // in error.
    return ok ? data.release() : nullptr;
}
