// The bubble shooter's board: the ";###" level lines of the scene's own
// script, the configuration steps (board content, elements, templates,
// table, fields, the level's set-up, the first loading of the gun) and the
// template properties.

#include "VoSceneBubbleShooter.h"

#include "NFileBuffer.h"
#include "NSceneElement.h"
#include "VoEngine.h"
#include "VoMiniGameFigures.h"
#include "VoScript.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// A value that isn't a number reads as 0, so callers can't tell a missing number from a real zero.
float num(const NValue& v)
{
    return v.isNumber() ? v.number : 0.0f;
}

// Null or a value of another kind gives null, so script values can be passed in unchecked.
NSceneElement* elementOf(const NValue* v)
{
    return v && v->kind == NVALUE_ELEMENT ? v->as<NSceneElement>() : nullptr;
}

// The terminating zero counts too, so a last line without a newline still ends.
bool lineEnd(char c)
{
    return c == 0 || c == '\n' || c == '\r';
}

// Decimal digits ended by "|"; false for anything else. Values past the
// largest side are kept just above it, so they fail every range check.
bool readNumber(const char*& p, long* out)
{
    long value = 0;
    int digits = 0;
    // The size test comes before the multiplication, so value stops at 1000009 at most and can't
    // overflow, while p still moves past all the digits.
    for (; *p >= '0' && *p <= '9'; p++, digits++)
        if (value <= 100000)
            value = value * 10 + (*p - '0');
    // On failure p has already moved but out is untouched, so the caller has to give up on the
    // line.
    if (digits == 0 || *p != '|')
        return false;
    p++;
    *out = value;
    return true;
}

bool inRange(long v, long low, long high)
{
    return v >= low && v <= high;
}
}  // namespace

// Reads "index|width|height|" and then "column|row|value|" triples up to the line's end. On
// success the caller owns *out; on failure it stays null. *index stays -1 if the index itself
// can't be read.
bool VoSceneBubbleShooter::parseLevelLine(const char* p, int* index, Level** out, const char** error)
{
    *out = nullptr;
    *index = -1;
    long slot = 0, width = 0, height = 0;
    if (!readNumber(p, &slot)) {
        *error = "a number lacks its \"|\" or holds other than digits";
        return false;
    }
    *index = static_cast<int>(slot);
    // The index is stored before this check so that the log can name the rejected number.
    if (!inRange(slot, 0, kLevelSlots - 1)) {
        *error = "index outside 0 to 99";
        return false;
    }
    if (!readNumber(p, &width) || !readNumber(p, &height)) {
        *error = "a number lacks its \"|\" or holds other than digits";
        return false;
    }
    if (!inRange(width, 1, kMaxLevelSide) || !inRange(height, 1, kMaxLevelSide)) {
        *error = "width or height outside 1 to 1000";
        return false;
    }
    // From here on each failure has to delete the level before it returns.
    Level* level = new Level();
    level->width = static_cast<int32_t>(width);
    level->height = static_cast<int32_t>(height);
    level->size = level->width * level->height;
    level->cells = new uint8_t[level->size];
    std::memset(level->cells, kEmpty, static_cast<size_t>(level->size));
    // These start values let the first triple set both bounds. A line without triples keeps
    // firstRow above lastRow, and newRow then settles on row 0, which is empty.
    level->firstRow = level->height;
    level->lastRow = 0;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (lineEnd(*p))
            break;
        long column = 0, row = 0, value = 0;
        const char* why = nullptr;
        if (!readNumber(p, &column) || !readNumber(p, &row) || !readNumber(p, &value))
            why = "a number lacks its \"|\" or holds other than digits";
        else if (inRange(value, 128, 254) || value > 255)
            why = "a value from 128 to 254";
        else if (column >= width || row >= height)
            why = "a triple outside the pattern";
        if (why) {
            delete level;
            *error = why;
            return false;
        }
        // Cells lie row by row: with width 10, column 3 of row 2 is cell 23. A repeated triple
        // overwrites the earlier one.
        level->cells[row * width + column] = static_cast<uint8_t>(value);
        if (row < level->firstRow)
            level->firstRow = static_cast<int32_t>(row);
        if (row > level->lastRow)
            level->lastRow = static_cast<int32_t>(row);
    }
    *out = level;
    return true;
}

