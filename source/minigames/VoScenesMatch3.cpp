// The match-3 scene's set-up: construction and its natives, the reading of
// "#mg_match3Properties" (board, cells, figure types, specials, tutorial,
// drop table), creating and freeing pool figures, the tutorial's cell
// enabling, and the per-tick order while the board is not yet played.

#include "VoScenesMatch3Effects.h"

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoScript.h"
#include "VoScriptObject.h"
#include "VoScriptRecords.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr float kDefaultMovingSpeed = 20.0f;
constexpr float kDefaultHintTime = 200.0f;
constexpr int kBoardSizeLimit = 100;
// The figures that stand on no cell: the thunderbolt and the three tutorial pictures. With a full
// board the pool needs exactly these in addition to one figure for each cell.
constexpr int kExtraFigures = 4;

float num(const NValue& v, float fallback = 0)
{
    return v.isNumber() ? v.number : fallback;
}

// Expects a key that has already been interned, such as those the constructor stores, which spares
// the interning that property does on each call.
NValue* internedProperty(VoScriptObject* o, const char* internedKey)
{
    NNamedValue* p = o && internedKey ? o->findProperty(internedKey, false) : nullptr;
    return p ? &p->value : nullptr;
}

NValue* property(VoScriptObject* o, const char* key)
{
    if (!o || !theEngine)
        return nullptr;
    NNamedValue* p = o->findProperty(theEngine->intern(key), false);
    return p ? &p->value : nullptr;
}

bool isNumber(const NValue* v)
{
    return v && v->isNumber();
}

NSceneElement* elementOf(const NValue* v)
{
    return v && v->kind == NVALUE_ELEMENT ? v->as<NSceneElement>() : nullptr;
}

VoScriptObject* objectOf(const NValue* v)
{
    return v && v->kind == NVALUE_OBJECT ? v->as<VoScriptObject>() : nullptr;
}

NValueArray* arrayOf(const NValue* v)
{
    return v && v->kind == NVALUE_ARRAY ? v->as<NValueArray>() : nullptr;
}

// A number read by truncation, or the fallback when it is none; false for
// a value of any other kind or a number no int holds.
bool readInt(VoScriptObject* o, const char* key, int fallback, int* out)
{
    NValue* v = property(o, key);
    if (!v || v->isNone()) {
        *out = fallback;
        return true;
    }
    // The limit of 2.0e9 lies inside the range of a 32-bit int, so the cast that follows is
    // defined. Not-a-number and infinity are refused first.
    if (!v->isNumber() || !std::isfinite(v->number) || std::fabs(v->number) > 2.0e9f)
        return false;
    *out = static_cast<int>(v->number);
    return true;
}

// An index key: the truncated number when it names a type, else -1.
int typeIndexOf(VoScriptObject* o, const char* key, int typeCount)
{
    NValue* v = property(o, key);
    if (!isNumber(v) || !std::isfinite(v->number))
        return -1;
    const float t = std::trunc(v->number);
    // Compared as a float before the cast, so a huge number gives -1 and not an overflow. With 5
    // types, 4.9 names type 4 and 5.0 names none.
    return t >= 0 && t < static_cast<float>(typeCount) ? static_cast<int>(t) : -1;
}

// An element without a numeric scale counts as unscaled.
float elementScale(const NValue& v)
{
    return num(v, 1);
}

// ---- the natives, each with the call statement's arguments from slot 1 ----
NValue* argument(VoScript* script, VoScriptCommand* statement, int k, bool forWrite)
{
    return statement ? script->resolve(statement->param(k), forWrite) : nullptr;
}

void nativeReset(VoScript* script, VoScriptCommand* statement)
{
    VoScenesMatch3* m = VoScenesMatch3::of(script);
    if (!m)
        return;
    m->resetBoard();
    // Forgetting the last reported object lets a faulty configuration be reported again after a
    // script's reset.
    m->reportedProperties = nullptr;
    // Without an object argument the board just stays empty, with created false.
    if (VoScriptObject* o = objectOf(argument(script, statement, 1, false)))
        m->configureFrom(o);
}

