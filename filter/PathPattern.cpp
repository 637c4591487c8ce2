// Matching walk paths against .gitignore-style patterns, part by part.
#include "filter/PathPattern.h"

#include "filter/FileNames.h"

// Splits paths and globs into parts and matches them part by part. The constructor reduces a glob
// to its parts plus a folders-only flag, and matchParts walks these recursively. matches tests a
// path as a whole, while matchesWithin also tests its leading folders.
std::vector<std::string> pathParts(const std::string& path, bool backslashSeparates)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < path.size();) {
        const size_t n = characterLength(path, i);
        if (n == 1 && (path[i] == '/' || (backslashSeparates && path[i] == '\\')))
            parts.emplace_back();
        else
            parts.back().append(path, i, n);
        i += n;
    }
    return parts;
}

PathPattern::PathPattern(const std::string& glob, bool foldCase) : foldCase_(foldCase)
{
    parts_ = pathParts(glob, true);
    // The trailing slash goes first: "a/" shrinks to one part and then gets "**" in front, while
    // "/a" only loses its empty first part and stays tied to the top.
    if (parts_.size() > 1 && parts_.back().empty()) {
        foldersOnly_ = true;
        parts_.pop_back();
    }
    if (parts_.size() > 1 && parts_.front().empty())
        parts_.erase(parts_.begin());
    else if (parts_.size() == 1)
        parts_.insert(parts_.begin(), "**");
}

bool PathPattern::matchParts(size_t p, const std::vector<std::string>& path, size_t at) const
{
    if (p == parts_.size())
        return at == path.size();
    if (parts_[p] == "**") {
        // k starts at at, so "**" may cover no part; k == path.size() lets it cover all the rest.
        for (size_t k = at; k <= path.size(); ++k)
            if (matchParts(p + 1, path, k))
                return true;
        return false;
    }
    return at < path.size() && matchesWildcards(path[at], parts_[p], foldCase_) &&
           matchParts(p + 1, path, at + 1);
}

bool PathPattern::matches(const std::string& path, bool folder) const
{
    if (foldersOnly_ && !folder)
        return false;
    return matchParts(0, pathParts(path, false), 0);
}

bool PathPattern::matchesWithin(const std::string& path) const
{
    const std::vector<std::string> all = pathParts(path, false);
    for (size_t n = 1; n <= all.size(); ++n) {
        const std::vector<std::string> head(all.begin(), all.begin() + static_cast<long>(n));
        // Shorter heads are folders: "b/" matches within a/b/c, but not a/b.
        if ((!foldersOnly_ || n < all.size()) && matchParts(0, head, 0))
            return true;
    }
    return false;
}