void VoSceneBubbleShooter::readLevelText(const char* text)
{
    // The search goes on just behind the marker, so a rejected line costs only itself and the
    // following ones are still read.
    for (const char* p = text ? std::strstr(text, ";###") : nullptr; p; p = std::strstr(p + 4, ";###")) {
        int index = -1;
        Level* level = nullptr;
        const char* error = "";
        if (!parseLevelLine(p + 4, &index, &level, &error)) {
            if (theEngine)
                theEngine->log("BubbleShooter: level %d rejected: %s", index, error);
            continue;
        }
        // A later line with the same index replaces the earlier level.
        delete levels[index];
        levels[index] = level;
    }
}

void VoSceneBubbleShooter::readLevels()
{
    char path[1100];
    std::snprintf(path, sizeof path, "%s/%s.script", folder ? folder : "", name ? name : "");
    NFileBuffer file;
    if (file.read(path))
        readLevelText(file.data);
}

// Gives 0 for a bad index, a missing template or property, and anything not a number, so a rule
// whose property is absent is simply off.
float VoSceneBubbleShooter::templateProperty(int t, int which)
{
    if (t < 0 || t >= templates.count || !templates[t] || !propertyNames[which])
        return 0;
    NNamedValue* p = templates[t]->properties.find(propertyNames[which], true);
    if (!p)
        return 0;
    // The read itself turns an unset value into the number 0 inside the template.
    if (p->value.isNone())
        p->value.setNumber(0);
    return num(p->value);
}

// Null outside the grid lets neighbours() ask past the edges. The index relies on fields being
// stored row by row, which buildFields and newRow both keep up.
VoSceneBubbleShooter::Field* VoSceneBubbleShooter::fieldAt(int row, int column)
{
    if (row < 0 || column < 0 || row >= rows || column >= columns)
        return nullptr;
    return fields[row * columns + column];
}

// Returns null, with nothing changed, for a cut-off or taken field or an unknown template.
// Otherwise stick() links bubble and field and adds the bubble to the board.
VoSceneBubbleShooter::Figure* VoSceneBubbleShooter::placeBubble(int t, Field* f)
{
    if (!f || f->outside || f->bubble || t < 0 || t >= templates.count)
        return nullptr;
    Figure* b = new Figure(this, t);
    stick(b, f);
    return b;
}

int VoSceneBubbleShooter::drawLoadable()
{
    // Drawing among the loadable ones: a draw until one fits never ends
    // when none does.
    int loadable = 0;
    for (int t = 0; t < templates.count; t++)
        loadable += templateProperty(t, kGunshotDisable) == 0 ? 1 : 0;
    if (loadable == 0)
        return -1;
    // k counts down over loadable templates only. With 0, 2 and 3 loadable and k = 1, template 0
    // lowers k to 0 and template 2 is returned.
    int k = std::rand() % loadable;
    for (int t = 0; t < templates.count; t++)
        if (templateProperty(t, kGunshotDisable) == 0 && k-- == 0)
            return t;
    return -1;
}

namespace {
// Accepts a flat array or one whose first entry is an array, of which only that first one is read.
// Entries that aren't elements are skipped, so later templates move down an index, and level cells
// refer to these indices.
void takeTemplates(NValue* source, NArray<NSceneElement*>& out)
{
    out.count = 0;
    if (!source || source->kind != NVALUE_ARRAY || !source->pointer)
        return;
    NValueArray* array = source->as<NValueArray>();
    if (array->count > 0 && (*array)[0] && (*array)[0]->kind == NVALUE_ARRAY && (*array)[0]->pointer)
        array = (*array)[0]->as<NValueArray>();
    for (NValue* v : *array)
        if (NSceneElement* e = elementOf(v))
            out.append(e);
}
}  // namespace