void nativeFieldInputEnable(VoScript* script, VoScriptCommand* statement)
{
    VoScenesMatch3* m = VoScenesMatch3::of(script);
    if (!m)
        return;
    const NValue* c = argument(script, statement, 1, false);
    const NValue* r = argument(script, statement, 2, false);
    const NValue* f = argument(script, statement, 3, false);
    if (!isNumber(c) || !isNumber(r) || !isNumber(f) || !std::isfinite(c->number) || !std::isfinite(r->number))
        return;
    // Cells outside the board are ignored. Any number above 0 enables input, and 0 or less
    // disables it.
    if (VoScenesMatch3::Cell* cell = m->cellAt(static_cast<int>(c->number), static_cast<int>(r->number)))
        cell->inputEnabled = f->number > 0;
}

// The tutorial's hint cells, each while its tutorial figure shows, and the
// board size each needs.
const struct {
    int column, row, minColumns, minRows;
} kTutorialHints[3] = {{4, 4, 5, 5}, {3, 7, 4, 8}, {5, 5, 6, 6}};

// During the tutorial the first picture still present decides the hint, and the search for a move
// is used only when none is left.
VoScenesMatch3::Figure* hintFigure(VoScenesMatch3* m)
{
    if (!m->tutorialMode)
        return m->findHint();
    for (int i = 0; i < 3; i++) {
        if (!m->tutorialFigures[i])
            continue;
        const auto& h = kTutorialHints[i];
        // Returns no hint at all on a board too small for this step; it does not go on to a later
        // step or to the search.
        if (m->columns < h.minColumns || m->rows < h.minRows)
            return nullptr;
        VoScenesMatch3::Cell* c = m->cellAt(h.column, h.row);
        return c && c->occupied ? c->figure : nullptr;
    }
    return m->findHint();
}

void nativeHintPosition(VoScript* script, VoScriptCommand* statement)
{
    VoScenesMatch3* m = VoScenesMatch3::of(script);
    // If the generation changes while the hint is looked up, the figure pool it came from has been
    // freed, so the pointer is thrown away below without being read.
    const uint32_t generation = m ? m->boardGeneration : 0;
    VoScenesMatch3::Figure* f = m && m->created ? hintFigure(m) : nullptr;
    if (m && m->boardGeneration != generation)
        f = nullptr;
    // The rectangle is brought up to date first, because the screen position handed to the script
    // is taken from it.
    if (f)
        m->updateFigureRect(f);
    // The script gets a found flag, x and y in its arguments 1 to 3; all three are 0 when there is
    // no hint.
    const float values[3] = {f ? 1.0f : 0.0f, f ? f->screenX + screenOffsetX : 0.0f, f ? f->screenY : 0.0f};
    for (int k = 1; k <= 3; k++)
        if (NValue* out = argument(script, statement, k, true))
            out->setNumber(values[k - 1]);
}

// Only gives the pictures back to the pool. updateTutorial then finds none left, enables every
// cell again and ends the tutorial mode.
void nativeSkipTutorial(VoScript* script, VoScriptCommand*)
{
    VoScenesMatch3* m = VoScenesMatch3::of(script);
    if (!m)
        return;
    for (VoScenesMatch3::Figure*& f : m->tutorialFigures) {
        if (f)
            m->freeFigure(f);
        f = nullptr;
    }
}

// The arguments are colour, flags, column and row. A missing or non-numeric one cancels the whole
// call.
void nativeChangeFigure(VoScript* script, VoScriptCommand* statement)
{
    VoScenesMatch3* m = VoScenesMatch3::of(script);
    if (!m || !m->created)
        return;
    const NValue* args[4];
    for (int k = 0; k < 4; k++) {
        args[k] = argument(script, statement, k + 1, false);
        if (!isNumber(args[k]) || !std::isfinite(args[k]->number) || std::fabs(args[k]->number) > 2.0e9f)
            return;
    }
    VoScenesMatch3::Cell* c = m->cellAt(static_cast<int>(args[2]->number), static_cast<int>(args[3]->number));
    if (!c || !c->occupied || !c->figure)
        return;
    // Converted through a 64-bit integer, exactly as configureTypes does, so that negative numbers
    // wrap the same way on both sides and compare equal: -1 becomes 4294967295 in both places.
    const uint32_t colour = static_cast<uint32_t>(static_cast<int64_t>(args[0]->number));
    const uint32_t flags = static_cast<uint32_t>(static_cast<int64_t>(args[1]->number));
    for (int t = 0; t < m->typeCount; t++) {
        // Both colour and flags have to match, and the first such type wins. When no type fits,
        // the figure stays as it is.
        if (m->figureTypes[t].colour != colour || m->figureTypes[t].flags != flags)
            continue;
        // The change is queued as an effect on the figure and not made here.
        m->queue(new VoScenesMatch3::EffectChangeFigure(m, c->figure, t), c->figure);
        return;
    }
}

