// quenwick-filter run as a program, the same tables for the POSIX build and
// for quenwick-filter.exe under Wine: its output against the worked examples
// and a reference, files larger than its read buffer, --check positions and
// exit codes, in-place rewriting and its errors (a file that another
// program changes meanwhile, hard and symbolic links, read-only files);
// --undo against the conversion it undoes, and the classes of --classify.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/filter/FilterFixture.h"
#include "tests/filter/RefusalCases.h"
#include "tests/support/HexBytes.h"
#include "tests/support/ReferenceConversion.h"
#include "tests/support/TextKinds.h"
#include "tests/support/WorkedExamples.h"

namespace {

struct CheckRow {
    const char* what;
    std::string input;
    bool everywhere;
    std::string positions;  // FILE stands for the file's name
    int exitCode;
};

class FilterReport : public FilterTest {
protected:
    // Runs one report option (--check or --classify) over a file holding the
    // row's input: the listing, the exit code, and the file left untouched.
    void expectReport(const char* option, const CheckRow& row)
    {
        SCOPED_TRACE(row.what);
        const std::string reported = file("reported", row.input);
        std::vector<std::string> args = {option, reported};
        if (row.everywhere)
            args.push_back("-O");
        const Outcome out = filter(args);
        std::string expected = row.positions;
        for (size_t at; (at = expected.find("FILE")) != std::string::npos;)
            expected.replace(at, 4, reported);
        EXPECT_EQ(out.out, expected);
        EXPECT_EQ(out.exitCode, row.exitCode);
        EXPECT_EQ(readBytes(reported), row.input);  // a report writes nothing
    }
};

TEST_F(FilterTest, WorkedExamplesThroughStandardInputAndFiles)
{
    for (const examples::Example& e : examples::table) {
        SCOPED_TRACE(e.what);
        std::vector<std::string> mode;
        if (e.everywhere)
            mode.push_back("-O");
        const std::string input = hexBytes(e.input);
        const Outcome piped = filter(mode, input);
        EXPECT_EQ(piped.exitCode, 0);
        EXPECT_EQ(showHex(piped.out), showHex(hexBytes(e.output)));
        // A named file with a NUL byte is binary and takes --force.
        if (input.find('\0') != std::string::npos)
            mode.push_back("--force");
        mode.push_back(file("example", input));
        const Outcome named = filter(mode);
        EXPECT_EQ(named.exitCode, 0);
        EXPECT_EQ(showHex(named.out), showHex(hexBytes(e.output)));
    }
}

TEST_F(FilterTest, EachFileStartsOutsideQuotes)
{
    // The first file leaves a double-quoted range open; the second starts
    // outside quotes all the same.
    const std::string a = file("a", "x = \"open");
    const std::string b = file("b", "\x95\x5C\n");
    const Outcome out = filter({a, b, "-"}, "\"\x95\x5C\"");
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(showHex(out.out), showHex("x = \"open\x95\x5C\n\"\x95\x5C\x5C\""));
    const Outcome whole = filter({"--outside-quotes", a, b});
    EXPECT_EQ(showHex(whole.out), showHex("x = \"open\x95\x5C\x5C\n"));
}

// A character split across the read buffer, and an input backslash after
// a character that ends exactly at the buffer's end.
TEST_F(FilterTest, CharactersAcrossTheReadBuffer)
{
    for (size_t lead : {kBuffer - 1, kBuffer - 2, 2 * kBuffer - 1}) {
        std::string text = "\"" + std::string(lead - 1, 'a');
        text += "\x95\x5C";
        text += "\\n\x83\x5C\" tail \x94\x5C";
        const std::string path = file("big", text);
        for (bool everywhere : {false, true}) {
            const Outcome out = filter({everywhere ? "-O" : "--", path});
            EXPECT_EQ(out.exitCode, 0);
            EXPECT_TRUE(out.out == reference::convert(text, everywhere).text) << lead;
        }
    }
}

TEST_F(FilterTest, LargeRandomFilesAndPipesEqualTheReference)
{
    std::mt19937 rng(4242);
    const unsigned char interesting[] = {0x22, 0x27, 0x5C, 0x95, 0x83, 0x0A, 0x00, 0xFC, 0x7F, 0x40};
    std::uniform_int_distribution<int> pick(0, 14), any(0, 255);
    std::string text(3 * kBuffer + 777, '\0');
    for (char& c : text) {
        const int k = pick(rng);
        c = static_cast<char>(k < 10 ? interesting[k] : any(rng));
    }
    const std::string random = file("random", text);
    for (bool everywhere : {false, true}) {
        const std::string expected = reference::convert(text, everywhere).text;
        // NUL bytes make it binary: a named file of it takes --force.
        const Outcome named = filter({"--force", everywhere ? "-O" : "--", random});
        EXPECT_EQ(named.exitCode, 0);
        EXPECT_TRUE(named.out == expected);
        // Through a pipe the reads come in whatever pieces the pipe gives.
        FilterRun run;
        if (everywhere)
            run.args.push_back("-O");
        run.input = text;
        run.inputThroughPipe = true;
        const Outcome piped = runFilter(run);
        EXPECT_EQ(piped.exitCode, 0);
        EXPECT_TRUE(piped.out == expected);
    }
}


TEST_F(FilterReport, CheckReportsEveryChangeAndItsExitCode)
{
    const std::string longLine = "\"" + std::string(kBuffer - 2, 'a');
    const CheckRow rows[] = {
        {"nothing to do", "plain text\n", false, "", 0},
        {"empty file", "", true, "", 0},
        {"already converted", "\"\x95\x5C\x5C\"\n", false, "", 0},
        {"outside quotes only with -O", "x \x95\x5C\n", false, "", 0},
        {"outside quotes with -O", "x \x95\x5C\n", true, "FILE:1:3\n", 1},
        {"lines count LF, columns count bytes",
         "a = 1;\r\ns = \"\x8E\xA6\x95\x5C\";\n\n  t = '\x83\x5C\x83\x5C';\n", false,
         "FILE:2:8\nFILE:4:8\nFILE:4:10\n", 1},
        {"at the very end", "'\x95\x5C", false, "FILE:1:2\n", 1},
        {"character across the read buffer", longLine + "\x95\x5C\"", false,
         "FILE:1:" + std::to_string(kBuffer) + "\n", 1},
        {"own backslash right after the read buffer", longLine + "a\x95\x5C\\\"", false, "", 0},
        {"added backslash right before the read buffer ends", longLine + "\x95\x5Cz\"", false,
         "FILE:1:" + std::to_string(kBuffer) + "\n", 1},
    };
    for (const CheckRow& row : rows)
        expectReport("--check", row);
}

TEST_F(FilterTest, CheckOverSeveralFiles)
{
    const std::string clean = file("clean", "\"ok\"\n");
    const std::string dirty = file("dirty", "\n\"\x95\x5C\"");
    Outcome out = filter({"--check", clean, dirty});
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_EQ(out.out, dirty + ":2:2\n");
    out = filter({"--check", "-"}, "'\x95\x5C'");
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_EQ(out.out, "-:1:2\n");
    out = filter({"--check", clean, path("missing")});
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.err.find("missing"), std::string::npos);
}

