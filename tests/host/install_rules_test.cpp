// The portable installation rules: file-name position, version packing and
// the settings-path rule against a fake file system, profile and user.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/InstallRules.h"

namespace {

using host::findFileNamePart;
using host::parseHostVersion;

// Tables of inputs and expected results drive three functions: one packs version text into a
// comparable number, one finds where the file name starts in a path, and one chooses the settings
// file for an executable. The last is reached through FakeInstall, whose static callbacks stand in
// for the system and keep counts that the tests check. Each row that uses FakeInstall builds a new
// one, so counts and handed-out blocks start from nothing. compose() is the way in: it runs the
// rule, checks the size of a returned block and notes whether the result was the built-in
// constant.
TEST(ParseHostVersion, FieldsAndEdgeCases)
{
    struct Row { const char* text; unsigned expected; };
    const Row rows[] = {
        {"0.72.0.6", 0x00480006},   // selection-mode threshold
        {"0.73.0.1", 0x00490001},   // exchange threshold
        {"0.72.0.5", 0x00480005},
        {"0.72", 0x00480000},
        {"7", 0x07000000},
        {"", 0},
        {"1, 0, 0, 1", 0x01000000},  // no dots: one field
        {"300.1.2.3", 0x2C010203},   // 300 & 0xFF = 44
        {"1..2.3", 0x01000300},
        {"0.72.0.6 beta", 0x00480006},
        {"-1.0.0.0", 0xFF000000},
        {" 1. +2.\t3.4", 0x01020304},
        {"1.2.3.4.5", 0x01020304},   // a fifth field is ignored
        {"1.", 0x01000000},
        {".5", 0},                   // the search for a dot starts at the second byte
        {"..", 0},
        {"x.9", 0x00090000},
        {"4294967297.0.0.1", 0x01000001},  // low 8 bits of the exact number
    };
    for (const Row& row : rows)
        EXPECT_EQ(parseHostVersion(row.text), row.expected) << '"' << row.text << '"';
    // Null counts as no version and gives 0, which is below both thresholds in the table.
    EXPECT_EQ(parseHostVersion(nullptr), 0u);
}

TEST(FindFileNamePart, BackslashesThatAreCharacters)
{
    // namePos counts bytes, not characters: in D:\Tools\TeraPad\TeraPad.exe the parts before the
    // name take 3 + 6 + 8 = 17.
    struct Row { const char* path; size_t namePos; };
    const Row rows[] = {
        {"D:\\Tools\\TeraPad\\TeraPad.exe", 17},
        {"TeraPad.exe", 0},
        {"", 0},
        {"C:\\", 3},
        {"\\\\server\\share\\a.exe", 15},
        {"D:\\\x95\x5C\\TeraPad.exe", 6},       // 0x95 0x5C is one character
        {"D:\\\x95\x5C" "TeraPad.exe", 3},      // its 0x5C never counts
        {"D:\\\x95 \\b.exe", 6},                 // lead byte before a non-trail: single byte
        {"D:\\a\x81", 3},                       // lone lead byte at the end
        {"\xE0\x5C\xFC\x5C", 0},
        {"\x81\x7F\\b", 3},                     // 0x7F is no trail byte
    };
    for (const Row& row : rows) {
        const char* name = findFileNamePart(row.path);
        EXPECT_EQ(static_cast<size_t>(name - row.path), row.namePos) << row.path;
    }
}

// A file system, profile and user name that the test sets up, recording what
// the rule asked of it.
struct FakeInstall {
    std::set<std::string> files;
    std::map<std::string, int> userIni;  // switch file -> value of UserIni
    std::string user = "taro";
    bool userNameFails = false;
    // Numbers of the allocate() calls that return null, counted from 0 over successful and failed
    // calls alike.
    std::set<int> failing;
    int allocations = 0;
    std::vector<std::string> profileReads;
    int userNameReads = 0;
    // Owns the memory handed out. sizes[i] is the size asked for blocks[i]; a failed allocation
    // adds to neither, so the indexes stay in step.
    std::vector<std::vector<char>> blocks;
    std::vector<unsigned> sizes;
    int releases = 0;

