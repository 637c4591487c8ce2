// The sh and bash rule: a table of snippets of real-looking scripts with
// what the conversion makes of them, the classes --classify gives, and each
// class judged by bash and dash where they are installed: a snippet run as
// it was, with one backslash after its character and as converted, against
// what the shell prints for the snippet with an ASCII stand-in in the
// character's place (the character then given back in its output). So the
// shells say where a backslash is needed, where it does no harm, where it
// damages the text and where one is not enough.
#include <random>

#include "tests/syntax/SyntaxFixture.h"
#include "tests/support/HexBytes.h"
#include "tests/support/Sjis.h"

namespace {

using syntaxtest::classes;
using syntaxtest::converted;

struct Snippet {
    const char* what;
    const char* input;   // as it reads, 表 ソ with trail byte 0x5C
    const char* output;  // read as never converted
};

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

// Converted as the shell reads it; the undo gives the text back, a second
// run adds nothing, and cut into two pieces anywhere the rule keeps every
// property a rule has.
TEST_P(ShellSnippet, ConvertsWhereTheShellReadsAnEscape)
{
    const Snippet& s = GetParam();
    const std::string input = sjis(s.input);
    const std::string output = sjis(s.output);
    const ConversionRule& rule = syntaxtest::syntax("sh").rule(false);
    EXPECT_EQ(showHex(converted("sh", input, true)), showHex(output));
    EXPECT_EQ(showHex(rulechecks::passed(rule, Transform::undo, output, {})), showHex(input));
    EXPECT_EQ(showHex(converted("sh", output, false)), showHex(output));
    for (size_t a = 0; a <= input.size(); ++a)
        for (size_t b = a; b <= input.size(); b += 5)
            ASSERT_EQ(rulechecks::problems(rule, true, input, {a, b}), "") << "cut at " << a << " and " << b;
}

INSTANTIATE_TEST_SUITE_P(Table, ShellSnippet, testing::ValuesIn(kSnippets));

void PrintTo(const Snippet& s, std::ostream* os)
{
    *os << s.what;
}

// What --classify says of each context, and of a character that one
// backslash cannot mend.
TEST(ShellRule, ClassifyNamesEachContext)
{
    const struct {
        const char* text;
        const char* found;
    } cases[] = {
        {"echo 表 ", "1:6: in an sh word\n"},
        {"echo \"表\"", "1:7: in sh double quotes\n"},
        {"echo $'表'", "1:8: in an sh $'...' string\n"},
        {"echo ${x:-表}", "1:11: in an sh ${...} expansion\n"},
        {"echo \"${x:-'表'}\"", "1:13: in an sh ${...} expansion\n"},
        {"echo $((表))", "1:9: in sh arithmetic\n"},
        {"cat <<E\n表 \nE\n", "2:1: in an sh here-document\n"},
        {"echo '表'", "1:7: in sh single quotes: left alone\n"},
        {"# 表", "1:3: in an sh comment: left alone\n"},
        {"cat <<'E'\n表\nE\n", "2:1: in a quoted sh here-document: left alone\n"},
        {"echo `echo '表'`", "1:13: in sh quotes or a comment inside backquotes\n"},
        {"echo `# 表 `", "1:9: in sh quotes or a comment inside backquotes\n"},
        {"echo `echo 表`", "1:12: in an sh word or string inside backquotes, two backslashes needed\n"},
        {"echo \"`echo \"表\"`\"", "1:14: in an sh word or string inside backquotes, two backslashes needed\n"},
        {"cat <<表 ", "1:7: in an sh word\n"},
        {"cat <<'表'", "1:8: in sh single quotes: left alone\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classes("sh", sjis(c.text), true), c.found) << c.text;
}

// Texts drawn from the pieces of shell syntax, far more of them here-
// documents, case clauses and backquotes than in the soup every rule gets,
// in pieces of random sizes.
TEST(ShellRule, ShellTextsKeepEveryRuleInRandomPieces)
{
    static const char* const kTokens[] = {
        "echo ", "a", " ", "\t", "\n", "'", "\"", "`", "\\", "$", "(", ")", "{", "}", "#", ";", ";;", "|", "&",
        "<", "<<", "<<-", "<<<", "$(", "$((", "((", "))", "${x:-", "${x#", "${#x}", "$'", "case x in ", "esac",
        "a) ", "EOF", "\nEOF\n", "\n\tEOF\n", "<<EOF", "<<'EOF'", "<<\"EOF\"", "表", "ソ", "\x81", "\x95\x40",
        "\x82\xA0", "\xE0", "\r\n", "]", "[", "\\\n"};
    std::mt19937 rng(4242);
    std::uniform_int_distribution<size_t> pick(0, sizeof kTokens / sizeof kTokens[0] - 1);
    const ConversionRule& rule = syntaxtest::syntax("sh").rule(false);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (size_t k = 0, tokens = 5 + static_cast<size_t>(round % 60); k < tokens; ++k)
            text += sjis(kTokens[pick(rng)]);
        std::vector<size_t> cuts;
        std::uniform_int_distribution<size_t> step(0, round % 2 ? 2 : 17);
        for (size_t at = step(rng); at <= text.size(); at += step(rng) + 1)
            cuts.push_back(at);
        ASSERT_EQ(rulechecks::problems(rule, true, text, cuts), "") << showHex(text);
    }
}

// --- against bash and dash

using syntaxtest::installed;
using syntaxtest::ScratchFolder;
using syntaxtest::writeFile;

// What the shell makes of the character in its place.
enum class Reading {
    needs,      // as it was the text breaks; with the backslash the shell prints the character
    harmless,   // either way the shell prints the character, and the policy adds one
    damages,    // the backslash would be printed too: the policy leaves the character
    untouched,  // nothing the shell prints shows it (a comment): the policy leaves it
    twoNeeded,  // no single backslash mends it (backquotes): left as it is and reported
    bashOnly,   // dash reads it otherwise: the policy takes bash's reading, which damages it there
    absent,     // the shell has no such construct; not run
};

struct JudgedCase {
    const char* what;
    const char* script;  // 表 stands for 95 5C, in one place
    Reading bash;
    Reading dash;
};

const JudgedCase kCases[] = {
    {"an unquoted word", "printf %s 表a", Reading::needs, Reading::needs},
    {"an unquoted word at the end of a line", "printf '%s|' 表\necho x", Reading::needs, Reading::needs},
    {"double quotes before the closing quote", "printf %s \"表\"", Reading::needs, Reading::needs},
    {"double quotes before a $", "x=1; printf %s \"表$x\"", Reading::needs, Reading::needs},
    {"double quotes before another byte", "printf %s \"表a\"", Reading::harmless, Reading::harmless},
    {"ANSI-C quotes", "printf %s $'表a'", Reading::needs, Reading::bashOnly},
    {"a here-document before a $", "x=1; cat <<EOF\n表$x\nEOF", Reading::needs, Reading::needs},
    {"a here-document before a quote", "cat <<EOF\n表\"\nEOF", Reading::harmless, Reading::harmless},
    {"a here-document at the end of a line", "cat <<EOF\n表\nEOF\necho x", Reading::needs, Reading::needs},
    {"a <<- here-document", "x=1; cat <<-EOF\n\t表$x\n\tEOF", Reading::needs, Reading::needs},
    {"the word of ${x:-…}", "printf %s ${x:-表a}", Reading::needs, Reading::needs},
    {"kept quotes in \"${x:-'…'}\"", "x=; printf %s \"${x:-'表$HOME'}\"", Reading::needs, Reading::needs},
    {"double quotes in \"${x:-…}\"", "printf %s \"${x:-\"表a\"}\"", Reading::needs, Reading::harmless},
    {"$( ) in double quotes", "printf %s \"$(printf %s 表a)\"", Reading::needs, Reading::needs},
    {"single quotes", "printf %s '表'", Reading::damages, Reading::damages},
    {"single quotes before a $", "printf %s '表$x'", Reading::damages, Reading::damages},
    {"a <<'EOF' here-document", "cat <<'EOF'\n表\nEOF", Reading::damages, Reading::damages},
    {"a <<\"EOF\" here-document", "cat <<\"EOF\"\n表\nEOF", Reading::damages, Reading::damages},
    {"a <<\\EOF here-document", "cat <<\\EOF\n表\nEOF", Reading::damages, Reading::damages},
    {"a partly quoted delimiter", "cat <<E'O'F\n表\nEOF", Reading::damages, Reading::damages},
    {"a <<-'EOF' here-document", "cat <<-'EOF'\n\t表\n\tEOF", Reading::damages, Reading::damages},
    {"single quotes in $( ) in double quotes", "printf %s \"$(printf %s '表')\"", Reading::damages,
     Reading::damages},
    {"single quotes after a case pattern in $( )", "x=\"$(case a in a) printf %s '表';; esac)\"; printf %s \"$x\"",
     Reading::damages, Reading::damages},
    {"single quotes in an unquoted ${x:-…}", "printf %s ${x:-'表'}", Reading::damages, Reading::damages},
    {"a # right after a closing quote goes on with the word", "printf %s \"a\"#表a", Reading::needs,
     Reading::needs},
    {"a comment", "# 表\necho a", Reading::untouched, Reading::untouched},
    {"a comment after a command", "echo a # 表\necho b", Reading::untouched, Reading::untouched},
    {"single quotes inside backquotes", "printf %s `printf %s '表$x'`", Reading::needs, Reading::needs},
    {"a word inside backquotes", "printf %s `printf %s 表a`", Reading::twoNeeded, Reading::twoNeeded},
    {"double quotes inside backquotes", "printf %s `printf %s \"表\"`", Reading::twoNeeded, Reading::twoNeeded},
    {"a here-string", "cat <<< 表a", Reading::needs, Reading::absent},
    {"arithmetic commands", "((x = 1 << 2)); cat <<'EOF'\n表\nEOF", Reading::damages, Reading::absent},
};

// What the shell writes on standard output for the script, and its exit status.
std::string printed(const char* shell, const std::string& script)
{
    const ScratchFolder folder;
    writeFile(folder / "s.sh", script);
    const syntaxtest::Run out = syntaxtest::run(std::string("LC_ALL=C ") + shell + " " + folder / "s.sh 2>/dev/null");
    return out.out + "|status " + std::to_string(out.status);
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class ShellByShells : public testing::TestWithParam<JudgedCase> {};

TEST_P(ShellByShells, TheShellReadsTheCharacterAsItsClassSays)
{
    const JudgedCase& c = GetParam();
    const std::string character = sjis("表");
    const std::string standIn = "QZ";
    const std::string asWritten = sjis(c.script);
    const std::string withBackslash = replaced(asWritten, character, character + "\\");
    const std::string policy = converted("sh", asWritten, true);
    const struct {
        const char* shell;
        Reading reading;
    } shells[] = {{"bash", c.bash}, {"dash", c.dash}};
    for (const auto& s : shells) {
        if (s.reading == Reading::absent)
            continue;
        if (!installed(s.shell))
            GTEST_SKIP() << s.shell << " is not installed";
        SCOPED_TRACE(s.shell);
        const std::string intended = replaced(printed(s.shell, replaced(c.script, "表", standIn)), standIn, character);
        const std::string raw = printed(s.shell, asWritten);
        const std::string added = printed(s.shell, withBackslash);
        switch (s.reading) {
        case Reading::needs:
            EXPECT_NE(showHex(raw), showHex(intended)) << "needs no backslash";
            EXPECT_EQ(showHex(added), showHex(intended)) << "one backslash does not mend it";
            EXPECT_EQ(showHex(policy), showHex(withBackslash));
            break;
        case Reading::harmless:
            EXPECT_EQ(showHex(raw), showHex(intended));
            EXPECT_EQ(showHex(added), showHex(intended)) << "the backslash shows";
            EXPECT_EQ(showHex(policy), showHex(withBackslash));
            break;
        case Reading::damages:
            EXPECT_EQ(showHex(raw), showHex(intended));
            EXPECT_NE(showHex(added), showHex(intended)) << "the backslash does no harm";
            EXPECT_EQ(showHex(policy), showHex(asWritten));
            break;
        case Reading::untouched:
            EXPECT_EQ(showHex(raw), showHex(intended));
            EXPECT_EQ(showHex(policy), showHex(asWritten));
            break;
        case Reading::twoNeeded:
            EXPECT_NE(showHex(raw), showHex(intended)) << "needs no backslash";
            EXPECT_NE(showHex(added), showHex(intended)) << "one backslash mends it";
            EXPECT_EQ(showHex(printed(s.shell, replaced(asWritten, character, character + "\\\\"))), showHex(intended))
                << "two backslashes do not mend it";
            EXPECT_EQ(showHex(policy), showHex(asWritten));
            break;
        case Reading::bashOnly:
            EXPECT_EQ(showHex(raw), showHex(intended)) << "this shell reads it as bash does";
            EXPECT_EQ(showHex(policy), showHex(withBackslash));
            break;
        case Reading::absent:
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, ShellByShells, testing::ValuesIn(kCases));

void PrintTo(const JudgedCase& c, std::ostream* os)
{
    *os << c.what;
}

}  // namespace
