// quenwick-filter over trees and for review, the same tables for both
// builds: the files a walk takes and passes over, --include and --exclude,
// binary files, the exit status over a tree, -j against a run of one file
// at a time, --diff, --list, -q, -v, --stdin-filename, --keep-date and the
// character columns of --check.
#include <set>
#include <string>
#include <vector>

#include "tests/support/HexBytes.h"
#include "tests/filter/FilterFixture.h"
#include "tests/support/ReferenceConversion.h"

namespace {

const std::string kHyo = "\x95\x5C";  // 表
const std::string kChanges = "s = \"" + kHyo + "\";\n";
const std::string kConverted = "s = \"" + kHyo + "\\\";\n";
// The start of an executable.
const std::string kBinary = std::string("\x7F" "ELF\x01\x01\x01\0\0\0\0", 11) + kChanges;

// A folder src with files a walk takes, files it leaves out, version
// control folders and a binary file.
class FilterTree : public FilterTest {
protected:
    FilterTree() : src(path("src"))
    {
        makeFolder(src);
        makeFolder(in("sub"));
        makeFolder(in(".git"));
        makeFolder(in(".svn"));
        writeBytes(in("b.c"), kChanges);
        writeBytes(in("a.pl"), "print '" + kHyo + "';\n");
        writeBytes(in("ok.c"), "nothing to do\n");
        writeBytes(in(joinPath("sub", "c.h")), "#define X \"" + kHyo + "\"\n");
        writeBytes(in("z.INI"), "name='" + kHyo + "'\n");
        writeBytes(in("notes.md"), kChanges);
        writeBytes(in("makefile"), kChanges);
        writeBytes(in(joinPath(".git", "x.c")), kChanges);
        writeBytes(in(joinPath(".svn", "y.c")), kChanges);
        writeBytes(in("bin.c"), kBinary);
    }

    std::string in(const std::string& name) const { return joinPath(src, name); }

    // The check lines of the files, each with its finding at 1:COLUMN.
    std::string lines(const std::vector<std::pair<std::string, int>>& files) const
    {
        std::string text;
        for (const auto& f : files)
            text += in(f.first) + ":1:" + std::to_string(f.second) + "\n";
        return text;
    }

    const std::string src;
};

TEST_F(FilterTree, WalkTakesKnownFilesInNameOrder)
{
    const std::string taken = lines({{"a.pl", 8}, {"b.c", 6}, {joinPath("sub", "c.h"), 12}, {"z.INI", 7}});
    Outcome out = filter({"--check", "-r", src});
    EXPECT_EQ(out.exitCode, 1) << out.err;
    EXPECT_EQ(out.out, taken);
    EXPECT_EQ(out.err, "");  // the binary file is passed over without a word

    // -v names the binary file passed over, and the rule each file taken is read by.
    out = filter({"--recursive", "--check", "-v", "--syntax=quotes", src});
    EXPECT_EQ(out.out, taken);
    std::string said;
    for (const std::string& name : {std::string("a.pl"), std::string("b.c"), std::string("bin.c"),
                                     std::string("ok.c"), joinPath("sub", "c.h"), std::string("z.INI")})
        said += "quenwick-filter: " + in(name) +
                (name == "bin.c" ? ": binary (a NUL byte in its first 64 KiB), passed over\n" : ": the quote rule\n");
    EXPECT_EQ(out.err, said);

    // Without -r a folder stays an error; a file named beside it is taken
    // whatever its name.
    out = filter({"--check", src, in("notes.md")});
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.err.find(src), std::string::npos) << out.err;
    EXPECT_EQ(out.out, in("notes.md") + ":1:6\n");

    // -i rewrites what the walk takes and nothing else.
    out = filter({"-r", "-i", src});
    EXPECT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(readBytes(in("b.c")), kConverted);
    EXPECT_EQ(readBytes(in("notes.md")), kChanges);
    EXPECT_EQ(readBytes(in("makefile")), kChanges);
    EXPECT_EQ(readBytes(in(joinPath(".git", "x.c"))), kChanges);
    EXPECT_EQ(readBytes(in("bin.c")), kBinary);
    EXPECT_EQ(filter({"--check", "-r", src}).exitCode, 0);
}