const struct {
    const char* name;
    VoScriptFunction::NativeCallback callback;
} kNatives[] = {
    {"match3_reset", &nativeReset},
    {"match3_fieldInputEnable", &nativeFieldInputEnable},
    {"match3_hintPosition", &nativeHintPosition},
    {"match3_skipTutorial", &nativeSkipTutorial},
    {"match3_changeFigure", &nativeChangeFigure},
};

// The order must follow the scene's event numbers, since the constructor stores each function
// under its position here. The spelling is what scripts are searched for, so a corrected name
// would no longer find its function.
const char* const kEventNames[VoScenesMatch3::kEventCount] = {
    "onDroped", "onClick", "onSelected", "onMove", "onStartDestroying", "onDestroyed", "onResetFigures",
};

// The tutorial's cells: the pair enabled while each tutorial figure shows.
const struct {
    // The cell that kTutorialHints names for a step is one of that step's pair, so the hint points
    // at a cell that accepts input. Keep the two tables in agreement.
    int column, row;
} kTutorialCells[3][2] = {{{4, 3}, {4, 4}}, {{3, 6}, {3, 7}}, {{5, 5}, {5, 6}}};
}  // namespace

VoScenesMatch3::VoScenesMatch3(VoContent* owner) : VoScene(owner)
{
    lastDrawPass = 3;
    gravity = true;
    bindNatives();
    if (theEngine && script) {
        // Only the variable is looked up here. Its value is read in configure, so a script may
        // assign the properties object later.
        configVariable = script->findVariable("#mg_match3Properties");
        createdKey = theEngine->intern("created");
        movingSpeedKey = theEngine->intern("movingSpeed");
        hintTimeKey = theEngine->intern("hintTime");
        for (int e = 0; e < kEventCount; e++)
            events[e] = script->findFunction(kEventNames[e]);
    }
}

// Every allocation of the board is released by resetBoard, so new owned members belong there.
VoScenesMatch3::~VoScenesMatch3()
{
    resetBoard();
}

void VoScenesMatch3::bindNatives()
{
    if (!script || !theEngine)
        return;
    for (const auto& n : kNatives)
        script->bindNative(n.name, n.callback);
}

// Yields null when the script runs in another kind of scene, which turns the natives into calls
// without effect.
VoScenesMatch3* VoScenesMatch3::of(VoScript* script)
{
    return script ? dynamic_cast<VoScenesMatch3*>(script->scene) : nullptr;
}

// Cells are stored row by row: on a board 10 wide, column 3 of row 2 is cell 23. Positions off the
// board, including the -1 used for none, give null, as does a board that is not configured.
VoScenesMatch3::Cell* VoScenesMatch3::cellAt(int column, int row)
{
    if (!cells || column < 0 || row < 0 || column >= columns || row >= rows)
        return nullptr;
    return &cells[column + row * columns];
}

// Always returns a positive, finite number. The default also applies before a board is configured,
// when properties is null.
float VoScenesMatch3::movingSpeed()
{
    const NValue* v = internedProperty(properties, movingSpeedKey);
    if (!isNumber(v))
        return kDefaultMovingSpeed;
    if (std::isfinite(v->number) && v->number > 0)
        return v->number;
    // Moves and the input lock divide by the speed.
    if (!speedReported && theEngine)
        theEngine->log("Match3: movingSpeed %g is not a positive number, 20 is used", v->number);
    // The flag outlives resetBoard, so an unusable speed is logged once for the life of the scene.
    speedReported = true;
    return kDefaultMovingSpeed;
}

float VoScenesMatch3::hintTime()
{
    const NValue* v = internedProperty(properties, hintTimeKey);
    return isNumber(v) ? v->number : kDefaultHintTime;
}