TEST_F(FilterTest, InPlaceRewritesWhatChanges)
{
    const std::string code = file("code.c", "s = \"\x95\x5C\";\nt = \x95\x5C;\n");
    const std::string untouched = file("plain.c", "nothing here\n");
    const std::string before = fileIdentity(untouched);

    const Outcome out = filter({"-i", code, untouched});
    EXPECT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(showHex(readBytes(code)), showHex("s = \"\x95\x5C\x5C\";\nt = \x95\x5C;\n"));
    // A file that would not change is left as it is, not rewritten.
    EXPECT_EQ(fileIdentity(untouched), before);
    EXPECT_EQ(readBytes(untouched), "nothing here\n");
    EXPECT_EQ(strays({"code.c", "plain.c"}), std::vector<std::string>{});
}

// -i decides from a first pass whether a file changes; a single change
// anywhere, also in the last bytes or across the read buffer, is found.
TEST_F(FilterTest, InPlaceFindsASingleChangeAnywhere)
{
    const std::string one = "\x95\x5C";
    const std::string filler(3 * kBuffer, 'a');
    const std::string rows[] = {
        "'" + one + filler + "'",
        "'" + filler + one,                                   // the very end, quote left open
        "'" + std::string(kBuffer - 2, 'a') + one + filler,   // lead byte last in the buffer
        "'" + std::string(kBuffer - 1, 'a') + one + filler,   // trail byte first in the next
        "'" + filler + one + "\n" + filler,
    };
    for (const std::string& text : rows) {
        SCOPED_TRACE(text.size());
        const std::string single = file("single.txt", text);
        const Outcome out = filter({"-i", single});
        EXPECT_EQ(out.exitCode, 0) << out.err;
        const std::string expected = reference::convert(text, false).text;
        ASSERT_NE(expected, text);
        EXPECT_TRUE(readBytes(single) == expected);
    }
}

