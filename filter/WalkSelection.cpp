// The default extensions of a walk, and the patterns that change them.
#include "filter/WalkSelection.h"

#include "filter/Language.h"

namespace {

// Beside the languages' own: formats whose readers undo backslash escapes
// byte by byte. Prose (.txt, .md) is left out: a backslash added there is a
// character its readers see.
const char* const kTextFormats[] = {"awk", "sed", "ini", "cfg", "conf"};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool hasDefaultExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = lower(c);
    static const std::vector<std::string> known = walkExtensions();
    for (const std::string& name : known)
        if (extension == name)
            return true;
    return false;
}

}  // namespace

std::vector<std::string> walkExtensions()
{
    std::vector<std::string> all = languageExtensions();
    all.insert(all.end(), std::begin(kTextFormats), std::end(kTextFormats));
    return all;
}

WalkSelection::WalkSelection(const std::vector<std::string>& include,
                             const std::vector<std::string>& exclude, bool foldCase)
{
    for (const std::string& glob : include)
        include_.emplace_back(glob, foldCase);
    for (const std::string& glob : exclude)
        exclude_.emplace_back(glob, foldCase);
}

bool WalkSelection::walksFolder(const std::string& path) const
{
    for (const PathPattern& pattern : exclude_)
        if (pattern.matches(path, true))
            return false;
    return true;
}

bool WalkSelection::takesFile(const std::string& path) const
{
    for (const PathPattern& pattern : exclude_)
        if (pattern.matches(path, false))
            return false;
    if (include_.empty())
        return hasDefaultExtension(path);
    for (const PathPattern& pattern : include_)
        if (pattern.matchesWithin(path))
            return true;
    return false;
}
