// NArchiveResourceLoader: the one archive loader of the process. It mounts
// data archives with the program's password and remembers, in mount order,
// the archives that mounted.
#pragma once

#include <string>
#include <vector>

class NArchiveResourceLoader {
public:
    virtual ~NArchiveResourceLoader() = default;

    // The loader, created when absent (never deleted).
    static NArchiveResourceLoader* instance();

    // Resolves name against the data folder and mounts it; true on success.
    // A missing archive is logged by the platform and changes nothing else.
    bool openArchive(const char* name);
    // Unmounts every archive.
    void closeAll();

    std::vector<std::string> mounted;
};