TEST_F(FilterTest, InPlaceRefusals)
{
    const std::string plain = file("plain", "\"\x95\x5C\"");
    makeFolder(path("folder"));
    const std::string below = joinPath(plain, "x");
    struct Row { std::vector<std::string> args; const char* mentions; };
    const Row rows[] = {
        {{"-i"}, "standard input"},
        {{"-i", "-"}, "standard input"},
        {{"-i", path("folder")}, "folder"},
        {{"-i", below}, below.c_str()},
        {{"-i", path("missing")}, "missing"},
        {{"-i", "--check", plain}, "--check"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.back());
        const Outcome out = filter(row.args, "\"\x95\x5C\"");
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_NE(out.err.find(row.mentions), std::string::npos) << out.err;
        EXPECT_EQ(out.out, "");
    }
    EXPECT_EQ(readBytes(plain), "\"\x95\x5C\"");
    EXPECT_EQ(strays({"plain", "folder"}), std::vector<std::string>{});
}

// Another program changes the file while -i converts it, at the last point
// before the converted copy would take its place where it still can: the
// filter sees it, leaves the file as that program made it, leaves nothing
// else behind and exits with 2.
TEST_F(FilterTest, InPlaceLeavesAFileChangedMeanwhile)
{
    struct Row {
        const char* what;
        std::function<void(const std::string&)> change;
        std::string after;  // the file once the filter is done
        int exitCode;
    };
    const Row rows[] = {
        {"nothing changes", [](const std::string&) {}, kConverted, 0},
        {"a line is added", [](const std::string& p) { appendBytes(p, "added\n"); },
         std::string(kConvertible) + "added\n", 2},
        {"rewritten at the same size", [](const std::string& p) { writeBytes(p, "s = \"\x83\x5C\";\n"); },
         "s = \"\x83\x5C\";\n", 2},
        {"another file saved in its place", [](const std::string& p) { replaceFile(p, "saved\n"); },
         "saved\n", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string changing = file("changing.c", kConvertible);
        // So that a write during the run shows in the time, however soon.
        setOldModificationTime(changing);
        FilterRun run;
        run.args = {"-i", changing};
        const HeldOutcome out = runFilterHeld(run, changing, [&] { row.change(changing); });
        EXPECT_TRUE(out.held);
        EXPECT_EQ(out.exitCode, row.exitCode) << out.err;
        if (row.exitCode != 0) {
            EXPECT_NE(out.err.find(changing + ": changed by another program"), std::string::npos) << out.err;
            EXPECT_EQ(std::count(out.err.begin(), out.err.end(), '\n'), 1) << out.err;
        }
        EXPECT_EQ(showHex(readBytes(changing)), showHex(row.after));
        EXPECT_EQ(strays({"changing.c"}), std::vector<std::string>{});
    }
}

// A file with more than one name: the name given gets the new text, the
// others keep the old one, and a note says so. Nothing to change, nothing
// to say.
TEST_F(FilterTest, InPlaceTellsOfOtherHardLinks)
{
    struct Row {
        const char* text;
        unsigned otherNames;
        const char* note;  // after "NAME: rewritten under this name alone; "
    };
    const Row rows[] = {
        {kConvertible, 1, "its other hard link keeps the old text"},
        {kConvertible, 2, "its 2 other hard links keep the old text"},
        {kConverted, 1, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.otherNames) + (row.note ? " converted" : " unchanged"));
        const std::string named = file("named.c", row.text);
        std::vector<std::string> names = {"named.c"};
        for (unsigned k = 0; k < row.otherNames; ++k) {
            names.push_back("other" + std::to_string(k) + ".c");
            ASSERT_TRUE(makeHardLink(path(names.back()), named));
        }
        const Outcome out = filter({"-i", named});
        EXPECT_EQ(out.exitCode, 0) << out.err;
        if (row.note) {
            EXPECT_EQ(out.err, "quenwick-filter: " + named + ": rewritten under this name alone; " +
                                   row.note + "\n");
            EXPECT_EQ(showHex(readBytes(named)), showHex(kConverted));
        } else {
            EXPECT_EQ(out.err, "");
        }
        for (size_t k = 1; k < names.size(); ++k)
            EXPECT_EQ(showHex(readBytes(path(names[k]))), showHex(row.text)) << names[k];
        EXPECT_EQ(strays(names), std::vector<std::string>{});
        for (const std::string& name : names)
            removeFile(path(name));
    }
}