    static FakeInstall& of(void* context) { return *static_cast<FakeInstall*>(context); }
    static bool exists(void* c, const char* path) { return of(c).files.count(path) != 0; }
    static int profile(void* c, const char* section, const char* key, int fallback, const char* file)
    {
        FakeInstall& f = of(c);
        EXPECT_STREQ(section, "INI");
        EXPECT_STREQ(key, "UserIni");
        EXPECT_EQ(fallback, 1);
        f.profileReads.push_back(file);
        auto it = f.userIni.find(file);
        // A file without an entry gives the fallback, 1, so a missing key leaves the per-user file
        // switched on.
        return it == f.userIni.end() ? fallback : it->second;
    }
    static bool userName(void* c, char* name, unsigned size)
    {
        FakeInstall& f = of(c);
        EXPECT_EQ(size, 257u);
        ++f.userNameReads;
        for (unsigned i = 0; i < size; ++i)
            EXPECT_EQ(name[i], 0) << "the user name buffer starts zero-filled";
        if (f.userNameFails)
            return false;
        // Copies the terminator too; the longest name used here is 239 bytes, so it fits the 257.
        std::memcpy(name, f.user.c_str(), std::min<size_t>(f.user.size() + 1, size));
        return true;
    }
    static char* allocate(void* c, unsigned size)
    {
        FakeInstall& f = of(c);
        if (f.failing.count(f.allocations++))
            return nullptr;
        f.blocks.emplace_back(size, '\0');
        f.sizes.push_back(size);
        return f.blocks.back().data();
    }
    // Counts but frees nothing: the memory stays valid until the FakeInstall is destroyed.
    static void release(void* c, char*) { ++of(c).releases; }

