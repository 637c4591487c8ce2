// Each class of the shell language judged by the shells themselves: a
// snippet with a character whose trail byte is 0x5C, run by bash and dash as
// it was, with one backslash after the character, and as the policy
// converts it, against what the shell prints for the snippet with an ASCII
// stand-in in the character's place (its output then given the character
// back). So the shell says where a backslash is needed, where it does no
// harm, where it damages the text and where one is not enough.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "convert/WalkPasses.h"
#include "filter/syntax/ShellPolicy.h"
#include "tests/support/HexBytes.h"
#include "tests/support/ShellText.h"

namespace {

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

// A temporary file that holds a script, removed with it.
class ScriptFile {
public:
    explicit ScriptFile(const std::string& bytes)
    {
        const char* dir = getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/quenwick-shell-XXXXXX";
        const int fd = mkstemp(&path_[0]);
        if (fd < 0)
            return;
        ok_ = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        close(fd);
    }
    ~ScriptFile() { unlink(path_.c_str()); }
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool ok_ = false;
};

// What the shell writes on standard output for the script, and its exit status.
std::string run(const char* shell, const std::string& script)
{
    ScriptFile file(script);
    EXPECT_TRUE(file.ok());
    const std::string command = std::string("LC_ALL=C ") + shell + " " + file.path() + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return "(not run)";
    std::string out;
    char buffer[4096];
    size_t k;
    while ((k = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, k);
    return out + "|status " + std::to_string(pclose(p));
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string converted(const std::string& text)
{
    WalkState<ShellPolicy::State> state;
    std::vector<unsigned char> out(2 * text.size() + 4);
    const size_t n = walkPass<ShellPolicy, UnconvertedOutput>(
        state, reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data(), false, true);
    return std::string(reinterpret_cast<const char*>(out.data()), n);
}

bool haveShell(const char* shell)
{
    return system((std::string("command -v ") + shell + " >/dev/null 2>&1").c_str()) == 0;
}

class JudgedByShells : public testing::TestWithParam<JudgedCase> {};

TEST_P(JudgedByShells, ShellReadsTheCharacterAsItsClassSays)
{
    const JudgedCase& c = GetParam();
    const std::string character = sjisText("表");
    const std::string standIn = "QZ";
    const std::string utf8 = c.script;
    const std::string asWritten = sjisText(utf8);
    const std::string withBackslash = replaced(asWritten, character, character + "\\");
    const std::string policy = converted(asWritten);
    const struct {
        const char* shell;
        Reading reading;
    } shells[] = {{"bash", c.bash}, {"dash", c.dash}};
    for (const auto& s : shells) {
        if (s.reading == Reading::absent)
            continue;
        if (!haveShell(s.shell))
            GTEST_SKIP() << s.shell << " is not installed";
        SCOPED_TRACE(s.shell);
        const std::string intended = replaced(run(s.shell, replaced(utf8, "表", standIn)), standIn, character);
        const std::string raw = run(s.shell, asWritten);
        const std::string added = run(s.shell, withBackslash);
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
            EXPECT_EQ(showHex(run(s.shell, replaced(asWritten, character, character + "\\\\"))), showHex(intended))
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

INSTANTIATE_TEST_SUITE_P(Classes, JudgedByShells, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<JudgedCase>& p) { return "c" + std::to_string(p.index); });

}  // namespace