// -i through a symbolic link rewrites the file it points to, beside that
// file, and the link stays a link to it; a link that leads nowhere is an
// error.
TEST_F(FilterTest, InPlaceFollowsSymbolicLinks)
{
    struct Row {
        const char* what;
        const char* folder;  // the link's, in the test's folder; "" for that one
        const char* name;
        const char* pointer;  // what the link holds, from its own folder
        const char* targetFolder;
    };
    const Row rows[] = {
        {"beside its file", "", "link.c", "target.c", ""},
        {"into another folder", "a", "link.c", "../b/target.c", "b"},
        {"to another link", "", "second.c", "link.c", ""},
    };
    auto in = [this](const std::string& folder) { return folder.empty() ? dir : path(folder); };
    makeFolder(path("a"));
    makeFolder(path("b"));
    for (const Row& row : rows) {
        writeBytes(joinPath(in(row.targetFolder), "target.c"), kConvertible);
        ASSERT_TRUE(makeSymbolicLink(joinPath(in(row.folder), row.name), row.pointer)) << row.what;
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string link = joinPath(in(row.folder), row.name);
        const std::string target = joinPath(in(row.targetFolder), "target.c");
        writeBytes(target, kConvertible);
        const Outcome out = filter({"-i", link});
        EXPECT_EQ(out.exitCode, 0) << out.err;
        EXPECT_EQ(out.err, "");
        EXPECT_EQ(showHex(readBytes(target)), showHex(kConverted));
        EXPECT_EQ(fileIdentity(link), fileIdentity(target));  // still the link
        EXPECT_EQ(strays({"a", "b", "link.c", "second.c", "target.c"}), std::vector<std::string>{});
        EXPECT_EQ(namesIn(path("a")), std::vector<std::string>{"link.c"});
        EXPECT_EQ(namesIn(path("b")), std::vector<std::string>{"target.c"});
    }

    const std::string gone = path("gone.c");
    writeBytes(path("missing.c"), kConvertible);
    ASSERT_TRUE(makeSymbolicLink(gone, "missing.c"));
    removeFile(path("missing.c"));
    const Outcome out = filter({"-i", gone});
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.err.find(gone + ": No such file"), std::string::npos) << out.err;
    EXPECT_EQ(strays({"a", "b", "link.c", "second.c", "target.c", "gone.c"}), std::vector<std::string>{});
}