void VoScenesMatch3::resetBoard()
{
    // Board effects go first, never stepped on the freed figures, and a
    // shake leaves the board element where it found it.
    settleTableShakes();
    boardEffects.deleteAll(activeEffect);
    // Effects and layer particles are dropped while the figures still exist; deleting the array
    // first would leave nothing to reach them through.
    if (figures)
        for (int i = 0; i < figureCount; i++) {
            figures[i].effects.deleteAll(activeEffect);
            for (FigureLayer* layer : {&figures[i].overlay, &figures[i].main, &figures[i].foreground})
                dropLayerParticles(layer);
        }
    // Each pointer is cleared and its count set to 0 along with the array, so a second reset, as
    // when configuration fails, finds nothing to delete.
    delete[] figures;
    figures = nullptr;
    figureCount = 0;
    delete[] cells;
    cells = nullptr;
    cellCount = 0;
    delete[] figureTypes;
    figureTypes = nullptr;
    typeCount = 0;
    delete[] dropTable;
    dropTable = nullptr;
    dropTableSize = 0;
    delete board;
    board = nullptr;
    created = false;
    columns = rows = 10;
    cellWidth = cellHeight = cellDiagonal = diagonalFactor = 0;
    // These point into the figure array freed above and would dangle otherwise.
    dragFigure = selectedFigure = secondFigure = hoveredFigure = nullptr;
    thunderboltFigure = nullptr;
    for (Figure*& f : tutorialFigures)
        f = nullptr;
    tutorialNamed = false;
    tutorialMode = false;
    tutorialSpawnIndex = 0;
    selectionType = explosionType = hintSpecialType = -1;
    inputLock = 0;
    idleCounter = 0;
    destroyedCount = 0;
    properties = nullptr;
    pointerColumn = pointerRow = -1;
    // Walkers of the old board stop when they see this move on.
    boardGeneration++;
}

// Shows a message once for each properties object. When the same object fails again only the
// content's error flag is raised, so repeated attempts do not fill the log.
void VoScenesMatch3::reportConfigError(VoScriptObject* p, const char* message)
{
    if (reportedProperties == p) {
        if (content)
            content->errorFlag = true;
        return;
    }
    reportedProperties = p;
    if (script)
        script->reportError(message, nullptr, 0);
}

bool VoScenesMatch3::configure()
{
    VoScriptObject* p = configVariable ? objectOf(configVariable->value) : nullptr;
    const NValue* createdValue = internedProperty(p, createdKey);
    // The script signals that its properties are complete by setting created to exactly 1. A
    // missing object or key ends here as well and leaves the current board untouched.
    if (!isNumber(createdValue) || createdValue->number != 1.0f)
        return false;
    return configureFrom(p);
}

// Starts from an empty board, and every failure leaves it empty with created false, so callers
// never see a half-built one.
bool VoScenesMatch3::configureFrom(VoScriptObject* p)
{
    resetBoard();
    NSceneElement* table = elementOf(property(p, "table"));
    if (!table) {
        reportConfigError(p, "#mg_match3Properties.table je nepostojeci element");
        return false;
    }
    int cols = 10, rws = 10;
    if (!readInt(p, "cols", 10, &cols) || !readInt(p, "rows", 10, &rws))
        return false;
    // A board outside this size would divide by 0 or size the pool absurdly.
    if (cols < 1 || rws < 1 || cols > kBoardSizeLimit || rws > kBoardSizeLimit)
        return false;
    // Set only once the table and the size are accepted. From here movingSpeed and hintTime read
    // this object.
    properties = p;
    board = new Board();
    board->element = table;
    board->width = table->baseWidth;
    board->height = table->baseHeight;
    board->x = num(table->x);
    board->y = num(table->y);
    // The table's position is its centre, so half the size is taken off to get the top left
    // corner. A table 600 wide at x 400 starts at 100, and with 10 columns its cells are 60 wide.
    board->originX = board->x - board->width / 2;
    board->originY = board->y - board->height / 2;
    board->scaleX = elementScale(table->sx);
    board->scaleY = elementScale(table->sy);
    board->angle = num(table->angle);
    columns = cols;
    rows = rws;
    cellWidth = board->width / static_cast<float>(columns);
    cellHeight = board->height / static_cast<float>(rows);
    cellDiagonal = std::sqrt(cellWidth * cellWidth + cellHeight * cellHeight);
    // How much longer a cell's diagonal is than its height, about 1.414 for square cells.
    diagonalFactor = cellHeight != 0 ? cellDiagonal / cellHeight : 0;

    cellCount = columns * rows;
    cells = new Cell[cellCount];
    for (int i = 0; i < cellCount; i++) {
        Cell& c = cells[i];
        c.column = i % columns;
        c.row = i / columns;
        c.left = board->originX + static_cast<float>(c.column) * cellWidth;
        c.top = board->originY + static_cast<float>(c.row) * cellHeight;
        c.centreX = c.left + cellWidth / 2;
        c.centreY = c.top + cellHeight / 2;
    }
    // One figure for each cell plus the extras: a 10 by 10 board has a pool of 104. The pool never
    // grows, and createFigure returns null when it is used up.
    figureCount = cellCount + kExtraFigures;
    figures = new Figure[figureCount];

    // The types come first, because the fields and specials check their indices against typeCount
    // and createFigure reads the type's pictures. The cells and the pool must exist by then too.
    if (!configureTypes(p) || !configureFields(p) || !configureSpecials(p)) {
        resetBoard();
        return false;
    }
    configureTutorial(p);
    buildDropTable();
    // Set last, since natives such as match3_changeFigure take it as the sign that the board can
    // be used.
    created = true;
    return true;
}