TEST_F(FilterTree, NamedBinaryFileIsRefusedUnlessForced)
{
    const std::string binary = in("bin.c");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--check", binary}, {binary}, {"-i", binary}, {"--diff", binary}}) {
        SCOPED_TRACE(args[0]);
        const Outcome out = filter(args);
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_EQ(out.out, "");
        EXPECT_EQ(out.err, "quenwick-filter: " + binary +
                               ": refused, the file is binary: a NUL byte in its first 64 KiB "
                               "(--force converts it anyway)\n");
    }
    EXPECT_EQ(readBytes(binary), kBinary);
    const Outcome forced = filter({"--check", "--force", binary});
    EXPECT_EQ(forced.exitCode, 1);
    EXPECT_EQ(forced.out, binary + ":1:17\n");
    // Standard input converts whatever it holds.
    const Outcome piped = filter({}, std::string("\0'", 2) + kHyo + "'");
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(showHex(piped.out), showHex(std::string("\0'", 2) + kHyo + "\\'"));
}

// Which files -l -r names under each pattern: the paths below src, with /
// between folders.
TEST_F(FilterTree, IncludeAndExcludeChangeWhatAWalkTakes)
{
    struct Row {
        std::vector<std::string> patterns;
        std::vector<std::string> listed;
    };
    const std::string subC = joinPath("sub", "c.h");
    const Row rows[] = {
        {{}, {"a.pl", "b.c", subC, "z.INI"}},
        {{"--include", "*.md"}, {"notes.md"}},
        {{"--include=makefile", "--include=*.c"}, {"b.c", "makefile"}},
        {{"--exclude", "sub"}, {"a.pl", "b.c", "z.INI"}},
        {{"--exclude=sub/"}, {"a.pl", "b.c", "z.INI"}},
        {{"--exclude", "*.pl", "--exclude", "*.INI"}, {"b.c", subC}},
        {{"--include", "sub/**"}, {subC}},
        {{"--include", "sub"}, {subC}},
        {{"--include", "**/c.h"}, {subC}},
        {{"--include", "s?b/*"}, {subC}},
        {{"--include", "/b.c"}, {"b.c"}},
        {{"--include", "sub/c.h/"}, {}},            // a folder only
        {{"--include", "*", "--exclude", "*.c"}, {"a.pl", "makefile", "notes.md", subC, "z.INI"}},
        {{"--include", "sub\\c.h"}, {subC}},        // a backslash separates too
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.patterns));
        std::vector<std::string> args = {"-l", "-r", src};
        args.insert(args.end(), row.patterns.begin(), row.patterns.end());
        const Outcome out = filter(args);
        std::string expected;
        for (const std::string& name : row.listed)
            expected += in(name) + "\n";
        EXPECT_EQ(out.out, expected);
        EXPECT_EQ(out.exitCode, row.listed.empty() ? 0 : 1) << out.err;
    }
}

// The worst file decides: a refused file over a changing one over none.
TEST_F(FilterTree, ExitStatusOverATreeIsItsWorstFile)
{
    writeBytes(in("utf8.c"), "s = \"\xE3\x81\x82\";\n");
    const Outcome out = filter({"--check", "-r", src});
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_EQ(out.out, lines({{"a.pl", 8}, {"b.c", 6}, {joinPath("sub", "c.h"), 12}, {"z.INI", 7}}));
    EXPECT_NE(out.err.find(in("utf8.c") + ": refused"), std::string::npos) << out.err;
}