// Reading a file is no writing, but -i refuses a file marked read-only on
// either system, as a program of that system that saves files does, and
// names the command that takes the mark away.
TEST_F(FilterTest, InPlaceRefusesAReadOnlyFile)
{
    const std::string locked = file("locked.c", kConvertible);
    markReadOnly(locked);
    const std::string before = fileIdentity(locked);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-i", locked}, {"-i", "--unconverted", locked}}) {
        SCOPED_TRACE(args[1]);
        const Outcome out = filter(args);
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_NE(out.err.find(locked + ": the file is read-only"), std::string::npos) << out.err;
        EXPECT_NE(out.err.find(kClearReadOnly), std::string::npos) << out.err;
        EXPECT_EQ(readBytes(locked), kConvertible);
        EXPECT_EQ(fileIdentity(locked), before);
    }
    const Outcome read = filter({locked});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(showHex(read.out), showHex(kConverted));
    EXPECT_EQ(strays({"locked.c"}), std::vector<std::string>{});
}

TEST_F(FilterTest, ErrorsNameTheFileAndExitWithTwo)
{
    const std::string good = file("good", "'\x95\x5C'");
    const std::string missing = path("no-such-file");
    Outcome out = filter({missing, good});
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.err.find(missing), std::string::npos) << out.err;
    EXPECT_EQ(showHex(out.out), showHex("'\x95\x5C\x5C'"));  // the other files still convert

    out = filter({dir});
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.err.find(dir), std::string::npos) << out.err;

    for (const char* bad : {"-x", "--bogus", "-Oz"}) {
        out = filter({bad, good});
        EXPECT_EQ(out.exitCode, 2) << bad;
        EXPECT_NE(out.err.find("unknown option"), std::string::npos) << out.err;
        EXPECT_EQ(out.out, "");
    }
}

TEST_F(FilterTest, HelpAndVersion)
{
    Outcome out = filter({"--version"});
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.out, "quenwick-filter 0.04\n");
    for (const char* help : {"--help", "-h"}) {
        out = filter({help});
        EXPECT_EQ(out.exitCode, 0);
        EXPECT_EQ(out.out.rfind("Usage: quenwick-filter", 0), 0u);
        EXPECT_NE(out.out.find("--outside-quotes"), std::string::npos);
    }
    // Options may follow files, and -- ends them.
    file("-O", "\x95\x5C");
    FilterRun run;
    run.args = {"--", "-O"};
    run.folder = dir;
    out = runFilter(run);
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(showHex(out.out), showHex("\x95\x5C"));  // a file, not the option
}

TEST_F(FilterTest, UndoGivesBackWhatTheConversionChanged)
{
    std::mt19937 rng(99);
    int checked = 0;
    for (int round = 0; round < 24; ++round) {
        const auto kind = static_cast<textkinds::Kind>(round % 4);
        // Larger than the read buffer, so characters cross reads.
        std::string text = textkinds::text(rng, kind, round < 8 ? 3 * kBuffer : 700);
        if (reference::backslashAfterTrail5C(text))
            continue;
        ++checked;
        const bool everywhere = round % 2 == 1;
        const std::string converted = reference::convert(text, everywhere).text;
        std::vector<std::string> args = {"--undo"};
        if (everywhere)
            args.push_back("-O");
        const Outcome piped = filter(args, converted);
        ASSERT_EQ(piped.exitCode, 0) << piped.err;
        ASSERT_TRUE(piped.out == text) << "kind " << kind << " round " << round;
    }
    EXPECT_GT(checked, 12);
}

