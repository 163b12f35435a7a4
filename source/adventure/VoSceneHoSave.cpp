// The hidden-object part of a saved game, after the scene block's 'X': the
// search's counters ('H'), its items ('O') and every element's record
// ('L'). Reading rebuilds the items and relinks each object to its item,
// target and partner, so a half-done search resumes where it stood.

#include "VoSceneHo.h"

#include "NSceneElement.h"
#include "VoSaveArchive.h"

#include <cstdio>
#include <cstring>

namespace {

// The same helpers read and write: each hands the archive pointers that it fills or stores by its
// direction, so the field order is written down once. writeSearch emits a tagged stream with the
// items ahead of the element records, and readSearch relies on that order, because
// readElementRecord looks up its item by name. Links between elements are not stored but formed
// again from the element names. A failed archive call ends the work and passes false up through
// serialize.
constexpr uint8_t kTagSearch = 'H';
constexpr uint8_t kTagItem = 'O';
constexpr uint8_t kTagRecord = 'L';
constexpr uint8_t kTagEnd = 'X';

// The half-open margins absorb rounding in a stored number: 0.9 counts as one, 0 and 2 do not, nor
// does a value that is no number.
bool isOne(const NValue& v)
{
    return v.isNumber() && v.number > 0.5f && v.number < 1.5f;
}

// A bool travels as one byte, and any nonzero byte reads back as true.
bool serializeFlag(VoSaveArchive* a, bool* flag)
{
    uint8_t b = *flag ? 1 : 0;
    if (!a->serializeByte(&b))
        return false;
    *flag = b != 0;
    return true;
}

bool serializeItem(VoSaveArchive* a, VoSceneHOItem* item, const char** name)
{
    return a->serializeString(name) && a->serializeInt(&item->slot) && a->serializeInt(&item->foundCount) &&
           a->serializeInt(&item->doneCount) && serializeFlag(a, &item->interactive) &&
           serializeFlag(a, &item->drawn) && a->serializeFloat(&item->nameAlpha);
}

bool serializeRecord(VoSaveArchive* a, VoSceneElementHoInfo* r)
{
    if (!(serializeFlag(a, &r->found) && a->serializeInt(&r->foundOrder) && serializeFlag(a, &r->flying) &&
          serializeFlag(a, &r->strikePending) && a->serializeInt(&r->animCounter) &&
          a->serializeFloat(&r->strikeProgress) && a->serializeFloat(&r->dissolveProgress) &&
          a->serializeFloat(&r->boxLeft) && a->serializeFloat(&r->boxTop) && a->serializeFloat(&r->boxRight) &&
          a->serializeFloat(&r->boxBottom)))
        return false;
    // Archives before version 13 end the record here, so reading one leaves picked and usedBefore
    // as they were.
    return a->version < 13 || (serializeFlag(a, &r->picked) && serializeFlag(a, &r->usedBefore));
}

}  // namespace

bool VoSceneHo::serialize(VoSaveArchive* archive)
{
    // The base scene's data comes first in the stream, so both directions must go through it
    // before the search part.
    if (!VoScene::serialize(archive))
        return false;
    return archive->writing ? writeSearch(archive) : readSearch(archive);
}

bool VoSceneHo::writeSearch(VoSaveArchive* a)
{
    uint8_t tag = kTagSearch;
    int32_t count = items.count;
    if (!a->serializeByte(&tag) || !serializeFlag(a, &active) || !serializeFlag(a, &finished) ||
        !a->serializeInt(&currentIteration) || !a->serializeInt(&totalIterations))
        return false;
    // Each version test here needs its twin in readSearch; a field written but not read would
    // shift everything after it.
    if ((a->version >= 24 && !a->serializeInt(&count)) || (a->version >= 32 && !a->serializeValue(&totalItems)))
        return false;
    for (VoSceneHOItem* item : items) {
        tag = kTagItem;
        const char* name = item->name;
        if (!a->serializeByte(&tag) || !serializeItem(a, item, &name))
            return false;
    }
    for (NSceneElement* e : mainGroup.members) {
        if (!e || isOne(e->noSerialize))
            continue;
        tag = kTagRecord;
        const char* name = e->name;
        // An element without a record is still written by name with a 0 byte, so that reading can
        // relink it to its item and partner.
        uint8_t has = e->hoInfo ? 1 : 0;
        if (!a->serializeByte(&tag) || !a->serializeString(&name) || !a->serializeByte(&has))
            return false;
        if (!has)
            continue;
        const char* itemName = e->hoInfo->item ? e->hoInfo->item->name : nullptr;
        if (!serializeRecord(a, e->hoInfo) || !a->serializeString(&itemName))
            return false;
    }
    tag = kTagEnd;
    return a->serializeByte(&tag);
}