// Many files at once print what one at a time prints, in the same order,
// with the same exit status: findings, a diff, refusals and rewrites.
TEST_F(FilterTest, JobsPrintWhatASerialRunPrints)
{
    const std::string tree = path("tree");
    makeFolder(tree);
    for (int folder = 0; folder < 4; ++folder) {
        const std::string sub = joinPath(tree, "d" + std::to_string(folder));
        makeFolder(sub);
        for (int k = 0; k < 12; ++k) {
            std::string text;
            for (int line = 0; line < k; ++line)
                text += line % 3 == folder % 3 ? kChanges : "plain line\n";
            if (k == 5)
                text = "utf8 \xE3\x81\x82\n";  // refused
            writeBytes(joinPath(sub, "f" + std::to_string(10 + k) + ".c"), text);
        }
    }
    for (const char* report : {"--check", "--classify", "--diff", "-l"}) {
        SCOPED_TRACE(report);
        const Outcome serial = filter({report, "-r", "-j", "1", tree});
        const Outcome parallel = filter({report, "-r", "-j8", tree});
        EXPECT_EQ(serial.exitCode, 2);
        EXPECT_EQ(parallel.exitCode, serial.exitCode);
        EXPECT_EQ(parallel.out, serial.out);
        EXPECT_EQ(parallel.err, serial.err);
        EXPECT_EQ(std::count(serial.err.begin(), serial.err.end(), '\n'), 4);
    }
    const Outcome rewritten = filter({"-i", "-v", "-r", "-j", "8", tree});
    EXPECT_EQ(rewritten.exitCode, 2);
    std::string expected;  // each file in order: its refusal, or how it is read and what -i did
    for (int folder = 0; folder < 4; ++folder)
        for (int k = 0; k < 12; ++k) {
            const std::string name =
                joinPath(joinPath(tree, "d" + std::to_string(folder)), "f" + std::to_string(10 + k) + ".c");
            const std::string said = "quenwick-filter: " + name + ": ";
            if (k == 5) {
                expected += said + "refused, the text is valid UTF-8 with characters beyond ASCII, not "
                                   "Shift-JIS (--force converts it anyway)\n";
                continue;
            }
            // Line i changes when i % 3 == folder % 3: its 表 in a C string
            // has no backslash, so the file was never converted.
            const bool changes = k > folder % 3;
            expected += said + (changes ? "C and C++, never converted: the character at line " +
                                              std::to_string(folder % 3 + 1) +
                                              ", column 6, in a C string, has no backslash after it\n"
                                        : std::string("C and C++, read as converted before: no character where "
                                                      "it escapes lacks a backslash after it\n"));
            expected += said + (changes ? "rewritten\n" : "unchanged, left alone\n");
        }
    EXPECT_EQ(rewritten.err, expected);
    EXPECT_EQ(filter({"--check", "-r", tree}).out, "");
}