TEST_F(FilterTest, UndoRemovesOnlyWhereTheRulesAdd)
{
    struct Row {
        const char* what;
        const char* input;
        bool everywhere;
        const char* output;
    };
    const Row rows[] = {
        {"converted in quotes", "22 95 5C 5C 22", false, "22 95 5C 22"},
        {"outside quotes nothing was added", "95 5C 5C", false, "95 5C 5C"},
        {"outside quotes with -O", "95 5C 5C", true, "95 5C"},
        {"one backslash of two", "22 95 5C 5C 5C 22", false, "22 95 5C 5C 22"},
        {"a katakana and a backslash are no character", "22 B1 5C 5C 22", false, "22 B1 5C 5C 22"},
        {"a removed backslash escapes no quote", "22 95 5C 5C 22 20 95 5C 5C", false,
         "22 95 5C 22 20 95 5C 5C"},
        {"a lead byte at the end", "22 95", false, "22 95"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> args = {"--undo"};
        if (row.everywhere)
            args.push_back("-O");
        const Outcome out = filter(args, hexBytes(row.input));
        EXPECT_EQ(out.exitCode, 0);
        EXPECT_EQ(showHex(out.out), showHex(hexBytes(row.output)));
    }
    // In place, and a file that undo leaves alone is not rewritten.
    const std::string path = file("undo.c", "s = \"\x95\x5C\x5C\";\n");
    Outcome out = filter({"--undo", "-i", path});
    EXPECT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(readBytes(path), "s = \"\x95\x5C\";\n");
    out = filter({"--undo", "--check", path});
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.err.find("--undo"), std::string::npos);
}

TEST_F(FilterReport, ClassifyNamesTheKindOfEachFinding)
{
    const CheckRow rows[] = {
        {"nothing to do", "plain \"text\"\n", false, "", 0},
        {"in quotes", "s = \"\x95\x5C\";\n", false, "FILE:1:6: in quotes\n", 1},
        {"outside quotes with -O", "x \x95\x5C y\n", true, "FILE:1:3: outside quotes\n", 1},
        {"line end by LF", "// \x95\x5C\nnext\n", true, "FILE:1:4: outside quotes, line end\n", 1},
        {"line end by CR LF in quotes", "'\x83\x5C\r\n'", false, "FILE:1:2: in quotes, line end\n", 1},
        {"at the end of the text no line follows", "'\x95\x5C", false, "FILE:1:2: in quotes\n", 1},
        {"already converted: listed, no change", "\"\x95\x5C\x5C\"\n", false,
         "FILE:1:2: in quotes, backslash follows\n", 0},
        {"an escape right after the character", "\"\x95\x5C\\n\"\n", false,
         "FILE:1:2: in quotes, backslash follows\n", 0},
        {"one of each on two lines",
         "a = '\x95\x5C\x5C';\nb = \"\x94\x5C\";\n", false,
         "FILE:1:6: in quotes, backslash follows\nFILE:2:6: in quotes\n", 1},
    };
    for (const CheckRow& row : rows)
        expectReport("--classify", row);
}

// The findings that change the text are exactly the positions of --check,
// and the exit codes agree, on texts that cross the read buffer.
TEST_F(FilterTest, ClassifyAgreesWithCheck)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 8; ++round) {
        const auto kind = static_cast<textkinds::Kind>(round % 4);
        const std::string path = file("agree", textkinds::text(rng, kind, kBuffer + 5000));
        const std::string mode = round % 2 ? "-O" : "--";
        const Outcome check = filter({"--check", mode == "-O" ? "-O" : "--", path});
        const Outcome classify = filter({"--classify", mode == "-O" ? "-O" : "--", path});
        ASSERT_EQ(check.exitCode, classify.exitCode);
        std::string changing;
        size_t from = 0;
        for (size_t end; (end = classify.out.find('\n', from)) != std::string::npos; from = end + 1) {
            const std::string line = classify.out.substr(from, end - from);
            if (line.find("backslash follows") == std::string::npos)
                changing += line.substr(0, line.rfind(": ")) + "\n";
        }
        ASSERT_EQ(changing, check.out) << "round " << round;
    }
}