bool VoSceneHo::readSearch(VoSaveArchive* a)
{
    int32_t itemCount = 0;
    for (;;) {
        uint8_t tag = 0;
        if (!a->serializeByte(&tag))
            return false;
        if (tag == kTagEnd)
            return true;
        if (tag == kTagSearch) {
            if (!serializeFlag(a, &active) || !serializeFlag(a, &finished) || !a->serializeInt(&currentIteration) ||
                !a->serializeInt(&totalIterations))
                return false;
            if (a->version >= 24 && !a->serializeInt(&itemCount))
                return false;
            if (a->version >= 32) {
                if (!a->serializeValue(&totalItems))
                    return false;
                // The totals came from the file: the next search start must
                // not add them again.
                countPending = false;
            }
            // The old items go before the 'O' entries that follow build the new ones.
            resetItems();
        } else if (tag == kTagItem) {
            // newItem needs the name, which is known only once the entry is read, so the fields
            // wait in a scratch item.
            VoSceneHOItem scratch;
            const char* name = nullptr;
            if (!serializeItem(a, &scratch, &name))
                return false;
            VoSceneHOItem* item = newItem(name ? name : "");
            item->slot = scratch.slot;
            item->foundCount = scratch.foundCount;
            item->doneCount = scratch.doneCount;
            item->interactive = scratch.interactive;
            item->drawn = scratch.drawn;
            item->nameAlpha = scratch.nameAlpha;
            // A negative slot means no place in the list and is kept as read. Archives before
            // version 24 carry no count, so assignSlot then gets 0.
            if (item->slot >= 0)
                item->assignSlot(item->slot, itemCount);
        } else if (tag == kTagRecord) {
            if (!readElementRecord(a))
                return false;
        }
        // Other bytes are skipped: the block ends at its 'X'.
    }
}

bool VoSceneHo::readElementRecord(VoSaveArchive* a)
{
    const char* name = nullptr;
    uint8_t has = 0;
    if (!a->serializeString(&name) || !a->serializeByte(&has))
        return false;
    NSceneElement* e = name ? findElement(name) : nullptr;
    if (has) {
        // An element the scene lost: its record and item name are read into
        // a scratch and dropped.
        VoSceneElementHoInfo scratch;
        // The bytes must be consumed even for a lost element, or the next tag would be read from
        // the middle of this record.
        VoSceneElementHoInfo* r = e ? recordFor(e) : &scratch;
        const char* itemName = nullptr;
        if (!serializeRecord(a, r) || !a->serializeString(&itemName))
            return false;
        r->item = itemName ? findItem(itemName) : nullptr;
    }
    // A lost element is reported but is no failure, so the rest of the save still loads.
    if (!e) {
        reportSave("no element", name);
        return true;
    }
    if (std::strncmp(e->name, "ho_", 3) != 0)
        return true;
    // The part before '|' names the item, so "ho_key|2" and "ho_key|3" both belong to "ho_key".
    // The buffer has the size of an item's name, so a longer name is cut.
    char base[sizeof(VoSceneHOItem{}.name)];
    std::snprintf(base, sizeof base, "%s", e->name);
    if (char* bar = std::strchr(base, '|'))
        *bar = 0;
    VoSceneHOItem* item = findItem(base);
    if (!item)
        return true;
    VoSceneElementHoInfo* r = recordFor(e);
    char formed[320];
    // Targets and partners use the full name, suffix included: "ho_key|2" looks for
    // "target_ho_key|2".
    std::snprintf(formed, sizeof formed, "target_%s", e->name);
    r->target = findElement(formed);
    if (r->target)
        item->interactive = true;
    std::snprintf(formed, sizeof formed, "picked_%s", e->name);
    NSceneElement* partner = findElement(formed);
    // An object with no "picked_" element is its own partner, so later code finds a partner either
    // way.
    r->partner = partner ? partner : e;
    if (partner)
        partner->visible = 0;
    if (r->found || r->picked)
        e->visible = 0;
    endParticleEffects(r);
    r->item = item;
    // The back link survives whichever record is read first, because serializeRecord does not
    // touch placed.
    if (r->target && r->target->hoInfo)
        r->target->hoInfo->placed = e;
    else if (r->target)
        recordFor(r->target)->placed = e;
    // The element total is not saved; these appends rebuild it, and a silhouette's completion is
    // measured against it.
    item->elements.append(e);
    return true;
}
