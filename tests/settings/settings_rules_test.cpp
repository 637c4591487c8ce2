// The settings-file path rule and the dialog placement sums, checked against
// values worked out by hand.
#include <gtest/gtest.h>

#include <string>

#include "settings/SettingsRules.h"

namespace {

// The length is kept apart from the text because the two differ when the query cuts the path: the
// last case holds 259 bytes but reports 260.
struct PathCase {
    const char* name;
    std::string modulePath;   // what the module-path query wrote
    unsigned long length;     // what it returned
    bool usable;
    std::string settingsPath;
};

// The size counts the terminating NUL, so 259 is the longest usable length and a returned 260 is
// refused.
const unsigned long capacity = 260;

// n must be at least 7, the drive prefix plus the extension; below that the unsigned subtraction
// wraps. For 259 the middle is 252 letters.
std::string longPath(size_t n)
{
    std::string path = "C:\\";
    path += std::string(n - 3 - 4, 'a');
    path += ".exe";
    return path;
}

TEST(SettingsPath, RuleByCase)
{
    const std::string longest = longPath(259);
    std::string longestIni = longest;
    // The last three of 259 bytes start at offset 256; the dot at 255 stays.
    longestIni.replace(256, 3, "ini");
    const PathCase cases[] = {
        {"plain", "C:\\Tools\\quenwick.exe", 21, true, "C:\\Tools\\quenwick.ini"},
        {"upper case extension", "C:\\X.EXE", 8, true, "C:\\X.ini"},
        // The replaced bytes are not looked at, even half a double-byte character.
        {"lead byte before the end", "C:\\\x95\x5c", 5, true, "C:ini"},
        {"other extension", "D:\\a.com", 8, true, "D:\\a.ini"},
        {"exactly three bytes", "a.b", 3, true, "ini"},
        {"two bytes", "ab", 2, false, ""},
        {"no path", "", 0, false, ""},
        {"longest that fits", longest, 259, true, longestIni},
        {"cut by the query", longPath(260).substr(0, 259), 260, false, ""},
    };
    for (const PathCase& c : cases) {
        char buffer[capacity + 1];
        // With no zeros after the text, a result that lost its terminator would run on into the Zs
        // and fail the comparison.
        std::fill(buffer, buffer + sizeof buffer, 'Z');
        c.modulePath.copy(buffer, c.modulePath.size());
        // std::string::copy writes no terminator.
        buffer[c.modulePath.size()] = 0;
        // The call rewrites the buffer in place, so the path is compared after it, for refused
        // cases too.
        EXPECT_EQ(settingsPathFromModulePath(buffer, c.length, capacity), c.usable) << c.name;
        EXPECT_EQ(std::string(buffer), c.settingsPath) << c.name;
    }
}

// oneThird changes only the vertical share of the spare room; horizontally it is halved either
// way.
struct PlacementCase {
    const char* name;
    long left, top, right, bottom;
    long width, height;
    bool oneThird;
    long x, y;
};

TEST(DialogPlacement, SumsByCase)
{
    const PlacementCase cases[] = {
        // 1024 - 300 = 724, / 2 = 362; 768 - 200 = 568, / 3 = 189 (cut).
        {"third over a work area", 0, 0, 1024, 768, 300, 200, true, 362, 189},
        {"half over a work area", 0, 0, 1024, 768, 300, 200, false, 362, 284},
        {"over a moved window", 100, 50, 900, 650, 391, 109, true, 304, 213},
        // Larger than the reference: -201 / 2 is -100 and -202 / 3 is -67,
        // cut toward zero, not floored.
        {"larger than the reference", 100, 100, 300, 200, 401, 302, true, 0, 33},
        {"larger, half height", 100, 100, 300, 200, 401, 301, false, 0, 0},
        {"reference partly off the screen", -500, -50, -100, 350, 100, 100, true, -350, 50},
    };
    for (const PlacementCase& c : cases) {
        // For the moved window, x is 100 + (800 - 391) / 2 = 304 and y is 50 + (600 - 109) / 3 =
        // 213. Negative origins are kept, not moved to the screen's edge.
        WindowOrigin origin = centeredOrigin(c.left, c.top, c.right, c.bottom, c.width,
                                             c.height, c.oneThird);
        EXPECT_EQ(origin.x, c.x) << c.name;
        EXPECT_EQ(origin.y, c.y) << c.name;
    }
}

} // namespace
