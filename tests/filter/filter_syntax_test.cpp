// quenwick-filter with the languages it knows, as a program on both builds:
// the syntax a file is read by, whether it was converted before as the text
// decides (a regular file read whole first, a pipe by what it holds), the
// options that choose either, what -v says, the C line splice on standard
// error and in the reports, and each mode under a language.
#include <string>
#include <vector>

#include "tests/filter/FilterFixture.h"
#include "tests/support/HexBytes.h"
#include "tests/support/Sjis.h"

namespace {

// Read as never converted: 表 in the first string shows it, so the
// backslash of \n after the second one is the author's.
const std::string kNever = sjis("s = \"表\";\nt = \"表\\n\";\n");
const std::string kNeverConverted = sjis("s = \"表\\\";\nt = \"表\\\\n\";\n");
// Every character where C escapes has a backslash after it: converted before.
const std::string kOnlyFollowed = sjis("t = \"表\\n\";\n");
const std::string kUnconvertedFollowed = sjis("t = \"表\\\\n\";\n");

class FilterSyntax : public FilterTest {
protected:
    Outcome piped(const std::vector<std::string>& args, const std::string& input)
    {
        FilterRun run;
        run.args = args;
        run.input = input;
        run.inputThroughPipe = true;
        return runFilter(run);
    }
};

TEST_F(FilterSyntax, TheTextTellsWhetherItWasConvertedBefore)
{
    struct Row {
        const char* what;
        std::string text;
        std::vector<std::string> options;
        std::string converted;
        const char* reading;  // what -v says after the syntax's title
    };
    const Row rows[] = {
        {"never converted", kNever, {}, kNeverConverted,
         "never converted: the character at line 1, column 6, in a C string, has no backslash after it"},
        {"converted before: a second run adds nothing", kNeverConverted, {}, kNeverConverted,
         "read as converted before: no character where it escapes lacks a backslash after it"},
        {"nothing tells: read as converted", kOnlyFollowed, {}, kOnlyFollowed,
         "read as converted before: no character where it escapes lacks a backslash after it"},
        {"--unconverted", kOnlyFollowed, {"--unconverted"}, kUnconvertedFollowed,
         "never converted (--unconverted)"},
        {"--converted", kNever, {"--converted"}, sjis("s = \"表\\\";\nt = \"表\\n\";\n"),
         "converted before (--converted)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = file("text.c", row.text);
        std::vector<std::string> args = row.options;
        args.push_back("-v");
        args.push_back(name);
        const Outcome out = filter(args);
        EXPECT_EQ(out.exitCode, 0) << out.err;
        EXPECT_EQ(showHex(out.out), showHex(row.converted));
        EXPECT_EQ(out.err, "quenwick-filter: " + name + ": C and C++, " + row.reading + "\n");
        // -i reads it the same way, and a second -i changes nothing.
        std::vector<std::string> inPlace = row.options;
        inPlace.push_back("-i");
        inPlace.push_back(name);
        EXPECT_EQ(filter(inPlace).exitCode, 0);
        EXPECT_EQ(showHex(readBytes(name)), showHex(row.converted));
        if (row.options.empty()) {
            EXPECT_EQ(filter(inPlace).exitCode, 0);
            EXPECT_EQ(showHex(readBytes(name)), showHex(row.converted));
        }
    }
}

// A regular file is decided over the whole text, a pipe over its first MiB:
// a character that shows the text never converted further on is seen in a
// file, also as standard input, and not in a pipe, which then reads as
// converted before (nothing is added where a backslash follows).
TEST_F(FilterSyntax, APipeIsDecidedByWhatItHolds)
{
    const std::string comments(1 << 20, '\n');
    const std::string late = comments + kNever;
    const std::string lateNever = comments + kNeverConverted;
    const std::string lateConverted = comments + sjis("s = \"表\\\";\nt = \"表\\n\";\n");
    const std::vector<std::string> asC = {"--syntax", "c"};
    EXPECT_TRUE(filter({"--syntax", "c", file("late.c", late)}).out == lateNever);
    EXPECT_TRUE(filter(asC, late).out == lateNever);  // standard input from a file
    const Outcome pipe = piped({"--syntax", "c", "-v"}, late);
    EXPECT_TRUE(pipe.out == lateConverted);
    EXPECT_EQ(pipe.err, "quenwick-filter: -: C and C++, read as converted before: nothing in its first MiB shows "
                        "otherwise\n");
    // Within what the pipe holds, it is decided as a file is.
    EXPECT_EQ(showHex(piped(asC, kNever).out), showHex(kNeverConverted));
    EXPECT_TRUE(piped(asC, std::string(100000, ' ') + kNever).out == std::string(100000, ' ') + kNeverConverted);
}

TEST_F(FilterSyntax, StandardInputKeepsTheQuoteRuleUnlessItIsGivenALanguage)
{
    // In C the apostrophe of the comment opens nothing; in the quote rule it
    // opens a range that holds the first 表.
    const std::string text = sjis("// it's 表示\nx = \"表\";\n");
    const std::string inC = sjis("// it's 表示\nx = \"表\\\";\n");
    const std::string byQuotes = sjis("// it's 表\\示\nx = \"表\\\";\n");
    EXPECT_EQ(showHex(piped({}, text).out), showHex(byQuotes));
    EXPECT_EQ(showHex(piped({"--syntax", "c"}, text).out), showHex(inC));
    EXPECT_EQ(showHex(piped({"--stdin-filename", "lib/x.c"}, text).out), showHex(inC));
    EXPECT_EQ(showHex(piped({"--stdin-filename", "notes.txt"}, text).out), showHex(byQuotes));
    // auto tells PHP by its opening tag, without a name: a comment and a
    // nowdoc, where the quote rule sees a range.
    const std::string php = sjis("<?php # it's\n$s = <<<'E'\n表\nE;\n");
    EXPECT_EQ(showHex(piped({"--syntax=auto"}, php).out), showHex(php));
    EXPECT_EQ(showHex(piped({}, php).out), showHex(sjis("<?php # it's\n$s = <<<'E'\n表\\\nE;\n")));
    // A file of no language the filter knows converts byte for byte as the tool does.
    EXPECT_EQ(showHex(filter({file("notes.txt", text)}).out), showHex(byQuotes));
    EXPECT_EQ(showHex(filter({"--syntax", "quotes", file("x.c", text)}).out), showHex(byQuotes));
}

TEST_F(FilterSyntax, ALineSpliceIsReportedAndLeftAlone)
{
    const std::string text = sjis("// 表\nint spliced;\ns = \"表\";\n");
    const std::string name = file("splice.c", text);
    const std::string told = name + ":1:4: C line splice, in a C // comment: no backslash mends it, left as it is\n";
    Outcome out = filter({name});
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(showHex(out.out), showHex(sjis("// 表\nint spliced;\ns = \"表\\\";\n")));
    EXPECT_EQ(out.err, told);
    out = filter({"--check", name});
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_EQ(out.out, name + ":1:4: C line splice\n" + name + ":3:6\n");
    // The line spliced on is in the comment; the next one is not.
    out = filter({"--classify", name});
    EXPECT_EQ(out.out, name + ":1:4: in a C // comment, C line splice\n" + name + ":3:6: in a C string\n");
    // A file whose only finding is a splice changes nothing: --check exits 0,
    // -i leaves it and says so.
    const std::string only = file("only.c", sjis("// 表\n"));
    out = filter({"--check", only});
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.out, only + ":1:4: C line splice\n");
    out = filter({"-i", only});
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.err, only + ":1:4: C line splice, in a C // comment: no backslash mends it, left as it is\n");
    EXPECT_EQ(readBytes(only), sjis("// 表\n"));
    // -O treats every such character, the splice's too.
    EXPECT_EQ(showHex(filter({"-O", only}).out), showHex(sjis("// 表\\\n")));
}