// --diff against unified diffs written out by hand: hunks of three lines
// of context, merged when they are six or fewer lines apart, a last line
// without a newline, and CRs kept inside the lines.
TEST_F(FilterTest, DiffShowsWhatWouldChange)
{
    struct Row {
        const char* what;
        std::string text;
        std::string hunks;  // after the two header lines
    };
    std::string ten;
    for (int k = 1; k <= 10; ++k)
        ten += "line " + std::to_string(k) + "\n";
    const std::string c = kChanges, v = kConverted;
    const Row rows[] = {
        {"nothing changes", "plain\n", ""},
        {"one line", c, "@@ -1 +1 @@\n-" + c + "+" + v},
        {"context on both sides",
         "1\n2\n3\n4\n" + c + "6\n7\n8\n9\n",
         "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-" + c + "+" + v + " 6\n 7\n 8\n"},
        {"a run of changed lines", c + c + "x\n",
         "@@ -1,3 +1,3 @@\n-" + c + "-" + c + "+" + v + "+" + v + " x\n"},
        {"six lines apart: one hunk", c + "1\n2\n3\n4\n5\n6\n" + c,
         "@@ -1,8 +1,8 @@\n-" + c + "+" + v + " 1\n 2\n 3\n 4\n 5\n 6\n-" + c + "+" + v},
        {"seven lines apart: two hunks", c + "1\n2\n3\n4\n5\n6\n7\n" + c,
         "@@ -1,4 +1,4 @@\n-" + c + "+" + v + " 1\n 2\n 3\n@@ -6,4 +6,4 @@\n 5\n 6\n 7\n-" + c + "+" + v},
        {"no newline at the end", "x\n'" + kHyo + "'",
         "@@ -1,2 +1,2 @@\n x\n-'" + kHyo + "'\n\\ No newline at end of file\n+'" + kHyo +
             "\\'\n\\ No newline at end of file\n"},
        {"unchanged last line without a newline", c + "end",
         "@@ -1,2 +1,2 @@\n-" + c + "+" + v + " end\n\\ No newline at end of file\n"},
        {"CR LF lines keep their CR", "a\r\n'" + kHyo + "'\r\nb\r\n",
         "@@ -1,3 +1,3 @@\n a\r\n-'" + kHyo + "'\r\n+'" + kHyo + "\\'\r\n b\r\n"},
        {"ten lines, the middle one", ten.substr(0, ten.find("line 5")) + c + ten.substr(ten.find("line 6")),
         "@@ -2,7 +2,7 @@\n line 2\n line 3\n line 4\n-" + c + "+" + v + " line 6\n line 7\n line 8\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FilterRun run;
        run.args = {"--diff", "x.c"};
        run.folder = dir;
        file("x.c", row.text);
        const Outcome out = runFilter(run);
        EXPECT_EQ(out.exitCode, row.hunks.empty() ? 0 : 1) << out.err;
        const std::string expected = row.hunks.empty() ? "" : "--- a/x.c\n+++ b/x.c\n" + row.hunks;
        EXPECT_EQ(out.out, expected);
        EXPECT_EQ(readBytes(path("x.c")), row.text);  // a diff converts nothing
    }
    // With -O, and with --undo, the diff is that of the pass they ask.
    file("x.c", "t = " + kHyo + ";\n");
    Outcome out = filter({"--diff", "-O", path("x.c")});
    EXPECT_EQ(out.out, "--- a/" + path("x.c") + "\n+++ b/" + path("x.c") + "\n@@ -1 +1 @@\n-t = " + kHyo +
                           ";\n+t = " + kHyo + "\\;\n");
    out = filter({"--diff", "--undo", "--stdin-filename", "y.c"}, v);
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_EQ(out.out, "--- a/y.c\n+++ b/y.c\n@@ -1 +1 @@\n-" + v + "+" + c);
}

TEST_F(FilterTest, ListQuietAndStdinFilename)
{
    const std::string dirty = file("dirty.c", kChanges);
    const std::string clean = file("clean.c", kConverted);
    struct Row {
        std::vector<std::string> args;
        std::string input;
        std::string out;
        int exitCode;
    };
    const Row rows[] = {
        {{"-l", clean, dirty}, "", dirty + "\n", 1},
        {{"--list", clean}, "", "", 0},
        {{"-l"}, kChanges, "-\n", 1},
        {{"-l", "--stdin-filename", "piped.c"}, kChanges, "piped.c\n", 1},
        {{"--check", "--stdin-filename=piped.c"}, kChanges, "piped.c:1:6\n", 1},
        {{"-q", "--check", clean, dirty}, "", "", 1},
        {{"-q", "--classify", clean}, "", "", 0},
        {{"--quiet", "--diff", dirty}, "", "", 1},
        {{"-ql", dirty}, "", "", 1},
        // A name tells the language: Perl reads a coding line as a comment,
        // while one of no known language is refused for it.
        {{"--stdin-filename", "tool.pl"}, "# coding: cp932\n" + kChanges, "# coding: cp932\n" + kConverted, 0},
        {{"--stdin-filename", "notes.txt"}, "# coding: cp932\n" + kChanges, "", 2},
        {{"--stdin-filename", "tool.pl", "-q", "--check"}, "# coding: cp932\n" + kChanges, "", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.args));
        const Outcome out = filter(row.args, row.input);
        EXPECT_EQ(out.out, row.out);
        EXPECT_EQ(out.exitCode, row.exitCode) << out.err;
    }
    // A refusal of standard input names it by the name it was given.
    const Outcome refused = filter({"--stdin-filename", "notes.txt"}, "# coding: cp932\n");
    EXPECT_EQ(refused.err.rfind("quenwick-filter: notes.txt: refused", 0), 0u) << refused.err;
    // -q leaves the errors.
    const Outcome missing = filter({"-q", "--check", path("missing.c")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("missing.c"), std::string::npos);
}

TEST_F(FilterTest, VerboseInPlaceNamesEachFile)
{
    const std::string dirty = file("dirty.c", kChanges);
    const std::string clean = file("clean.c", "plain\n");
    const std::string refused = file("refused.c", "s = \"\xE3\x81\x82\";\n");
    const Outcome out = filter({"-i", "-v", "--syntax", "quotes", dirty, clean, refused});
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_EQ(out.err, "quenwick-filter: " + dirty + ": the quote rule\nquenwick-filter: " + dirty +
                           ": rewritten\nquenwick-filter: " + clean + ": the quote rule\nquenwick-filter: " + clean +
                           ": unchanged, left alone\nquenwick-filter: " + refused +
                           ": refused, the text is valid UTF-8 with characters beyond ASCII, not Shift-JIS (--force "
                           "converts it anyway)\n")
        << out.err;
    // Without -v, -i says nothing of what went well.
    file("dirty.c", kChanges);
    EXPECT_EQ(filter({"-i", dirty, clean}).err, "");
}

TEST_F(FilterTest, KeepDateKeepsTheModificationTime)
{
    const long long past = 978307200;  // 2001-01-01
    const std::string kept = file("kept.c", kChanges);
    const std::string renewed = file("renewed.c", kChanges);
    setModificationTime(kept, past);
    setModificationTime(renewed, past);
    Outcome out = filter({"-i", "--keep-date", kept});
    EXPECT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(readBytes(kept), kConverted);
    EXPECT_EQ(modificationTime(kept), past);
    out = filter({"-i", renewed});
    EXPECT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(readBytes(renewed), kConverted);
    EXPECT_GT(modificationTime(renewed), past);
}

// The same findings with byte and character columns: a double-byte
// character counts one character, and so does every other byte, half-width
// katakana, a tab and a lead byte without its trail among them. The columns
// are counted alike under every syntax; the quote rule's lines are the
// plainest.
TEST_F(FilterTest, CharacterColumns)
{
    struct Row {
        const char* what;
        std::string text;
        bool everywhere;
        std::string bytes, characters;  // the --check lines after FILE:
    };
    const Row rows[] = {
        {"ASCII before it", "x = \"" + kHyo + "\"", false, "1:6\n", "1:6\n"},
        {"double-byte characters before it", kHyo + "\x8E\xA6 = \"" + kHyo + "\"", false, "1:9\n", "1:7\n"},
        {"katakana and a tab before it", "\xB1\xB2" + kHyo + "\x8E\xA6\t'" + kHyo + "'", false, "1:9\n",
         "1:7\n"},
        {"a lead byte without its trail", "\x81 '" + kHyo + "'", false, "1:4\n", "1:4\n"},
        {"a new line starts the count", kHyo + "\r\n'" + kHyo + "'", false, "2:2\n", "2:2\n"},
        {"everywhere", kHyo + "\x8E\xA6" + kHyo, true, "1:1\n1:5\n", "1:1\n1:3\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string checked = file("columns.c", row.text);
        std::vector<std::string> args = {"--check", "--syntax=quotes", checked};
        if (row.everywhere)
            args.push_back("-O");
        auto prefixed = [&](const std::string& lines) {
            std::string out;
            for (size_t from = 0, end; (end = lines.find('\n', from)) != std::string::npos; from = end + 1)
                out += checked + ":" + lines.substr(from, end + 1 - from);
            return out;
        };
        EXPECT_EQ(filter(args).out, prefixed(row.bytes));
        args.push_back("--columns=characters");
        EXPECT_EQ(filter(args).out, prefixed(row.characters));
        args.back() = "--classify";
        args.push_back("--columns");
        args.push_back("characters");
        const std::string first = prefixed(row.characters);
        EXPECT_EQ(filter(args).out.rfind(first.substr(0, first.find('\n')) + ": ", 0), 0u);
    }
}

}  // namespace