// Returns false as long as something needed is absent, and may be called again. The configured
// flag is set only at the end, after geometry, fields, level and gun.
bool VoSceneBubbleShooter::configure()
{
    if (!levelsRead) {
        readLevels();
        levelsRead = true;
    }
    // One board content for the scene's whole life, however often it
    // configures again.
    if (!boardContent) {
        NSceneElement* e = findElement("render");
        if (e && e->content) {
            boardContent = new VoRenderBubbleShuter(this);
            boardContent->setImage(e->content->imageName);
            boardContent->lock();
            renderOwnContent = e->content;
            e->content = boardContent;
            boardElement = e;
        }
    }
    // Without the swapped-in board content render stays null, and the check below ends the
    // configuration.
    render = boardContent ? boardElement : nullptr;
    gun = findElement("gun");
    places[0] = findElement("place_00");
    places[1] = findElement("place_01");
    for (NSceneElement* p : places)
        if (p)
            p->visible = 1;
    takeTemplates(bubbles, templates);
    NSceneElement* t = elementOf(table);
    if (!render || !gun || !places[0] || !places[1] || !t || templates.count == 0)
        return false;
    // The table's position is its centre: at x 400 with width 600, left is 100 and right is 700.
    const float w = t->baseWidth * t->world.sx, tall = t->baseHeight * t->world.sy;
    left = t->world.x - w / 2;
    right = left + w;
    top = t->world.y - tall / 2;
    bottom = top + tall;
    // Straight up until the pointer first aims.
    aimX = num(gun->x);
    aimY = top;
    d = templates[0]->baseWidth * templates[0]->world.sx;
    // Written with a negation so that NaN is refused as well.
    if (!(d >= 1)) {
        // Columns and rows divide by the diameter.
        if (!diameterReported && theEngine)
            theEngine->log("BubbleShooter: the first template's diameter %g is below 1", d);
        diameterReported = true;
        return false;
    }
    r = d / 2;
    // Rows nest into each other, so they lie closer than a diameter: d = 40 gives r = 20 and h of
    // about 34.64. A table 600 by 500 then has 15 columns and 14 rows.
    h = std::sqrt(d * d - r * r);
    columns = static_cast<int32_t>(std::trunc(w / d));
    rows = static_cast<int32_t>(std::trunc(tall / h));
    if (columns < 0)
        columns = 0;
    if (rows < 0)
        rows = 0;
    // The fields need the geometry above, and the level's bubbles need the fields.
    buildFields();
    setUpLevel();
    current = drawLoadable();
    next = drawLoadable();
    // One test covers both draws, since drawLoadable gives -1 only when no template is loadable.
    if (current < 0) {
        if (theEngine)
            theEngine->log("BubbleShooter: no template can be loaded into the gun");
        places[0]->visible = places[1]->visible = 0;
    } else {
        placeImages.setElementImageFrom(places[0], templates[current]);
        placeImages.setElementImageFrom(places[1], templates[next]);
    }
    // hitTest uses this limit below the top, so a bullet can slip through gaps narrower than its
    // diameter.
    contactDistance = 0.75f * d;
    configured = true;
    return true;
}

void VoSceneBubbleShooter::buildFields()
{
    fields.deleteAll();
    const float line = num(places[0]->y) + num(gun->y);
    dangerField = -1;
    for (int k = 0; k < rows; k++)
        for (int l = 0; l < columns; l++) {
            Field* f = new Field();
            // With shift false the even rows are shifted, with shift true the odd ones. newRow
            // flips the flag to keep this true.
            const bool shifted = (k % 2 == 1) == shift;
            f->row = k;
            f->column = l;
            f->y = top + r + static_cast<float>(k) * h;
            f->x = shifted ? left + d + static_cast<float>(l) * d : left + r + static_cast<float>(l) * d;
            // A shifted row starts half a diameter further right, so its last place could stick
            // out of the table. The field still exists to keep the index arithmetic regular, but
            // takes no bubble.
            f->outside = shifted && l == columns - 1;
            // Fields are made from the top down, so all fields from this index on lie below the
            // line.
            if (dangerField < 0 && f->y > line)
                dangerField = fields.count;
            fields.append(f);
        }
    // No field below the line: the game is never lost.
    if (dangerField < 0)
        dangerField = fields.count;
}

void VoSceneBubbleShooter::setUpLevel()
{
    const float number = combination && combination->isNumber() ? combination->number : 0;
    if (!std::isfinite(number) || number < 0 || number >= kLevelSlots)
        return;
    const int slot = static_cast<int>(number);
    const Level* level = levels[slot];
    // The pattern must cover the whole table, otherwise the board starts empty.
    if (!level || level->width < columns || level->height < rows)
        return;
    // The start lies two thirds down, with the division rounding first: height 50 gives row 32.
    // newRow later walks upwards from here.
    patternRow = (level->height / 3) * 2;
    if (patternRow + rows > level->height) {
        if (theEngine)
            theEngine->log("BubbleShooter: level %d has fewer than %d rows", slot, patternRow + rows);
        return;
    }
    for (int c = 0; c < rows; c++)
        for (int i = 0; i < columns; i++) {
            const uint8_t v = level->at(i, patternRow + c);
            // A cell's value is a template index. placeBubble ignores unknown ones and those that
            // land on a cut-off field.
            if (v != kEmpty)
                placeBubble(v, fieldAt(c, i));
        }
}
