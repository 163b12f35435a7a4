// XMLDataStore: a small XML file ("<folder>/<name>_store.xml") that keeps a
// script object's tree between runs, and sub-stores over one of its elements.
// Main thread only; files are read through the data layer and written whole
// through the atomic writer.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <string>

class XMLDataStore;

// One entry of a store: its element (or none) and its "data" attribute.
class XMLDataStoreValue {
public:
    XMLDataStoreValue() = default;
    XMLDataStoreValue(XMLDataStore* owner, pugi::xml_node node, const char* key);
    virtual ~XMLDataStoreValue() = default;

    // A sub-store of the owner under this key; without an owner a new file
    // store named "default" in the state folder. The caller deletes it.
    XMLDataStore* openAsStore();
    const char* name() const { return keyName.c_str(); }

    pugi::xml_node node;
    pugi::xml_attribute dataAttribute;
    XMLDataStore* ownerStore = nullptr;
    std::string keyName;
};

class XMLDataStore {
public:
    // Writes one whole file; KSystem::writeFileAtomic unless replaced (tests).
    using FileWriter = bool (*)(const std::string& path, const void* data, size_t size);
    static FileWriter fileWriter;

    // A file store, not loaded.
    XMLDataStore(const char* storeName, const char* storeFolder);
    // A sub-store over an element of another store's document (loaded).
    explicit XMLDataStore(pugi::xml_node element);
    virtual ~XMLDataStore() = default;
    XMLDataStore(const XMLDataStore&) = delete;
    XMLDataStore& operator=(const XMLDataStore&) = delete;

    // Reads the file (created empty when missing). True even when the file
    // cannot be created or parsed: the store then stays unloaded and empty,
    // so that a save can replace it (damaged tells which).
    bool load();
    // A file store: a fresh document with an empty "value" root; a
    // sub-store: its element loses every child.
    void clear();
    void setValue(const char* key, const char* text);
    int count() const;
    // The caller deletes the returned sub-store.
    XMLDataStore* openSubStore(const char* key);
    XMLDataStoreValue getValue(const char* key);
    XMLDataStoreValue getValueAt(int index);
    // Writes the document into memory and then through the file writer, so
    // a failed write leaves the old file whole. False on any failure.
    bool save();
    // Copies the bytes of a file that did not parse to "<path>.bad".
    bool keepDamagedAside();

    std::string name;
    std::string path;
    std::string folder;  // empty: the state folder
    pugi::xml_document document;
    pugi::xml_node root;
    bool loaded = false;
    bool isFileStore = false;
    bool damaged = false;  // a file existed but did not parse

private:
    std::string damagedBytes;
};

// "%s/%s_store.xml"; an empty folder stands for the game's state folder.
std::string makeStorePath(const char* folder, const char* name);
// The state folder the stores use: the game's, else the data folder.
std::string storeStateFolder();
// A store name that stays one file name in its folder: not empty, no "/",
// "\", "..", nor control characters.
bool isSafeStoreName(const char* name);
