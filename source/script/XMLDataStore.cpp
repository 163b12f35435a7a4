// The XML data store: a document with one "value" root whose children are a
// script object's entries, read through the data layer (archives, then loose
// files) and written into memory first, then whole through the file writer.

#include "XMLDataStore.h"

#include "KGame.h"
#include "KSystem.h"
#include "NFileBuffer.h"

#include <cstring>

// Keeps entries as child elements of one XML root, each with its text in a "data" attribute.
// load() or clear() gives a file store its root; without one, setValue() changes nothing and
// openSubStore() returns null. Sub-stores and values hold pugixml handles into the file store's
// document, so they must not outlive it or be used after its clear(). Changes stay in memory until
// save() is called on the file store, which writes through the replaceable fileWriter.
XMLDataStore::FileWriter XMLDataStore::fileWriter = &KSystem::writeFileAtomic;

namespace {
// pugixml's writer interface, collecting into a text.
struct MemoryWriter : pugi::xml_writer {
    std::string bytes;
    void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
};

// The folder part of a file path ("" when it has none).
std::string parentFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool writeWhole(const std::string& gamePath, const std::string& bytes)
{
    std::string target;
    if (!KSystem::resolveDataPathForWriting(gamePath.c_str(), &target))
        return false;
    const std::string folder = parentFolder(target);
    if (!folder.empty())
        KSystem::createFolder(folder);
    return XMLDataStore::fileWriter && XMLDataStore::fileWriter(target, bytes.data(), bytes.size());
}
}  // namespace

std::string storeStateFolder()
{
    const KGame* game = KGame::instance();
    if (game && !game->statePath.empty())
        return game->statePath;
    return KSystem::dataFolder();
}

std::string makeStorePath(const char* folder, const char* name)
{
    std::string path = folder && *folder ? std::string(folder) : storeStateFolder();
    path += "/";
    path += name ? name : "";
    path += "_store.xml";
    return path;
}

bool isSafeStoreName(const char* name)
{
    if (!name || !*name)
        return false;
    if (std::strstr(name, ".."))
        return false;
    for (const char* p = name; *p; p++) {
        // Read as unsigned, so the bytes of a UTF-8 letter (0x80 and up) do not turn negative and
        // fall under the 0x20 limit.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

XMLDataStore::XMLDataStore(const char* storeName, const char* storeFolder)
    : name(storeName ? storeName : ""), folder(storeFolder ? storeFolder : ""), isFileStore(true)
{
}

XMLDataStore::XMLDataStore(pugi::xml_node element) : root(element), loaded(true) {}

bool XMLDataStore::load()
{
    if (loaded)
        return true;
    path = makeStorePath(folder.c_str(), name.c_str());
    NFileBuffer file;
    if (!file.read(path.c_str())) {
        clear();
        // Writes the empty root at once. If that fails, loaded stays false and the next load()
        // tries the file again.
        if (!save())
            return true;  // cannot be created: stays unloaded
        loaded = root;
        return true;
    }
    document.reset();
    // The old root pointed into the document just reset; a null root also makes a failed parse
    // count as empty.
    root = pugi::xml_node();
    const pugi::xml_parse_result parsed = document.load_buffer(file.data, static_cast<size_t>(file.size));
    if (!parsed) {
        damaged = true;
        // Copied because the file buffer is local to this call, while keepDamagedAside() may need
        // the bytes later.
        damagedBytes.assign(file.data, static_cast<size_t>(file.size));
        return true;
    }
    root = document.child("value");
    // A file that parses but has no "value" root leaves the store unloaded without marking it
    // damaged.
    loaded = root;
    return true;
}

void XMLDataStore::clear()
{
    if (!isFileStore) {
        // The element belongs to another store's document, so only its children go; the element
        // and its attributes stay.
        while (root && root.first_child())
            root.remove_child(root.first_child());
        return;
    }
    document.reset();
    root = document.append_child("value");
}

void XMLDataStore::setValue(const char* key, const char* text)
{
    if (!root || !key)
        return;
    pugi::xml_node child = root.child(key);
    if (!child)
        child = root.append_child(key);
    pugi::xml_attribute data = child.attribute("data");
    if (!data)
        data = child.append_attribute("data");
    data.set_value(text ? text : "");
}

int XMLDataStore::count() const
{
    int n = 0;
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
        n++;
    return n;
}

XMLDataStore* XMLDataStore::openSubStore(const char* key)
{
    if (!root || !key)
        return nullptr;
    pugi::xml_node child = root.child(key);
    if (!child) {
        child = root.append_child(key);
        // Only a new element gets the type mark; an existing one is opened as it is, whatever its
        // attributes.
        child.append_attribute("type").set_value("store");
    }
    return new XMLDataStore(child);
}

// Looking up a missing key adds it: the element is appended here and the value's constructor gives
// it an empty "data", so even a read can change what save() writes.
XMLDataStoreValue XMLDataStore::getValue(const char* key)
{
    if (!root || !key)
        return XMLDataStoreValue(this, pugi::xml_node(), key);
    pugi::xml_node child = root.child(key);
    if (!child)
        child = root.append_child(key);
    return XMLDataStoreValue(this, child, key);
}

XMLDataStoreValue XMLDataStore::getValueAt(int index)
{
    pugi::xml_node c = root.first_child();
    for (int i = 0; c && i < index; i++)
        c = c.next_sibling();
    // A negative index never enters the loop and would otherwise return the first entry. With two
    // entries, index 2 steps past the last and ends on a null node.
    if (index < 0 || !c)
        return XMLDataStoreValue();
    return XMLDataStoreValue(this, c, c.name());
}

bool XMLDataStore::save()
{
    if (!isFileStore)
        return false;
    // A store saved before any load() has no path yet.
    if (path.empty())
        path = makeStorePath(folder.c_str(), name.c_str());
    MemoryWriter out;
    document.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return writeWhole(path, out.bytes);
}

bool XMLDataStore::keepDamagedAside()
{
    if (!damaged)
        return true;
    // Works even after save() has replaced the file, since the bytes come from memory.
    return writeWhole(path + ".bad", damagedBytes);
}

XMLDataStoreValue::XMLDataStoreValue(XMLDataStore* owner, pugi::xml_node entry, const char* key)
    : node(entry), ownerStore(owner), keyName(key ? key : "")
{
    if (!node)
        return;
    dataAttribute = node.attribute("data");
    if (!dataAttribute)
        dataAttribute = node.append_attribute("data");
}

XMLDataStore* XMLDataStoreValue::openAsStore()
{
    // An out-of-range getValueAt() has no owner and ends here. A getValue() on a rootless store
    // keeps its owner, so it yields null instead.
    if (!ownerStore)
        return new XMLDataStore("default", "");
    return ownerStore->openSubStore(keyName.c_str());
}
