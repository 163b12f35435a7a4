// The ball-chain scene's preparation and its path: the configuration looked
// up until everything exists, the Catmull-Rom curve through the point
// elements, resampled to points one unit apart, and the path markers.

#include "VoSceneZuma.h"

#include "NSceneElement.h"
#include "VoEngine.h"
#include "VoScript.h"
#include "VoScriptRecords.h"

#include <cmath>

namespace {
// Has to equal the number of samples sampleCurve writes for one segment, because resamplePath
// divides sample numbers by it to find the point elements. Sample 202, for example, is the first
// of segment 2 and lies exactly on point 2.
constexpr int kSamplesPerSegment = 101;
// Balls enter 100 units after the start and leave 100 before the end.
constexpr float kShortestPath = 200;

NValueArray* arrayOf(const NValue* v)
{
    return v && v->kind == NVALUE_ARRAY ? v->as<NValueArray>() : nullptr;
}

NValue* variable(VoScript* script, const char* name)
{
    VoScriptVariable* v = script ? script->findVariable(name) : nullptr;
    return v ? v->value : nullptr;
}

NSceneElement* withContent(NSceneElement* e)
{
    return e && e->content ? e : nullptr;
}

float num(const NValue& v)
{
    return v.isNumber() ? v.number : 0;
}
}  // namespace

// Null covers a missing list, an index out of range and an entry that is not an element, so
// callers need only one test.
NSceneElement* VoSceneZuma::elementAt(const NValueArray* list, int index)
{
    if (!list || index < 0 || index >= list->count)
        return nullptr;
    const NValue* v = (*list)[index];
    return v && v->kind == NVALUE_ELEMENT ? v->as<NSceneElement>() : nullptr;
}

// Can be called again until it succeeds: each lookup is skipped once it has a result, and prepared
// is set last, after the bullet places have their pictures and colours.
void VoSceneZuma::prepare()
{
    if (!pointList)
        pointList = arrayOf(variable(script, "#zuma_main_points"));
    if (!normalTemplates) {
        if (NValueArray* balls = arrayOf(variable(script, "$ball"))) {
            // "$ball" comes in two shapes. Nested, as {{a, b}, {s}}, it gives a and b as normal
            // templates and s as special; flat, as {a, b}, the same array serves as both lists.
            NValueArray* first = balls->count > 0 ? arrayOf((*balls)[0]) : nullptr;
            normalTemplates = first ? first : balls;
            specialTemplates = first ? (balls->count > 1 ? arrayOf((*balls)[1]) : nullptr) : balls;
        }
    }
    prepareRender();
    if (!currentPlace || !nextPlace) {
        currentPlace = findElement("place_00");
        nextPlace = findElement("place_01");
        for (NSceneElement* place : {currentPlace, nextPlace})
            if (place)
                place->visible = 1;
    }
    if (!gun)
        gun = findElement("gun");
    // A length of 0 means no path was built yet; buildPath leaves it so while there are fewer than
    // two point elements, and the next call tries again.
    if (pathLength == 0 && pointList)
        buildPath();
    if (!pointList || !normalTemplates || !renderElement || !gun || !currentPlace || !nextPlace)
        return;
    if (!checkLimits())
        return;
    bombTemplate = withContent(findElement("bomb"));
    slowTemplate = withContent(findElement("slow"));
    placeImages.setElementImageFrom(currentPlace, elementAt(normalTemplates, 0));
    placeImages.setElementImageFrom(nextPlace, elementAt(normalTemplates, 1));
    // These indices must agree with the templates whose pictures were just put on the two places.
    currentColour = 0;
    nextColour = 1;
    const NValue* group = variable(script, "#zuma_barriers");
    barriers = group && group->kind == NVALUE_GROUP ? group->as<NSceneGroup>() : nullptr;
    prepared = 1;
}

