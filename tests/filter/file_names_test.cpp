// The code page 932 file-name rules of quenwick-filter.exe: where a folder
// part ends and which names a wildcard pattern matches, with characters
// whose trail byte is 0x5C (表 95 5C, ソ 83 5C) or a letter (ァ 83 40, ャ 83 83).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filter/FileNames.h"
#include "filter/PathPattern.h"

namespace {

TEST(FileNames, FolderPartEndsAtTheLastRealSeparator)
{
    struct Row {
        const char* path;
        size_t folder;
    };
    const Row rows[] = {
        {"name.c", 0},
        {"src\\name.c", 4},
        {"src/name.c", 4},
        {"C:name.c", 2},
        {"C:\\a\\b.c", 5},
        {"\\\\server\\share\\b.c", 15},
        {"\x95\x5C", 0},                   // 表: no separator in it
        {"\x95\x5C\\x.c", 3},              // 表\x.c
        {"C:\\\x83\x5C\x81\x5B\x83\x58", 3},  // C:\ソース, the folder is C:\ alone
        {"a\\\x83\x5C\x81\x5B\x83\x58\\*.c", 9},
        {"\x95", 0},                       // a lone lead byte at the end
        {"\x95\\", 0},                     // 95 5C is 表, whatever the source says
        {"\x95 \\", 3},                    // a lead byte without a trail stands alone
        {"dir\\", 4},
    };
    for (const Row& row : rows)
        EXPECT_EQ(folderPartLength(row.path), row.folder) << row.path;
}

TEST(FileNames, WildcardsMatchWholeCharacters)
{
    struct Row {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Row rows[] = {
        {"a.c", "*.c", true},
        {"a.cpp", "*.c", false},
        {"A.C", "*.c", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abc", "*", true},
        {"", "*", true},
        {"abc", "a*b*c", true},
        {"abxbc", "a*bc", true},
        {"abxbd", "a*bc", false},
        {"\x95\x5C.txt", "?.txt", true},              // one ? for one double-byte character
        {"\x95\x5C.txt", "??.txt", false},
        {"\x95\x5C\x8E\xA6.txt", "\x95\x5C*", true},  // 表示.txt against 表*
        {"\x83\x40", "\x83\x83", false},               // ァ and ャ are not one letter in two cases
        {"\x83\x40", "\x83\x40", true},
        {"x\x83\x5C", "x?", true},
        {"x\x83\x5C", "x\\", false},                   // the trail byte is no backslash
        {"\x83\x5C\x81\x5B\x83\x58.c", "*\x83\x58.c", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(matchesWildcards(row.name, row.pattern), row.matches)
            << row.name << " ~ " << row.pattern;
}

TEST(FileNames, PatternsAreRecognised)
{
    EXPECT_TRUE(hasWildcards("*.c"));
    EXPECT_TRUE(hasWildcards("a?"));
    EXPECT_FALSE(hasWildcards("\x95\x5C.c"));
    EXPECT_FALSE(hasWildcards("plain"));
}

TEST(FileNames, NameOrder)
{
    std::vector<std::string> names = {"b.c", "A.c", "a2.c", "\x95\x5C.c", "\x83\x40.c", "Z.c", "a10.c"};
    std::sort(names.begin(), names.end(), comesBefore);
    const std::vector<std::string> expected = {"A.c", "a10.c", "a2.c", "b.c", "Z.c", "\x83\x40.c",
                                               "\x95\x5C.c"};
    EXPECT_EQ(names, expected);
}

// Walk patterns read as .gitignore lines read, against paths below a walked
// folder; the rows of ASCII names expect what git check-ignore says of them.
TEST(PathPatterns, MatchAsGitignoreLines)
{
    struct Row {
        const char* glob;
        const char* path;
        bool folder;
        bool matches;
    };
    const Row rows[] = {
        {"*.c", "a.c", false, true},
        {"*.c", "src/deep/a.c", false, true},          // no slash: a name at any depth
        {"*.c", "a.cpp", false, false},
        {"src/*.c", "src/a.c", false, true},           // a slash anchors it
        {"src/*.c", "x/src/a.c", false, false},
        {"src/*.c", "src/deep/a.c", false, false},     // * stops at a slash
        {"/a.c", "a.c", false, true},
        {"/a.c", "src/a.c", false, false},
        {"src/**/a.c", "src/a.c", false, true},        // ** is any number of folders, none too
        {"src/**/a.c", "src/x/y/a.c", false, true},
        {"**/gen", "x/y/gen", true, true},
        {"a?.c", "ab.c", false, true},
        {"a?.c", "a/.c", false, false},
        {"build/", "build", true, true},               // a trailing slash: folders only
        {"build/", "build", false, false},
        {"build", "build", false, true},
        {"\x95\x5C*", "x/\x95\x5C\x8E\xA6.c", false, true},  // 表* against 表示.c
        {"src\\a.c", "src/a.c", false, true},           // a backslash separates too
        {"\x95\x5C/a.c", "\x95\x5C/a.c", false, true},     // but not 表's trail byte
        {"\x95\x5C/a.c", "\x95/a.c", false, false},
        {"*.C", "a.c", false, false},                  // letters in their case
    };
    for (const Row& row : rows)
        EXPECT_EQ(PathPattern(row.glob, false).matches(row.path, row.folder), row.matches)
            << row.glob << " ~ " << row.path;
    EXPECT_TRUE(PathPattern("*.C", true).matches("a.c", false));
    // A folder it names takes in everything below.
    EXPECT_TRUE(PathPattern("build/", false).matchesWithin("build/x/a.c"));
    EXPECT_FALSE(PathPattern("build/", false).matchesWithin("build"));
    EXPECT_TRUE(PathPattern("src", false).matchesWithin("src/a.c"));
    EXPECT_FALSE(PathPattern("src", false).matchesWithin("lib/a.c"));
}

}  // namespace