bool VoScenesMatch3::configureTypes(VoScriptObject* p)
{
    NValueArray* list = arrayOf(property(p, "figures"));
    // Without a figures list the board is still accepted, with no types and so no figures. An
    // empty list is refused.
    if (!list)
        return true;
    if (list->count == 0)
        return false;
    typeCount = list->count;
    figureTypes = new FigureType[typeCount];
    static const char* const kKeys[] = {"background", "foreground", "color", "type", "drop_chance"};
    for (int i = 0; i < typeCount; i++) {
        VoScriptObject* entry = objectOf((*list)[i]);
        // An entry that is not an object keeps its place with the type's default values, so the
        // indices of later types do not shift.
        if (!entry)
            continue;
        for (const char* key : kKeys) {
            // Only the presence of the five keys is checked. One missing key refuses the whole
            // configuration, while a value of the wrong kind falls back to null or 0 below.
            if (property(entry, key))
                continue;
            char message[96];
            std::snprintf(message, sizeof message, "#mg_match3Properties.figures[%d] je neispravno", i);
            reportConfigError(p, message);
            return false;
        }
        FigureType& t = figureTypes[i];
        t.background = elementOf(property(entry, "background"));
        t.foreground = elementOf(property(entry, "foreground"));
        const NValue* colour = property(entry, "color");
        const NValue* flags = property(entry, "type");
        const NValue* chance = property(entry, "drop_chance");
        t.colour = isNumber(colour) && std::isfinite(colour->number) ? static_cast<uint32_t>(static_cast<int64_t>(colour->number)) : 0;
        t.flags = isNumber(flags) && std::isfinite(flags->number) ? static_cast<uint32_t>(static_cast<int64_t>(flags->number)) : 0;
        // A chance outside what a signed byte weighs counts as none: it
        // would make the drop table's size wrong or negative.
        const float c = isNumber(chance) ? std::trunc(chance->number) : 0;
        // 12.9 counts as 12, while -5, 200 and not-a-number count as 0; comparisons with
        // not-a-number are false, so it takes the same branch.
        t.dropChance = c >= 0 && c <= 127 ? static_cast<int8_t>(c) : 0;
    }
    return true;
}

bool VoScenesMatch3::configureFields(VoScriptObject* p)
{
    NValueArray* list = arrayOf(property(p, "fields"));
    if (!list)
        return true;
    // The list must describe every cell, row by row; a list of another length cannot be mapped to
    // the board and is refused.
    if (list->count != cellCount)
        return false;
    for (int i = 0; i < cellCount; i++) {
        VoScriptObject* field = objectOf((*list)[i]);
        // An incomplete entry leaves its cell empty with its default kind and does not refuse the
        // board.
        if (!field || !property(field, "figure") || !property(field, "bottom") || !property(field, "top") ||
            !property(field, "type"))
            continue;
        const int type = typeIndexOf(field, "figure", typeCount);
        // An index that names no type leaves the cell without a figure, but its kind is still read
        // below.
        if (type >= 0)
            createFigure(type, i % columns, i / columns);
        const NValue* kind = property(field, "type");
        if (isNumber(kind) && std::isfinite(kind->number) && std::fabs(kind->number) < 2.0e9f)
            cells[i].kindFlags = static_cast<int32_t>(kind->number);
    }
    return true;
}

