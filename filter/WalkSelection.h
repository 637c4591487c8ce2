// Which files and folders a walk of a named folder takes: by default the
// files whose names tell a language the filter knows, and those of a few
// text formats read by programs that undo backslash escapes; --include and
// --exclude change that. Portable: it looks at paths alone.
#pragma once

#include <string>
#include <vector>

#include "filter/PathPattern.h"

// Every extension a walk takes by default, lower case, without the dot.
std::vector<std::string> walkExtensions();

class WalkSelection {
public:
    WalkSelection(const std::vector<std::string>& include, const std::vector<std::string>& exclude,
                  bool foldCase);

    // path is below the walked folder, with '/' between its parts. A folder
    // that is not walked leaves out everything in it.
    bool walksFolder(const std::string& path) const;
    bool takesFile(const std::string& path) const;

private:
    std::vector<PathPattern> include_, exclude_;
};