// Each text of the refusal table through standard output, -i and --check:
// a refused one gets one message naming the file and the reason, exit 2 and
// no output, and -i leaves it as it was without a temporary file; the near
// misses convert as usual. --force converts a refused one all the same. A
// near miss with a NUL byte is binary: a named file of it is refused too,
// standard input converts it.
TEST_F(FilterTest, RefusesWhatTheConversionWouldDamage)
{
    std::vector<std::string> made;  // the files of the cases so far
    for (const refusals::Case& c : refusals::table) {
        SCOPED_TRACE(c.what);
        const bool binary = c.refusal == Refusal::none && c.text.find('\0') != std::string::npos;
        const bool refused = c.refusal != Refusal::none || binary;
        const char* mentions = binary ? "binary" : c.mentions;
        const std::string converted = reference::convert(c.text, false).text;
        const std::string name = c.name ? c.name : "source.txt";
        made.push_back(name);
        made.push_back("forced-" + name);
        const std::string path = file(name, c.text);
        auto expectMessage = [&](const Outcome& out) {
            if (!refused) {
                EXPECT_EQ(out.err, "");
                return;
            }
            EXPECT_EQ(std::count(out.err.begin(), out.err.end(), '\n'), 1) << out.err;
            EXPECT_NE(out.err.find(path + ": refused"), std::string::npos) << out.err;
            EXPECT_NE(out.err.find(mentions), std::string::npos) << out.err;
        };

        Outcome out = filter({path});
        EXPECT_EQ(out.exitCode, refused ? 2 : 0);
        EXPECT_TRUE(out.out == (refused ? std::string() : converted));
        expectMessage(out);
        if (!c.name) {
            out = filter({}, c.text);  // standard input decides on the same bytes
            EXPECT_EQ(out.exitCode, refused && !binary ? 2 : 0);
        }

        out = filter({"--check", path});
        EXPECT_EQ(out.exitCode, refused ? 2 : converted != c.text ? 1 : 0);
        if (refused) {
            EXPECT_EQ(out.out, "");
        }
        expectMessage(out);

        const std::string before = fileIdentity(path);
        out = filter({"-i", path});
        EXPECT_EQ(out.exitCode, refused ? 2 : 0);
        expectMessage(out);
        EXPECT_TRUE(readBytes(path) == (refused ? c.text : converted));
        if (refused) {
            EXPECT_EQ(fileIdentity(path), before);
        }
        EXPECT_EQ(strays(made), std::vector<std::string>{});

        if (refused) {
            out = filter({"--force", file("forced-" + name, c.text)});
            EXPECT_EQ(out.exitCode, 0);
            EXPECT_TRUE(out.out == converted);
        }
    }
}

// A tree of mixed files: the ones it would damage survive -i byte for byte
// with one message each, the others are converted, and the run exits 2.
TEST_F(FilterTest, InPlaceOverAMixedTreeKeepsTheRefusedFilesWhole)
{
    const std::string utf8 = file("utf8.py", "print(\"\xE3\x81\x82\\n\")\n");
    const std::string utf16 = file("utf16.txt", hexBytes("22 00 42 30 5C 00 6E 00 22 00 0A 00"));
    const std::string declared = file("declared.py", "# coding: cp932\nprint(\"\x83\x5C\")\n");
    const std::string plain = file("plain.c", "puts(\"\x83\x5C\");\n");
    const std::string before[] = {readBytes(utf8), readBytes(utf16), readBytes(declared)};
    const Outcome out = filter({"-i", utf8, utf16, declared, plain});
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_EQ(std::count(out.err.begin(), out.err.end(), '\n'), 3) << out.err;
    const std::string* refused[] = {&utf8, &utf16, &declared};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NE(out.err.find(*refused[k] + ": refused"), std::string::npos) << out.err;
        EXPECT_TRUE(readBytes(*refused[k]) == before[k]) << *refused[k];
    }
    EXPECT_EQ(readBytes(plain), "puts(\"\x83\x5C\x5C\");\n");
    EXPECT_EQ(strays({"utf8.py", "utf16.txt", "declared.py", "plain.c"}), std::vector<std::string>{});
}

