// The sh and bash language as a policy of the walk: snippets of real-looking
// scripts with the output the shell's reading gives them (each worked out
// from how bash and dash read a backslash there, as shell_judged_test runs
// them), the same result in pieces of every size, the undo of a conversion
// of a never-converted text, and where the findings say each character
// stands.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/WalkPasses.h"
#include "filter/Findings.h"
#include "filter/syntax/LanguageRule.h"
#include "filter/syntax/ShellPolicy.h"
#include "filter/syntax/ShellRule.h"
#include "tests/support/HexBytes.h"
#include "tests/support/ShellText.h"

namespace {

using ShellWalk = WalkState<ShellPolicy::State>;

// One pass over the text in the pieces between the cuts (ascending).
template <class Output>
std::string walked(const std::string& text, std::vector<size_t> cuts = {}, bool everywhere = false)
{
    // A new state for each call, so one walk never carries quotes or nesting over from another.
    // Within a call it is the one thing that passes from piece to piece, and with it whatever a
    // cut left half read.
    ShellWalk state;
    std::string out;
    // The end of the text becomes the last cut, so the loop reaches every byte, and a call without
    // cuts handles the text as one piece.
    cuts.push_back(text.size());
    size_t from = 0;
    for (size_t k = 0; k < cuts.size(); ++k) {
        // A cut below the one before it is raised to it and gives an empty piece, because the
        // unsigned to - from would otherwise wrap. Equal cuts give an empty piece too, so a pass
        // also meets calls with no bytes.
        const size_t to = cuts[k] < from ? from : cuts[k];
        // Room for two bytes out for each byte in, and four more, so that an empty piece still
        // hands the pass a real buffer.
        std::vector<unsigned char> piece(2 * (to - from) + 4);
        // The last argument is true for the final piece alone. If a caller's cut already stands at
        // the end of the text, that final piece is empty, and the pass learns of the end in a call
        // without bytes.
        const size_t n = walkPass<ShellPolicy, Output>(state, reinterpret_cast<const unsigned char*>(text.data()) + from,
                                                        to - from, piece.data(), everywhere, k + 1 == cuts.size());
        out.append(reinterpret_cast<const char*>(piece.data()), n);
        from = to;
    }
    return out;
}

// One row drives the conversion and the undo: output is what the conversion must make of input,
// and input is what the undo must make of output. A row where both are equal says that the shell
// takes the character as it stands, or that no single backslash helps, and then neither direction
// may touch it.
struct Snippet {
    const char* what;
    const char* input;   // 表 and ソ stand for their code page 932 bytes
    const char* output;  // the conversion of a never-converted text
};

// The first row traced: 表示 is 95 5C 8E A6. In an unquoted word the shell would take the 5C as an
// escape for 8E and drop it, so the output is 95 5C 5C 8E A6, which the shell reads back as the
// two characters. 示 gets nothing, as its trail byte is not 5C. Many rows set a second character
// after the construct they are about, such as the echo '表' after a here-document: if the walk
// misjudged where the construct ends, that later character would come out wrong.
const Snippet kSnippets[] = {
    // Quotes and words.
    {"an unquoted word", "echo 表示\n", "echo 表\\示\n"},
    {"single quotes take it as it stands", "echo '表示'\n", "echo '表示'\n"},
    {"double quotes", "echo \"表\"\n", "echo \"表\\\"\n"},
    {"ANSI-C quotes", "printf %s $'表\\n'\n", "printf %s $'表\\\\n'\n"},
    {"locale quotes", "echo $\"ソ\"\n", "echo $\"ソ\\\"\n"},
    {"$' inside double quotes is literal", "echo \"$'表'\"\n", "echo \"$'表\\'\"\n"},
    {"an escaped quote opens nothing", "echo it\\'s 表\n", "echo it\\'s 表\\\n"},
    {"a backslash in single quotes escapes nothing", "echo '\\'表\n", "echo '\\'表\\\n"},
    {"an escaped double quote inside double quotes", "echo \"\\\"表\"\n", "echo \"\\\"表\\\"\n"},
    {"a character after a backslash", "echo \\表\n", "echo \\表\\\n"},
    {"an apostrophe in a word opens a quote", "echo don't # 表'\n", "echo don't # 表'\n"},
    {"assignment", "msg=表示; echo \"$msg\"\n", "msg=表\\示; echo \"$msg\"\n"},
    {"CRLF lines", "echo '表'\r\n# 表\r\necho 表\r\n", "echo '表'\r\n# 表\r\necho 表\\\r\n"},
    // Comments.
    {"a comment line", "#!/bin/sh\n# 表示する\necho ok\n", "#!/bin/sh\n# 表示する\necho ok\n"},
    {"a comment after a command", "echo a # 表\necho 表\n", "echo a # 表\necho 表\\\n"},
    {"a quote in a comment opens nothing", "# don't\necho \"表\"\n", "# don't\necho \"表\\\"\n"},
    {"# inside a word is no comment", "echo a#表\n", "echo a#表\\\n"},
    {"# after a quoted string is no comment", "echo \"a\"#表\n", "echo \"a\"#表\\\n"},
    {"$# is a parameter", "echo $#表\n", "echo $#表\\\n"},
    {"${#x} is a length", "echo ${#x} 表\n", "echo ${#x} 表\\\n"},
    {"# after an operator starts a comment", "echo a;# 表\necho a|# 表\n", "echo a;# 表\necho a|# 表\n"},
    {"a continued line goes on with the word", "echo a\\\n#表\n", "echo a\\\n#表\\\n"},
    {"a continued line after a blank", "echo \\\n# 表\n", "echo \\\n# 表\n"},
    // Command substitutions and backquotes.
    {"single quotes in $( ) in double quotes", "echo \"$(echo '表')\"\n", "echo \"$(echo '表')\"\n"},
    {"nested $( )", "echo \"$(echo \"$(echo '表')\" \"表\")\"\n", "echo \"$(echo \"$(echo '表')\" \"表\\\")\"\n"},
    {"a case pattern's ) inside $( )", "x=\"$(case a in a) echo '表';; esac)\"\n",
     "x=\"$(case a in a) echo '表';; esac)\"\n"},
    {"a case pattern with its ( inside $( )", "x=\"$(case a in (a|b) echo '表';; (*) :;; esac)\"\n",
     "x=\"$(case a in (a|b) echo '表';; (*) :;; esac)\"\n"},
    {"case as an argument is no keyword", "x=\"$(echo case a in a) '表')\"\n",
     "x=\"$(echo case a in a) '表\\')\"\n"},
    {"nested case clauses in $( )", "x=\"$(case a in a) case b in b) :;; esac; echo '表';; esac)\"\n",
     "x=\"$(case a in a) case b in b) :;; esac; echo '表';; esac)\"\n"},
    {"a ) in a comment inside $( )", "x=\"$(echo a # )\necho '表')\"\n", "x=\"$(echo a # )\necho '表')\"\n"},
    {"a subshell inside $( )", "echo \"$( (echo a) ; echo '表')\"\n", "echo \"$( (echo a) ; echo '表')\"\n"},
    {"$(( that is a subshell after all", "echo \"$((echo a); echo '表')\"\n", "echo \"$((echo a); echo '表')\"\n"},
    {"backquotes around single quotes take one backslash", "echo `echo '表'`\n", "echo `echo '表\\'`\n"},
    {"backquotes around a word: reported, left", "echo `echo 表`\n", "echo `echo 表`\n"},
    {"backquotes around double quotes: reported, left", "x=\"`echo \"表\"`\"\n", "x=\"`echo \"表\"`\"\n"},
    {"a backquote ends inside single quotes", "x=`echo 'a`; echo \"表\"\n", "x=`echo 'a`; echo \"表\\\"\n"},
    {"a backquote ends a comment inside it", "x=`: # a`; echo 表\n", "x=`: # a`; echo 表\\\n"},
    {"an escaped backquote inside backquotes", "x=`echo \\`'表'`\n", "x=`echo \\`'表\\'`\n"},
    // Parameter expansions and arithmetic.
    {"the word of an unquoted ${x:-…}", "echo ${x:-表示}\n", "echo ${x:-表\\示}\n"},
    {"single quotes in an unquoted ${x:-…}", "echo ${x:-'表'}\n", "echo ${x:-'表'}\n"},
    {"single quotes kept in a quoted ${x:-…}", "echo \"${x:-'表'}\"\n", "echo \"${x:-'表\\'}\"\n"},
    {"single quotes in a quoted pattern", "echo \"${x#'表'}\" \"${x%%'ソ'*}\"\n", "echo \"${x#'表'}\" \"${x%%'ソ'*}\"\n"},
    {"an unquoted pattern", "echo \"${x#表}\"\n", "echo \"${x#表\\}\"\n"},
    {"double quotes in ${x:-…}", "echo ${x:-\"表\"}\n", "echo ${x:-\"表\\\"}\n"},
    {"a subscript", "echo \"${a[1]:-'表'}\"\n", "echo \"${a[1]:-'表\\'}\"\n"},
    {"a } in quotes does not close it", "echo ${x:-'}'} '表'\n", "echo ${x:-'}'} '表'\n"},
    {"arithmetic", "echo $(( 1 + 2 )) '表'\n", "echo $(( 1 + 2 )) '表'\n"},
    {"<< in $(( )) is a shift", "echo $((1 << 2))\necho '表'\n", "echo $((1 << 2))\necho '表'\n"},
    {"<< in (( )) is a shift", "((x = 1 << 2))\necho '表'\n", "((x = 1 << 2))\necho '表'\n"},
    {"nested parentheses in arithmetic", "echo $(( (1 << 2) * 3 ))\necho '表'\n",
     "echo $(( (1 << 2) * 3 ))\necho '表'\n"},
    // Here-documents.
    {"a here-document", "cat <<EOF\n表示\nEOF\n", "cat <<EOF\n表\\示\nEOF\n"},
    {"a here-document with a blank before the word", "cat << EOF\n表\nEOF\necho '表'\n",
     "cat << EOF\n表\\\nEOF\necho '表'\n"},
    {"single quotes in a here-document are bytes", "cat <<EOF\n'表'\nEOF\n", "cat <<EOF\n'表\\'\nEOF\n"},
    {"'EOF' delimiter", "cat <<'EOF'\n表\nEOF\necho 表\n", "cat <<'EOF'\n表\nEOF\necho 表\\\n"},
    {"\"EOF\" delimiter", "cat <<\"EOF\"\n表\nEOF\n", "cat <<\"EOF\"\n表\nEOF\n"},
    {"\\EOF delimiter", "cat <<\\EOF\n表\nEOF\n", "cat <<\\EOF\n表\nEOF\n"},
    {"a partly quoted delimiter", "cat <<E'O'F\n表\nEOF\n", "cat <<E'O'F\n表\nEOF\n"},
    {"<<- strips tabs before the delimiter", "cat <<-EOF\n\t表\n\tEOF\necho '表'\n",
     "cat <<-EOF\n\t表\\\n\tEOF\necho '表'\n"},
    {"<<-'EOF'", "if :; then\n\tcat <<-'EOF'\n\t表\n\tEOF\n\techo \"表\"\nfi\n",
     "if :; then\n\tcat <<-'EOF'\n\t表\n\tEOF\n\techo \"表\\\"\nfi\n"},
    {"tabs before the delimiter of plain <<", "cat <<'EOF'\n\tEOF\n表\nEOF\n", "cat <<'EOF'\n\tEOF\n表\nEOF\n"},
    {"the delimiter is the whole line", "cat <<'EOF'\nEOF x\n表\nEOF\necho 表\n",
     "cat <<'EOF'\nEOF x\n表\nEOF\necho 表\\\n"},
    {"two here-documents on one line", "cat <<A; cat <<'B'\n表\nA\n表\nB\necho 表\n",
     "cat <<A; cat <<'B'\n表\\\nA\n表\nB\necho 表\\\n"},
    {"the body starts after a quote that spans lines", "cat <<'EOF'; echo \"a\n表\"\n表\nEOF\n",
     "cat <<'EOF'; echo \"a\n表\\\"\n表\nEOF\n"},
    {"a comment after the delimiter", "cat <<'EOF' # 表\n表\nEOF\n", "cat <<'EOF' # 表\n表\nEOF\n"},
    {"a line continuation in a here-document", "cat <<EOF\na\\\nEOF\n'表'\nEOF\n",
     "cat <<EOF\na\\\nEOF\n'表\\'\nEOF\n"},
    {"no line continuation in a quoted here-document", "cat <<'EOF'\na\\\nEOF\n'表'\n",
     "cat <<'EOF'\na\\\nEOF\n'表'\n"},
    {"$( ) with single quotes in a here-document", "cat <<EOF\n$(echo '表') 表\nEOF\n",
     "cat <<EOF\n$(echo '表') 表\\\nEOF\n"},
    {"${x:-'…'} in a here-document", "cat <<EOF\n${x:-'表'}\nEOF\n", "cat <<EOF\n${x:-'表\\'}\nEOF\n"},
    {"a here-document in $( )", "x=$(cat <<'EOF'\n表\nEOF\n)\necho \"表\"\n",
     "x=$(cat <<'EOF'\n表\nEOF\n)\necho \"表\\\"\n"},
    {"a here-string", "cat <<< 表\ncat <<< x\n'表'\n", "cat <<< 表\\\ncat <<< x\n'表'\n"},
    {"a here-document after a case pattern", "case $1 in\n  a) cat <<'EOF'\n表\nEOF\n  ;;\nesac\necho 表\n",
     "case $1 in\n  a) cat <<'EOF'\n表\nEOF\n  ;;\nesac\necho 表\\\n"},
    {"case patterns in a script", "case $x in\n  '表') echo \"表\";;\nesac\n",
     "case $x in\n  '表') echo \"表\\\";;\nesac\n"},
};

class ShellSnippet : public testing::TestWithParam<Snippet> {};

// The conversion of a never-converted text gives the shell's reading; the
// tool's conversion gives the same where no backslash follows a
// character; the undo takes the backslashes out again.
TEST_P(ShellSnippet, ConvertsWhereTheShellReadsAnEscape)
{
    const Snippet& c = GetParam();
    const std::string input = sjisText(c.input);
    const std::string output = sjisText(c.output);
    // This conversion adds a backslash even where one follows already. In the row of ANSI-C quotes
    // 95 5C 5C n becomes 95 5C 5C 5C n: the first two 5C give the trail byte, and the third still
    // makes the newline escape with n.
    EXPECT_EQ(showHex(walked<UnconvertedOutput>(input)), showHex(output));
    // Two 5C in a row can be a trail byte with a backslash behind it. The default conversion adds
    // nothing there, so its result would differ from the row's output, and such rows skip this
    // comparison.
    if (input.find("\x5C\x5C") == std::string::npos) {
        EXPECT_EQ(showHex(walked<ConvertOutput>(input)), showHex(output));
    }
    // Rows that the conversion leaves alone are undone as well, so the undo has to follow the same
    // syntax and not merely strip a backslash after each character.
    EXPECT_EQ(showHex(walked<UndoOutput>(output)), showHex(input));
    // A second run adds nothing.
    EXPECT_EQ(showHex(walked<ConvertedOutput>(output)), showHex(output));
}

// Cut into two or three pieces anywhere: the same bytes as in one.
TEST_P(ShellSnippet, EverySplitGivesTheWholeResult)
{
    const Snippet& c = GetParam();
    const std::string input = sjisText(c.input);
    const std::string output = sjisText(c.output);
    // The first cut takes every position, also the one between a lead byte and its trail byte. The
    // second goes in steps of three to keep the number of runs down, and starts at the first,
    // which gives an empty middle piece.
    for (size_t a = 0; a <= input.size(); ++a)
        for (size_t b = a; b <= input.size(); b += 3) {
            SCOPED_TRACE("cut at " + std::to_string(a) + " and " + std::to_string(b));
            ASSERT_EQ(showHex(walked<UnconvertedOutput>(input, {a, b})), showHex(output));
            // The cuts are measured on the input, while the output can be longer, so its last
            // bytes may lie in the final piece in every run. In the first row, cut 7 falls between
            // the trail byte and the added backslash.
            ASSERT_EQ(showHex(walked<UndoOutput>(output, {a, b})), showHex(input));
        }
}

// Tests are named by row number, as s0 and s1, because the descriptions hold blanks and signs that
// a test name may not have. A row put in the middle renames all the rows after it.
INSTANTIATE_TEST_SUITE_P(Snippets, ShellSnippet, testing::ValuesIn(kSnippets),
                         [](const testing::TestParamInfo<Snippet>& p) { return "s" + std::to_string(p.index); });

// Where the findings say a character stands, whether the language leaves
// it, and whether they report it.
TEST(ShellContexts, FindingsNameWhereEachCharacterStands)
{
    // The kinds exclude each other: a selected character must have both leftAlone and reported
    // false, and each other kind has just its own flag set.
    enum Kind { selected, leftAlone, reported };
    struct Case {
        const char* text;
        const char* context;
        Kind kind;
    };
    // Each text holds exactly one character with trail byte 5C, which the count below relies on.
    // Single quotes inside a quoted ${x:-...} are ordinary bytes, so that row expects the
    // expansion as its context and not the quotes.
    const Case cases[] = {
        {"echo 表", "in an sh word", selected},
        {"echo \"表\"", "in sh double quotes", selected},
        {"echo $'表'", "in an sh $'...' string", selected},
        {"echo ${x:-表}", "in an sh ${...} expansion", selected},
        {"echo \"${x:-'表'}\"", "in an sh ${...} expansion", selected},
        {"echo $((表))", "in sh arithmetic", selected},
        {"cat <<E\n表\nE\n", "in an sh here-document", selected},
        {"echo '表'", "in sh single quotes", leftAlone},
        {"# 表", "in an sh comment", leftAlone},
        {"cat <<'E'\n表\nE\n", "in a quoted sh here-document", leftAlone},
        {"echo `echo '表'`", "in sh quotes or a comment inside backquotes", selected},
        {"echo `# 表`", "in sh quotes or a comment inside backquotes", selected},
        {"echo `echo 表`", "in an sh word or string inside backquotes", reported},
        {"echo \"`echo \"表\"`\"", "in an sh word or string inside backquotes", reported},
        {"cat <<表\n", "in an sh word", selected},
        {"cat <<'表'\n", "in sh single quotes", leftAlone},
    };
    const FindingClasses classes = shellRule(false).findingClasses();
    for (const Case& c : cases) {
        const std::string text = sjisText(c.text);
        std::vector<Finding> found;
        // The callback fills found by reference. It and classes are named variables set up before
        // the walk, so they outlive it whether the walk copies them or refers to them.
        const FindingReport report = [&](const Finding& f) { found.push_back(f); };
        FindingWalk findings(true, false, report, classes);
        ShellWalk state;
        walkChunk<ShellPolicy>(state, reinterpret_cast<const unsigned char*>(text.data()), text.size(), false, true,
                               findings);
        // A finding also tells what follows its character, a line end or a backslash, and in a row
        // such as echo 表 nothing follows. The walk is therefore finished before found is read.
        findings.finish();
        // This has to be an ASSERT, since the checks below read found[0], which does not exist
        // when nothing was found.
        ASSERT_EQ(found.size(), 1u) << c.text;
        EXPECT_STREQ(found[0].context, c.context) << c.text;
        EXPECT_EQ(found[0].leftAlone, c.kind == leftAlone) << c.text;
        EXPECT_EQ(found[0].reported, c.kind == reported) << c.text;
        if (c.kind == reported) {
            // Backquotes take one level of backslashes away before the command inside is read, and
            // the word then takes another. With two added, 95 5C 5C 5C a becomes 95 5C 5C a and
            // then 95 5C a. With one, the trail byte is lost in the second reading.
            EXPECT_STREQ(found[0].reason, "two backslashes needed") << c.text;
        }
    }
}

// Texts drawn from the pieces of shell syntax, with characters among them,
// in pieces of random sizes: the same as in one piece, and the undo gives
// back the text that the conversion of a never-converted text started from.
TEST(ShellStreaming, RandomTextsInRandomPiecesEqualTheWholeText)
{
    // The tokens are joined without regard to syntax, so quotes and brackets often stay open. The
    // lone lead bytes 81 and E0 pair with whatever comes next: 81 before a backslash makes a
    // character with trail byte 5C, and 81 before 表 takes the 95 as its trail and leaves the 5C a
    // plain backslash.
    static const char* const kTokens[] = {
        "echo ", "a", " ", "\t", "\n", "'", "\"", "`", "\\", "$", "(", ")", "{", "}", "#", ";", ";;", "|", "&",
        "<", "<<", "<<-", "<<<", "$(", "$((", "((", "))", "${x:-", "${x#", "${#x}", "$'", "case x in ", "esac",
        "a) ", "EOF", "\nEOF\n", "\n\tEOF\n", "<<EOF", "<<'EOF'", "<<\"EOF\"", "表", "ソ", "\x81", "\x95\x40",
        "\x82\xA0", "\xE0", "\r\n", "]", "[", "\\\n"};
    // The fixed seed repeats the same texts on each run with one standard library. The
    // distributions may draw differently in another, so a failure is best reproduced from the
    // traced bytes.
    std::mt19937 rng(4242);
    // Both bounds of the distribution are inclusive, hence the minus one.
    std::uniform_int_distribution<size_t> pick(0, sizeof kTokens / sizeof kTokens[0] - 1);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        // From 5 to 64 tokens: round 59 gives 64, and round 60 starts again at 5.
        const size_t tokens = 5 + static_cast<size_t>(round % 60);
        for (size_t k = 0; k < tokens; ++k)
            text += sjisText(kTokens[pick(rng)]);
        std::vector<size_t> cuts;
        // Odd rounds cut every 1 to 3 bytes, even rounds every 1 to 18, with the one that the loop
        // adds. That one also keeps the cuts rising and the loop moving when the draw is 0. A
        // first draw of 0 makes the first piece empty.
        std::uniform_int_distribution<size_t> step(0, round % 2 ? 2 : 17);
        for (size_t at = step(rng); at <= text.size(); at += step(rng) + 1)
            cuts.push_back(at);
        SCOPED_TRACE(showHex(text));
        const std::string fresh = walked<UnconvertedOutput>(text);
        ASSERT_EQ(showHex(walked<UnconvertedOutput>(text, cuts)), showHex(fresh));
        // The default conversion is compared only with itself in one piece. It adds nothing where
        // a backslash follows, so 95 5C 5C in its result may hold an old backslash or a new one,
        // and the exact undo is asked of the other conversion.
        ASSERT_EQ(showHex(walked<ConvertOutput>(text, cuts)), showHex(walked<ConvertOutput>(text)));
        ASSERT_EQ(showHex(walked<UndoOutput>(fresh, cuts)), showHex(text));
        ASSERT_EQ(showHex(walked<UndoOutput>(fresh)), showHex(text));
        // Every character with trail 0x5C everywhere, whatever the syntax.
        size_t characters = 0;
        // The count is made apart from the walk, by byte pairs alone. A lead byte at the very end
        // has no trail byte and is no character.
        for (size_t i = 0; i + 1 < text.size(); ++i)
            if (isLeadByte(static_cast<unsigned char>(text[i])) && isTrailByte(static_cast<unsigned char>(text[i + 1]))) {
                characters += text[i + 1] == '\\';
                // The trail byte is skipped, as it may look like a lead byte itself: in 81 95 5C
                // the character is 81 95, and 95 5C must not be counted.
                ++i;
            }
        // With everywhere set, the output must grow by one byte for each such character, also in
        // quotes and comments. For a表ソ that is 5 bytes and 2 characters, so 7. Only the length is
        // compared here, not where the bytes went.
        ASSERT_EQ(walked<UnconvertedOutput>(text, cuts, true).size(), text.size() + characters);
    }
}

}  // namespace
