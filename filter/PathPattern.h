// The patterns of --include and --exclude, read as a .gitignore line is:
// matched against a path below a walked folder, with '/' between its parts.
// Portable, and aware of double-byte characters, so the 0x5C trail byte of
// 表 is never taken for a separator.
#pragma once

#include <string>
#include <vector>

class PathPattern {
public:
    // In glob, '/' separates folders, and so does a backslash that is no
    // trail byte (Windows users write them). A glob without a separator
    // but at its end matches a name at any depth; one with a separator is
    // anchored at the walked folder (a leading one only says so); one that
    // ends in a separator matches folders only. In a part, * stands for any
    // run of characters and ? for one; a part that is ** for any number of
    // folders, none included. With foldCase ASCII letters match either case.
    PathPattern(const std::string& glob, bool foldCase);

    // Whether the pattern matches path, which names a folder when folder is
    // set.
    bool matches(const std::string& path, bool folder) const;

    // Whether it matches path or one of the folders path lies in, as a
    // .gitignore line takes in everything below a folder it names.
    bool matchesWithin(const std::string& path) const;

private:
    bool matchParts(size_t p, const std::vector<std::string>& path, size_t at) const;

    std::vector<std::string> parts_;
    bool foldersOnly_ = false;
    bool foldCase_;
};

// The parts of a path between its separators: '/', and where backslashes
// separates is set, a backslash that is no trail byte.
std::vector<std::string> pathParts(const std::string& path, bool backslashSeparates);