// --unconverted: the worked cases where it differs from the tool's rule,
// through standard input and -i, and --undo in the same mode brings each
// text back; --check and --classify list what would change under it.
TEST_F(FilterTest, UnconvertedTextGetsEveryBackslashAndComesBack)
{
    for (const examples::Example& e : examples::unconverted) {
        SCOPED_TRACE(e.what);
        std::vector<std::string> mode = {"--unconverted"};
        if (e.everywhere)
            mode.push_back("-O");
        const std::string input = hexBytes(e.input);
        const std::string output = hexBytes(e.output);
        Outcome out = filter(mode, input);
        EXPECT_EQ(out.exitCode, 0);
        EXPECT_EQ(showHex(out.out), showHex(output));
        std::vector<std::string> undo = mode;
        undo.push_back("--undo");
        out = filter(undo, output);
        EXPECT_EQ(out.exitCode, 0);
        EXPECT_EQ(showHex(out.out), showHex(input));
        std::vector<std::string> inPlace = mode;
        inPlace.push_back("-i");
        inPlace.push_back(file("fresh.txt", input));
        out = filter(inPlace);
        EXPECT_EQ(out.exitCode, 0) << out.err;
        EXPECT_EQ(showHex(readBytes(path("fresh.txt"))), showHex(output));
    }
    const CheckRow rows[] = {
        {"an escape right after the character", "print \"\x95\x5C\\n\";\n", false,
         "FILE:1:8: in quotes, backslash follows\n", 1},
        {"nothing selected", "x \x95\x5C\\n\n", false, "", 0},
        {"one of each", "s = '\x95\x5C\x5C';\nt = \"\x94\x5C\";\n", false,
         "FILE:1:6: in quotes, backslash follows\nFILE:2:6: in quotes\n", 1},
    };
    for (const CheckRow& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = file("listed", row.input);
        Outcome out = filter({"--classify", "--unconverted", path});
        std::string expected = row.positions;
        for (size_t at; (at = expected.find("FILE")) != std::string::npos;)
            expected.replace(at, 4, path);
        EXPECT_EQ(out.out, expected);
        EXPECT_EQ(out.exitCode, row.exitCode);
        out = filter({"--check", "--unconverted", path});
        EXPECT_EQ(out.exitCode, row.exitCode);
        EXPECT_EQ(std::count(out.out.begin(), out.out.end(), '\n'),
                  std::count(expected.begin(), expected.end(), '\n'));
    }
}

TEST_F(FilterTest, UsageErrorsNameWhatWasGiven)
{
    struct Row {
        std::vector<std::string> args;
        const char* mentions;
        const char* never;
    };
    const Row rows[] = {
        {{"-O-"}, "'-' in '-O-'", "option '--'"},
        {{"-Ox"}, "'x' in '-Ox'", nullptr},
        {{"--classify", "--undo"}, "--classify and --undo", "--check"},
        {{"--check", "--undo"}, "--check and --undo", nullptr},
        {{"--classify", "-i", "x"}, "--classify and --in-place", "--check"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.front());
        const Outcome out = filter(row.args);
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_NE(out.err.find(row.mentions), std::string::npos) << out.err;
        if (row.never) {
            EXPECT_EQ(out.err.find(row.never), std::string::npos) << out.err;
        }
    }
}

// Findings on the same line number in two files each name their own file.
TEST_F(FilterTest, ReportNamesEachFileOnItsOwnLines)
{
    const std::string first = file("first", "'\x95\x5C'\n");
    const std::string second = file("second", "'\x83\x5C'\n");
    for (const char* option : {"--check", "--classify"}) {
        const Outcome out = filter({option, first, second});
        EXPECT_EQ(out.exitCode, 1);
        const std::string classes = std::string(option) == "--classify" ? ": in quotes" : "";
        EXPECT_EQ(out.out, first + ":1:2" + classes + "\n" + second + ":1:2" + classes + "\n");
    }
}

}  // namespace
