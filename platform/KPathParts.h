// KPathParts: walks the parts of a "/"-separated path one at a time, empty
// parts included (as between "a//b" or after a trailing "/"), so that each
// caller decides what an empty part, "." or ".." means.
#pragma once

#include <string>

class KPathParts {
public:
    // The path is read in place: it must outlive the walk.
    explicit KPathParts(const std::string& path) : path(path) {}
    explicit KPathParts(std::string&&) = delete;

    // The next part into *part; false once the path is used up.
    bool next(std::string* part)
    {
        if (start > path.size())
            return false;
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        part->assign(path, start, end - start);
        start = end + 1;
        return true;
    }

private:
    const std::string& path;
    size_t start = 0;
};
