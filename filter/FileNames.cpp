// Splitting and matching code page 932 file names one character at a time.
#include "filter/FileNames.h"

#include "convert/ShiftJis.h"

namespace {

// Finds folder parts, matches wildcards and orders names by stepping from character to character,
// so that a trail byte is not taken for a separator, a wildcard or a letter. characterLength sets
// the step for the scans, and the matching and the ordering fold case through this helper, which
// changes ASCII letters only and is applied to single-byte characters alone.
unsigned char folded(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Whether the characters at name[i] and pattern[j] are the same character.
bool sameChar(const std::string& name, size_t i, size_t n, const std::string& pattern, size_t j,
              size_t m, bool foldCase)
{
    if (n != m)
        return false;
    if (n == 1 && !foldCase)
        return name[i] == pattern[j];
    if (n == 1)
        return folded(static_cast<unsigned char>(name[i])) ==
               folded(static_cast<unsigned char>(pattern[j]));
    return name.compare(i, n, pattern, j, m) == 0;
}

}  // namespace

size_t characterLength(const std::string& s, size_t i)
{
    // A lead byte at the end of the string, or before a byte that is no trail, counts as one
    // character, so a scan always moves on by at least one byte.
    const bool pair = isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() &&
                      isTrailByte(static_cast<unsigned char>(s[i + 1]));
    return pair ? 2 : 1;
}

size_t folderPartLength(const std::string& path)
{
    size_t end = 0;
    for (size_t i = 0; i < path.size(); i += characterLength(path, i)) {
        const char c = path[i];
        // A colon counts only as the second byte: "C:a.txt" gives 2, and "a/b\c.txt" gives 4.
        if (c == '\\' || c == '/' || (c == ':' && i == 1))
            end = i + 1;
    }
    return end;
}

bool hasWildcards(const std::string& name)
{
    // Neither * nor ? can be a trail byte.
    return name.find_first_of("*?") != std::string::npos;
}

bool matchesWildcards(const std::string& name, const std::string& pattern, bool foldCase)
{
    // Greedy matching with one point to come back to: the last *, and the
    // place in the name where its run was last extended.
    size_t i = 0, j = 0;
    size_t star = std::string::npos, resume = 0;
    while (i < name.size()) {
        const size_t n = characterLength(name, i);
        if (j < pattern.size() && pattern[j] == '*') {
            // The * first stands for nothing; j moves past it and the name stays where it is.
            star = ++j;
            resume = i;
            continue;
        }
        if (j < pattern.size()) {
            const size_t m = characterLength(pattern, j);
            if ((m == 1 && pattern[j] == '?') || sameChar(name, i, n, pattern, j, m, foldCase)) {
                i += n;
                j += m;
                continue;
            }
        }
        if (star == std::string::npos)
            return false;
        // The last * takes one character more and the rest of the pattern is tried again. With
        // "abcb" and "*b", the b at 1 matches but leaves "cb" over, so resume moves on until the
        // final b ends both.
        resume += characterLength(name, resume);
        i = resume;
        j = star;
    }
    // The name is used up, so only stars, which can stand for nothing, may remain in the pattern.
    while (j < pattern.size() && pattern[j] == '*')
        ++j;
    return j == pattern.size();
}

bool comesBefore(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const size_t n = characterLength(a, i), m = characterLength(b, j);
        for (size_t k = 0; k < n && k < m; ++k) {
            unsigned char x = static_cast<unsigned char>(a[i + k]);
            unsigned char y = static_cast<unsigned char>(b[j + k]);
            if (n == 1 && m == 1) {
                x = folded(x);
                y = folded(y);
            }
            if (x != y)
                return x < y;
        }
        // Reached with equal first bytes when just one of them has a valid trail; the lone byte
        // goes first.
        if (n != m)
            return n < m;
        i += n;
        j += m;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    // Names equal but for case still get a fixed order: "A.txt" before "a.txt".
    return a < b;
}