bool VoScenesMatch3::configureSpecials(VoScriptObject* p)
{
    const int bolt = typeIndexOf(p, "effectThunderbolt", typeCount);
    if (bolt >= 0) {
        // Column and row -1 keep the figure off the board: it takes a place in the pool but no
        // cell.
        thunderboltFigure = createFigure(bolt, -1, -1);
        if (thunderboltFigure) {
            thunderboltFigure->drawPass = 3;
            thunderboltFigure->main.visible = false;
            thunderboltFigure->main.animated = true;
        }
    }
    // Only the type numbers are kept here, with -1 for an effect that is not named or names no
    // type.
    selectionType = typeIndexOf(p, "effectSelection", typeCount);
    explosionType = typeIndexOf(p, "effectExplosion", typeCount);
    hintSpecialType = typeIndexOf(p, "hintSpecial", typeCount);
    return true;
}

void VoScenesMatch3::configureTutorial(VoScriptObject* p)
{
    static const char* const kKeys[] = {"tutorial1", "tutorial2", "tutorial3"};
    // All three keys must name valid types for updateTutorial to act. Pictures are still created
    // below for those that do.
    tutorialNamed = true;
    for (const char* key : kKeys)
        tutorialNamed = tutorialNamed && typeIndexOf(p, key, typeCount) >= 0;
    for (int i = 0; i < 3; i++) {
        const int type = typeIndexOf(p, kKeys[i], typeCount);
        if (type < 0)
            continue;
        Figure* f = createFigure(type, -1, -1);
        if (!f)
            continue;
        tutorialFigures[i] = f;
        f->drawPass = 2;
        // The picture stands where its element stands on the zoomed board.
        if (NSceneElement* e = figureTypes[type].background) {
            const float ex = num(e->x), ey = num(e->y);
            f->x = ex - (board->scaleX - 1) * (ex - board->x);
            f->y = ey - (board->scaleY - 1) * (ey - board->y);
        }
        // createFigure took the size from the element, and it is divided by the board's scale
        // here: 100 units become 50 on a board scaled by 2. A scale of 0 leaves the size alone,
        // which avoids the division.
        if (board->scaleX != 0)
            f->width /= board->scaleX;
        if (board->scaleY != 0)
            f->height /= board->scaleY;
        // Has to follow the changes to position and size above, which the figure's rectangle
        // depends on.
        updateFigureRect(f);
        updateLayerFrame(&f->main);
        // Only the first picture shows at the start; the other two exist but stay hidden.
        f->main.visible = i == 0;
    }
}

// Writes each type's number as often as its chance says, so an even pick from the table is a
// weighted pick of types. Chances 3, 0 and 2 give 0, 0, 0, 2, 2, and type 0 comes up three times
// in five.
void VoScenesMatch3::buildDropTable()
{
    int size = 0;
    for (int i = 0; i < typeCount; i++)
        size += figureTypes[i].dropChance;
    dropTableSize = size;
    // With no chances at all there is no table: the pointer stays null and the size 0, which code
    // that draws from it has to check.
    if (size == 0)
        return;
    dropTable = new int32_t[size];
    int at = 0;
    for (int i = 0; i < typeCount; i++)
        for (int k = 0; k < figureTypes[i].dropChance; k++)
            dropTable[at++] = i;
}