    host::HostIniProbes probes()
    {
        blocks.reserve(100);  // blocks handed out must not move
        // The object's own address is the context, so it must stay in place while the rule runs.
        return {this, exists, profile, userName, allocate, release};
    }
    std::string compose(const std::string& exe)
    {
        const host::HostIniProbes p = probes();
        const char* result = host::composeHostIniPath(p, exe.c_str());
        // Text alone cannot tell the constant from a composed default: for the bare path
        // TeraPad.exe the composed result also reads TeraPad.ini, so the pointer decides.
        lastWasConstant = std::strcmp(result, "TeraPad.ini") == 0 && !isBlock(result);
        if (isBlock(result)) {
            // The block is the path's length + 5 bytes, zero-filled after it.
            EXPECT_EQ(sizes[blockIndex(result)], std::strlen(result) + 5);
        }
        return result;
    }
    bool isBlock(const char* p) const
    {
        for (const auto& b : blocks)
            if (p == b.data())
                return true;
        return false;
    }
    // Call this only after isBlock() has said yes, because 0 is also the answer for a pointer that
    // is no block.
    size_t blockIndex(const char* p) const
    {
        for (size_t i = 0; i < blocks.size(); ++i)
            if (p == blocks[i].data())
                return i;
        return 0;
    }
    bool lastWasConstant = false;
};

const std::string exe = "D:\\Tools\\TeraPad\\TeraPad.exe";
const std::string perUser = "D:\\Tools\\TeraPad\\usr\\taro\\TeraPad.ini";
const std::string defaultIni = "D:\\Tools\\TeraPad\\TeraPad.ini";

// Either the per-user file itself or the marker usr.txt is enough to choose the per-user path;
// with the marker alone, the path returned names a file that does not exist. The switch and the
// user name are each read once, even when the default wins.
TEST(ComposeHostIniPath, PerUserFileOrMarkerElseDefault)
{
    struct Row {
        const char* what;
        std::vector<std::string> files;
        std::string expected;
    };
    const Row rows[] = {
        {"nothing there", {}, defaultIni},
        {"per-user file", {perUser}, perUser},
        {"usr.txt marker only", {"D:\\Tools\\TeraPad\\usr.txt"}, perUser},
        {"both", {perUser, "D:\\Tools\\TeraPad\\usr.txt"}, perUser},
        {"only the default file", {defaultIni}, defaultIni},
    };
    for (const Row& row : rows) {
        FakeInstall f;
        f.files.insert(row.files.begin(), row.files.end());
        EXPECT_EQ(f.compose(exe), row.expected) << row.what;
        ASSERT_EQ(f.profileReads.size(), 1u) << row.what;
        EXPECT_EQ(f.profileReads[0], "D:\\Tools\\TeraPad\\usr.ini") << row.what;
        EXPECT_EQ(f.userNameReads, 1) << row.what;
    }
}

// The switch is on for 1 or a missing key, and 2 is as much off as 0. Off ends the search before
// the user name is asked for, hence 0 reads; an empty or failed name leads to the default after
// one read.
TEST(ComposeHostIniPath, UserIniSwitchAndUserName)
{
    struct Row {
        const char* what;
        int userIni;  // -1000: key absent
        std::string user;
        bool userFails;
        std::string expected;
        int userReads;
    };
    const Row rows[] = {
        {"UserIni 0", 0, "taro", false, defaultIni, 0},
        {"UserIni 2", 2, "taro", false, defaultIni, 0},
        {"UserIni 1", 1, "taro", false, perUser, 1},
        {"empty user name", -1000, "", false, defaultIni, 1},
        {"user name call fails", -1000, "taro", true, defaultIni, 1},
    };
    for (const Row& row : rows) {
        FakeInstall f;
        // The per-user file exists in every row, so a default result can come only from the switch
        // or the user name.
        f.files.insert(perUser);
        if (row.userIni != -1000)
            f.userIni["D:\\Tools\\TeraPad\\usr.ini"] = row.userIni;
        f.user = row.user;
        f.userNameFails = row.userFails;
        EXPECT_EQ(f.compose(exe), row.expected) << row.what;
        EXPECT_EQ(f.userNameReads, row.userReads) << row.what;
    }
}

// The ini name is the file name less its last four bytes, whatever they are, plus .ini: notepad
// gives not.ini, and four bytes or fewer leave just .ini. The folder, where usr.ini is looked for
// too, ends at the last backslash that is a character of its own.
TEST(ComposeHostIniPath, DirectoryAndFileNameParts)
{
    struct Row { std::string exe; std::string expectedDefault; std::string switchFile; };
    const Row rows[] = {
        {"TeraPad.exe", "TeraPad.ini", "usr.ini"},
        {"C:\\a.x", "C:\\.ini", "C:\\usr.ini"},        // four bytes or fewer
        {"C:\\abcd", "C:\\.ini", "C:\\usr.ini"},
        {"C:\\abcde", "C:\\a.ini", "C:\\usr.ini"},
        {"C:\\Tera", "C:\\.ini", "C:\\usr.ini"},
        {"C:\\bin\\", "C:\\bin\\.ini", "C:\\bin\\usr.ini"},
        {"C:\\notepad", "C:\\not.ini", "C:\\usr.ini"},  // no dot looked for
        {"D:\\\x95\x5C\\TeraPad.exe", "D:\\\x95\x5C\\TeraPad.ini", "D:\\\x95\x5C\\usr.ini"},
        {"D:\\\x95\x5CTeraPad.exe", "D:\\\x95\x5CTeraPad.ini", "D:\\usr.ini"},
    };
    for (const Row& row : rows) {
        FakeInstall f;
        EXPECT_EQ(f.compose(row.exe), row.expectedDefault) << row.exe;
        EXPECT_FALSE(f.lastWasConstant) << row.exe << ": the default is a block";
        ASSERT_EQ(f.profileReads.size(), 1u);
        EXPECT_EQ(f.profileReads[0], row.switchFile) << row.exe;
    }
    // The per-user path keeps the double-byte folder whole.
    FakeInstall f;
    f.files.insert("D:\\\x95\x5C\\usr\\taro\\TeraPad.ini");
    EXPECT_EQ(f.compose("D:\\\x95\x5C\\TeraPad.exe"), "D:\\\x95\x5C\\usr\\taro\\TeraPad.ini");
}

// The per-user path is composed first, in allocation 0, and the default in allocation 1. A
// per-user block that is composed but not chosen is released, even if the default then cannot be
// allocated; with no block at all the constant is the result.
TEST(ComposeHostIniPath, NoMemory)
{
    struct Row {
        const char* what;
        std::set<int> failing;  // allocations (counted from 0) that fail
        bool perUserExists;
        std::string expected;
        int releases;
    };
    const Row rows[] = {
        {"no memory at all", {0, 1}, true, "TeraPad.ini", 0},
        {"per-user block fails: default", {0}, true, defaultIni, 0},
        {"per-user dropped, default fails", {1}, false, "TeraPad.ini", 1},
    };
    for (const Row& row : rows) {
        FakeInstall f;
        f.failing = row.failing;
        if (row.perUserExists)
            f.files.insert(perUser);
        EXPECT_EQ(f.compose(exe), row.expected) << row.what;
        EXPECT_EQ(f.lastWasConstant, row.expected == "TeraPad.ini") << row.what;
        EXPECT_EQ(f.releases, row.releases) << row.what;
    }
}

// A path that would be too long is not shortened. The per-user path gives way to the default, even
// when its file and the marker exist, and the default gives way to the constant.
TEST(ComposeHostIniPath, PathsThatWouldNotFit)
{
    // 259 bytes is the most a composed path may hold.
    const std::string dir243 = "C:\\" + std::string(239, 'd') + "\\";  // 243 bytes
    ASSERT_EQ(dir243.size(), 243u);
    struct Row {
        const char* what;
        std::string exe;
        std::string user;
        std::vector<std::string> files;
        std::string expected;
        // 0 where the default itself does not fit: the rule gives up before it reads the switch.
        int profileReads;
    };
    const std::string name12 = "TeraPad1.exe";  // ini name 12 bytes
    const Row rows[] = {
        // default 255 bytes fits; the per-user path dir+4+4+1+12 = 264 does not
        {"per-user too long", dir243 + name12, "taro", {dir243 + "usr\\taro\\TeraPad1.ini", dir243 + "usr.txt"},
         dir243 + "TeraPad1.ini", 1},
        // default exactly 259 bytes
        {"default at the limit", dir243 + "abcdefghijklmnop", "taro", {}, dir243 + "abcdefghijkl.ini", 1},
        // default 260 bytes: the constant, nothing cut
        {"default one over", dir243 + "abcdefghijklmnopq", "taro", {}, "TeraPad.ini", 0},
        // the switch file would not fit either
        {"exe path of 300 bytes", "C:\\" + std::string(285, 'x') + "\\TeraPad.exe", "taro", {}, "TeraPad.ini", 0},
        // a user name that makes the per-user path one byte too long
        {"user name too long", "C:\\T\\TeraPad.exe", std::string(259 - 5 - 4 - 1 - 11 + 1, 'u'), {}, "C:\\T\\TeraPad.ini", 1},
    };
    for (const Row& row : rows) {
        FakeInstall f;
        f.user = row.user;
        f.files.insert(row.files.begin(), row.files.end());
        const std::string got = f.compose(row.exe);
        EXPECT_EQ(got, row.expected) << row.what;
        EXPECT_LE(got.size(), 259u) << row.what;
        EXPECT_EQ(static_cast<int>(f.profileReads.size()), row.profileReads) << row.what;
    }
    // A per-user path of exactly 259 bytes is still used.
    FakeInstall f;
    f.user = std::string(259 - 5 - 4 - 1 - 11, 'u');
    const std::string fullUser = "C:\\T\\usr\\" + f.user + "\\TeraPad.ini";
    ASSERT_EQ(fullUser.size(), 259u);
    f.files.insert(fullUser);
    EXPECT_EQ(f.compose("C:\\T\\TeraPad.exe"), fullUser);
}

}  // namespace