bool VoSceneZuma::prepareRender()
{
    if (renderElement || tick <= 1)
        return renderElement != nullptr;
    renderElement = withContent(findElement("render"));
    // An existing board image means the content was already exchanged. A second exchange would
    // save the board image as if it were the element's own picture.
    if (!renderElement || boardImage)
        return renderElement != nullptr;
    savedContent = renderElement->content;
    boardImage = new VoRenderImage(this);
    boardImage->setImage(savedContent->imageName);
    // The element's hold moves from its own picture to the board image.
    if (renderElement->resourcesLoaded) {
        savedContent->unlock();
        boardImage->lock();
    }
    renderElement->content = boardImage;
    boardHolder = renderElement;
    return true;
}

// The board needs a path long enough for a ball to enter and leave, two
// colours to alternate and templates that are elements; anything less
// stays unprepared, reported once.
bool VoSceneZuma::checkLimits()
{
    const char* fault = nullptr;
    if (pathLength <= kShortestPath)
        fault = "a path of more than 200 units";
    else if (!elementAt(normalTemplates, 0) || !elementAt(normalTemplates, 1))
        fault = "two normal ball templates";
    if (!fault)
        return true;
    if (!limitsReported && theEngine)
        theEngine->log("Zuma: scene %s needs %s; the board is not prepared", name ? name : "", fault);
    limitsReported = 1;
    return false;
}

void VoSceneZuma::buildPath()
{
    NArray<NSceneElement*> points;
    for (int i = 0; pointList && i < pointList->count; i++)
        if (NSceneElement* e = elementAt(pointList, i))
            points.append(e);
    const int n = points.count;
    // A curve needs at least one segment. Returning here leaves pathLength as it was.
    if (n < 2)
        return;
    // n points and the two ends repeated.
    float* control = new float[2 * (n + 2)];
    // Each segment needs a neighbour on both sides, so the list is shifted by one pair: points A,
    // B, C become A, A, B, C, C.
    for (int i = 0; i < n; i++) {
        control[2 * (i + 1)] = num(points[i]->x);
        control[2 * (i + 1) + 1] = num(points[i]->y);
    }
    control[0] = control[2];
    control[1] = control[3];
    control[2 * (n + 1)] = control[2 * n];
    control[2 * (n + 1) + 1] = control[2 * n + 1];
    // Sized from the point count: a path takes any number of points.
    const int capacity = (n - 1) * (kSamplesPerSegment + 1);
    float* samples = new float[2 * capacity];
    const int count = sampleCurve(control, n, samples, capacity, &pathLength);
    delete[] control;
    if (pathLength > 1)
        resamplePath(samples, count, points.begin(), n);
    delete[] samples;
}

// Segment s runs from control pair s + 1 to pair s + 2, with pairs s and s + 3 only bending it. At
// t = 0 the halved weights are 0, 1, 0, 0, so the curve passes through the point itself; at t =
// 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625.
int VoSceneZuma::sampleCurve(const float* control, int n, float* samples, int capacity, float* length)
{
    int count = 0;
    double sum = 0;
    for (int s = 0; s < n - 1; s++) {
        const float* a = control + 2 * s;
        // t is a float stepped in double precision: 101 samples a segment,
        // the last just below 1.
        for (float t = 0; t < 1 && count < capacity; t = static_cast<float>(static_cast<double>(t) + 0.01)) {
            const float t2 = t * t, t3 = t2 * t;
            const float wa = -t3 + 2 * t2 - t, wb = 3 * t3 - 5 * t2 + 2, wc = -3 * t3 + 4 * t2 + t, wd = t3 - t2;
            for (int k = 0; k < 2; k++)
                samples[2 * count + k] = 0.5f * (a[k] * wa + a[2 + k] * wb + a[4 + k] * wc + a[6 + k] * wd);
            // The very first sample has no predecessor. Later segments measure from the last
            // sample of the one before, so the joints count towards the length.
            if (count > 0)
                sum += std::hypot(samples[2 * count] - samples[2 * count - 2],
                                  samples[2 * count + 1] - samples[2 * count - 1]);
            count++;
        }
    }
    *length = static_cast<float>(sum);
    return count;
}