// Takes the first free figure of the pool and dresses it as the given type. Returns null for an
// invalid type or a pool with nothing free, so callers must test the result.
VoScenesMatch3::Figure* VoScenesMatch3::createFigure(int type, int column, int row)
{
    if (!figures || type < 0 || type >= typeCount)
        return nullptr;
    Figure* f = nullptr;
    for (int i = 0; i < figureCount && !f; i++)
        if (figures[i].free)
            f = &figures[i];
    if (!f)
        return nullptr;
    const FigureType& t = figureTypes[type];
    f->free = false;
    f->typeIndex = type;
    f->colour = t.colour;
    f->flags = t.flags;
    // Without a background element the figure keeps the width and height it had in the pool.
    if (NSceneElement* e = t.background) {
        f->width = elementScale(e->sx) * e->baseWidth;
        f->height = elementScale(e->sy) * e->baseHeight;
    }
    bindLayer(&f->main, f, type, 1);
    if (t.foreground)
        bindLayer(&f->foreground, f, type, 2);
    f->moving = false;
    Cell* cell = column >= 0 && row >= 0 ? cellAt(column, row) : nullptr;
    if (cell) {
        // The old figure has to go before the new one is entered, because freeFigure empties the
        // cell it stood on and would otherwise mark the cell unoccupied again.
        if (cell->figure && cell->figure != f)
            freeFigure(cell->figure);
        cell->figure = f;
        cell->occupied = true;
        // Cell and figure point at each other, and freeFigure relies on both links to empty the
        // cell.
        f->cell = cell;
        f->x = cell->centreX;
        f->y = cell->centreY;
    }
    return f;
}

// Returns a figure to the pool in a neutral state, so the next createFigure that picks it inherits
// no size, place, flags or effects. The memory itself stays until resetBoard.
void VoScenesMatch3::freeFigure(Figure* f)
{
    if (!f)
        return;
    // A cell never keeps a figure that went back to the pool.
    if (f->cell && f->cell->figure == f) {
        f->cell->figure = nullptr;
        f->cell->occupied = false;
    }
    f->free = true;
    f->cell = nullptr;
    f->width = f->height = 0;
    f->scaleX = f->scaleY = 1;
    f->x = f->y = f->angle = 0;
    f->drawPass = 0;
    f->colour = f->flags = 0;
    f->moving = f->arrived = f->destroying = false;
    f->overlay.visible = f->overlay.animated = false;
    f->main.visible = f->main.animated = false;
    f->foreground.visible = false;
    f->foreground.animated = true;
    // A figure back in the pool keeps no flow running.
    for (FigureLayer* layer : {&f->overlay, &f->main, &f->foreground})
        dropLayerParticles(layer);
    f->effects.deleteAll(activeEffect);
    // The same slot can be handed out again at once, so a pointer left here would then refer to an
    // unrelated figure. Any new member that holds a figure belongs in this list.
    for (Figure** ref : {&dragFigure, &selectedFigure, &secondFigure, &hoveredFigure, &thunderboltFigure,
                         &tutorialFigures[0], &tutorialFigures[1], &tutorialFigures[2]})
        if (*ref == f)
            *ref = nullptr;
}

void VoScenesMatch3::setCellInput(int column, int row, bool enabled)
{
    // A tutorial cell that lies off a small board is skipped: row 7 does not exist on a board with
    // five rows.
    if (Cell* c = cellAt(column, row))
        c->inputEnabled = enabled;
}

// The pictures still present select the step: while the first exists only its pair accepts input,
// then the second's, then the third's. Nothing advances the step here; it follows from a figure
// being freed and its pointer cleared.
void VoScenesMatch3::updateTutorial()
{
    // Only a configuration that names all three pictures runs a tutorial.
    if (!tutorialNamed)
        return;
    const bool has[3] = {tutorialFigures[0] != nullptr, tutorialFigures[1] != nullptr, tutorialFigures[2] != nullptr};
    auto setPair = [this](int step, bool enabled) {
        for (const auto& c : kTutorialCells[step])
            setCellInput(c.column, c.row, enabled);
    };
    if (has[0]) {
        // The lock is applied once, at the start, so cells that a script enables during the first
        // step are not disabled again by later calls.
        if (tutorialMode)
            return;
        tutorialMode = true;
        tutorialSpawnIndex = 0;
        for (int i = 0; i < cellCount; i++)
            cells[i].inputEnabled = false;
        setPair(0, true);
        return;
    }
    if (has[1]) {
        // Repeated on each call during this step, which changes nothing further, since it sets the
        // same four cells to the same values.
        setPair(0, false);
        setPair(1, true);
        return;
    }
    if (has[2]) {
        setPair(1, false);
        setPair(2, true);
        return;
    }
    // Without this test every call after the tutorial would enable all cells and undo what
    // match3_fieldInputEnable had disabled.
    if (!tutorialMode)
        return;
    for (int i = 0; i < cellCount; i++)
        cells[i].inputEnabled = true;
    tutorialMode = false;
}
