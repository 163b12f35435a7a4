// The engine's localisation: the character sets the fonts must provide and
// the table of text keys and values from either XML form (an office
// workbook or the plain key/value list), looked up by interned key.

#include "KSystem.h"
#include "KTextCodec.h"
#include "KTrueText.h"
#include "NFileBuffer.h"
#include "NTextConvert.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoResourceManager.h"
#include "VoSceneServices.h"

#include <pugixml.hpp>

#include <cstdint>
#include <cstdio>

namespace {

// The blank to the tilde, in code order: what every game can draw.
const char kPrintableAscii[] =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
static_assert(sizeof(kPrintableAscii) == 96, "the built-in set is the 95 printable ASCII characters");

const char* const kLocalizationFiles[] = {"data/texts/Localization.xml", "Localization.xml"};

size_t slotOf(const char* key, size_t mask)
{
    // Interned texts are byte-aligned: mix the whole address.
    uint64_t h = reinterpret_cast<uintptr_t>(key);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<size_t>(h) & mask;
}

const char* textOf(pugi::xml_node node) { return node ? node.text().get() : ""; }

bool isComment(const char* key) { return key[0] == ';'; }

// What elements and tooltips show for a key: its text in the fonts'
// encoding, else the key itself in that encoding.
const char* localiseForFonts(const char* key)
{
    const int encoding = KTrueText::getEncoding();
    const char* text = theEngine ? theEngine->getLocalText(key, encoding) : nullptr;
    return text ? text : convertTextForThread(key, encoding);
}

}  // namespace

void VoEngine::loadCharacterSets()
{
    characterSets.count = 0;
    VoConfiguration* config =
        resources ? resources->getConfiguration("data/texts/Localization.cfg", true) : nullptr;
    for (int n = 1; config; n++) {
        char key[32];
        std::snprintf(key, sizeof key, "characters%d", n);
        const VoConfigurationValue* v = config->find(key);
        if (!v)
            break;
        // The set outlives a reload of the file: it lives in the name pool.
        const char* set = intern(v->getText());
        characterSets.append(set);
        KSystem::log("Number of characters #%d: %d", n, KTextCodec::countCharacters(set));
    }
    if (characterSets.count == 0)
        characterSets.append(kPrintableAscii);
    characterSets.append(nullptr);
    KTrueText::collectCodePoints(characterSets.data);
}

void VoEngine::loadLocalization()
{
    for (const char* path : kLocalizationFiles) {
        NFileBuffer file;
        if (file.read(path)) {
            parseLocalization(file.data, static_cast<size_t>(file.size));
            return;
        }
    }
    parseLocalization(nullptr, 0);
}

bool VoEngine::parseLocalization(const void* bytes, size_t size)
{
    localisation.count = 0;
    localisation.setGrowBy(100);
    localisationPool.release();
    localisationIndex.clear();
    VoSceneServices::localise = localiseForFonts;
    if (!bytes || size == 0)
        return false;

    pugi::xml_document doc;
    if (!doc.load_buffer(bytes, size, pugi::parse_default, pugi::encoding_auto))
        return false;
    auto add = [this](const char* key, const char* value) {
        VoLocalizationEntry* e = localisationPool.produce();
        e->key = intern(key);
        e->value = intern(value);
        localisation.append(e);
    };
    // Only the first two cells of a row count, whatever their column.
    const pugi::xml_node table = doc.child("Workbook").child("Worksheet").child("Table");
    if (table) {
        for (pugi::xml_node row = table.child("Row"); row; row = row.next_sibling()) {
            if (row.type() != pugi::node_element)
                continue;
            const pugi::xml_node keyCell = row.child("Cell");
            if (!keyCell)
                continue;
            const char* key = textOf(keyCell.child("Data"));
            if (isComment(key))
                continue;
            add(key, textOf(keyCell.next_sibling("Cell").child("Data")));
        }
    } else if (const pugi::xml_node list = doc.child("LOCALIZATION")) {
        for (pugi::xml_node text = list.child("TEXT"); text; text = text.next_sibling()) {
            if (text.type() != pugi::node_element)
                continue;
            const pugi::xml_node keyNode = text.child("TEXT_KEY");
            if (!keyNode)
                continue;
            const char* key = textOf(keyNode);
            if (isComment(key))
                continue;
            add(key, textOf(text.child("TEXT_VALUE")));
        }
    }
    indexLocalization();
    return true;
}

void VoEngine::releaseLocalization()
{
    if (theEngine == this && VoSceneServices::localise == localiseForFonts)
        VoSceneServices::localise = nullptr;
    localisationIndex.clear();
    localisation.count = 0;
}

void VoEngine::indexLocalization()
{
    size_t size = 16;
    while (size < static_cast<size_t>(localisation.count) * 2)
        size *= 2;
    localisationIndex.assign(size, LocalizationSlot{nullptr, nullptr});
    const size_t mask = size - 1;
    for (VoLocalizationEntry* e : localisation) {
        for (size_t i = slotOf(e->key, mask);; i = (i + 1) & mask) {
            LocalizationSlot& slot = localisationIndex[i];
            // A key seen before keeps its first entry.
            if (slot.key == e->key)
                break;
            if (!slot.key) {
                slot = LocalizationSlot{e->key, e};
                break;
            }
        }
    }
}

VoEngine::VoLocalizationEntry* VoEngine::findLocalization(const char* internedKey) const
{
    if (!internedKey || localisationIndex.empty())
        return nullptr;
    const size_t mask = localisationIndex.size() - 1;
    for (size_t i = slotOf(internedKey, mask);; i = (i + 1) & mask) {
        const LocalizationSlot& slot = localisationIndex[i];
        if (slot.key == internedKey)
            return slot.entry;
        if (!slot.key)
            return nullptr;
    }
}

const char* VoEngine::getLocalText(const char* key, int encoding)
{
    if (!key)
        return nullptr;
    // Callers mostly hold the interned key already: the pointer probe finds
    // it without hashing the text.
    VoLocalizationEntry* e = findLocalization(key);
    if (!e) {
        VoStringTable::VoStringTableEntry* interned = findString(key);
        if (!interned || interned->string == key)
            return nullptr;
        e = findLocalization(interned->string);
        if (!e)
            return nullptr;
    }
    return convertTextForThread(e->value, encoding);
}