TEST_F(FilterSyntax, EveryModeWorksUnderALanguage)
{
    const std::string php = sjis("<p>表</p><?php echo '表', <<<'E'\n表\nE, \"表\\n\"; // 表\n");
    const std::string converted = sjis("<p>表</p><?php echo '表\\', <<<'E'\n表\nE, \"表\\\\n\"; // 表\n");
    const std::string name = file("page.php", php);
    EXPECT_EQ(showHex(filter({name}).out), showHex(converted));
    // --undo takes out what --unconverted added.
    const std::string fresh = filter({"--unconverted", name}).out;
    EXPECT_EQ(showHex(filter({"--undo", file("fresh.php", fresh)}).out), showHex(php));
    // The classes name the context; what PHP reads as it stands is left alone.
    Outcome out = filter({"--classify", name});
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_EQ(out.out, name + ":1:4: in PHP's inline HTML: left alone\n" + name + ":1:22: in a PHP '...' string\n" +
                           name + ":2:1: in a PHP nowdoc: left alone\n" + name +
                           ":3:5: in a PHP \"...\" string, backslash follows, never converted\n" + name +
                           ":3:15: in a PHP comment: left alone\n");
    out = filter({"--check", "--syntax", "php", file("page.txt", php)});
    EXPECT_EQ(out.out, path("page.txt") + ":1:22\n" + path("page.txt") + ":3:5\n");
    // --diff and --list see the same change; -O treats every character.
    EXPECT_NE(filter({"--diff", name}).out.find(sjis("+<p>表</p><?php echo '表\\', <<<'E'")), std::string::npos);
    EXPECT_EQ(filter({"-l", name}).out, name + "\n");
    EXPECT_EQ(showHex(filter({"-O", name}).out),
              showHex(sjis("<p>表\\</p><?php echo '表\\', <<<'E'\n表\\\nE, \"表\\\\n\"; // 表\\\n")));
}

}  // namespace