// Walks from sample to sample in steps of one unit, which makes a path index the same as a
// distance travelled. pushChain relies on this when it adds radii to indices.
void VoSceneZuma::resamplePath(const float* samples, int sampleCount, NSceneElement* const* points, int pointCount)
{
    VoMiniGameFigures::deleteFigures(markers);
    delete[] pathPoints;
    delete[] pathAngles;
    // Each stored point is one unit along the polyline of the samples.
    const int capacity = static_cast<int>(pathLength) + 4;
    pathPoints = new float[2 * capacity];
    pathAngles = new float[capacity]();
    float px = samples[0], py = samples[1];
    pathPoints[0] = px;
    pathPoints[1] = py;
    int count = 1;
    addMarker(points[0], 0);
    points[0]->visible = 0;
    for (int j = 1; j < sampleCount; j++) {
        const float sx = samples[2 * j], sy = samples[2 * j + 1];
        // The position is not moved onto the sample at the end, so the remainder carries over: a
        // sample 2.5 units ahead gives two points, and the last 0.5 counts towards the next
        // sample.
        for (float d = std::hypot(sx - px, sy - py); d >= 1 && count < capacity; d = std::hypot(sx - px, sy - py)) {
            const float dx = sx - px, dy = sy - py;
            // With dx first the angle is measured from the positive y axis: a step along +y gives
            // 0 and one along +x gives 90. It belongs to the point being left, hence count - 1.
            pathAngles[count - 1] = std::atan2(dx, dy) * 57.29578f;
            px += dx / d;
            py += dy / d;
            pathPoints[2 * count] = px;
            pathPoints[2 * count + 1] = py;
            count++;
        }
        const int k = j / kSamplesPerSegment;
        // Only the first sample of a segment lies on a point element. The last point starts no
        // segment and so gets no marker.
        if (j % kSamplesPerSegment == 0 && k < pointCount - 1) {
            addMarker(points[k], count);
            points[k]->z.setNumber(5000);
        }
    }
    // No step leaves the last point, so it takes the direction of the step that reached it.
    if (count > 1)
        pathAngles[count - 1] = pathAngles[count - 2];
    pathPointCount = count;
}

// The index stored here is what drawBoard compares with each ball's pathIndex to decide which
// balls have passed the marker.
void VoSceneZuma::addMarker(NSceneElement* point, int index)
{
    Figure* f = new Figure(this, point);
    f->setX(point->world.x);
    f->setY(point->world.y);
    f->pathIndex = index;
    markers.append(f);
}

// Returns an x, y pair for any index by clamping it, so bulletHit may ask for the point before
// index 0 and stepInsertion for one three past the end.
const float* VoSceneZuma::pathPoint(int index) const
{
    static const float kOrigin[2] = {0, 0};
    if (!pathPoints || pathPointCount < 1)
        return kOrigin;
    const int i = index < 0 ? 0 : (index >= pathPointCount ? pathPointCount - 1 : index);
    return pathPoints + 2 * i;
}

float VoSceneZuma::pathAngle(int index) const
{
    if (!pathAngles || pathPointCount < 1)
        return 0;
    const int i = index < 0 ? 0 : (index >= pathPointCount ? pathPointCount - 1 : index);
    return pathAngles[i];
}

void VoSceneZuma::Figure::placeAt(int index)
{
    const float* p = zuma->pathPoint(index);
    setX(p[0]);
    setY(p[1]);
    if (zuma->configNumber(kBallsRotate) != 0)
        setAngle(zuma->pathAngle(index) + baseAngle);
    // The index is kept unclamped. A ball placed past the end shows at the last point, yet its
    // distance to its neighbours still counts correctly.
    pathIndex = index;
}
