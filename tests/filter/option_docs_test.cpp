// The option table against every text that describes the options: --help,
// the man page, the filter's README, the release READMEs and the project's
// README. A full list names every option, its letter beside its long name;
// and no text names an option of ours that the table lacks, in its prose or
// in a command that runs the filter.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "filter/Options.h"
#include "filter/WalkSelection.h"
#include "filter/syntax/Syntaxes.h"

namespace {

struct Document {
    const char* path;  // in the source tree; null for --help
    bool listsEveryOption;
    std::set<std::string> leftOut;        // by a full list, on purpose
    std::set<std::string> otherPrograms;  // long options of other programs it names
};

std::string textOf(const Document& document)
{
    if (!document.path)
        return usageText();
    std::ifstream in(std::string(QUENWICK_SOURCE_DIR) + "/" + document.path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << document.path;
    return text.str();
}

// The text as it reads: the man page's \- is a hyphen, and its \fB, \fI,
// \fR and \fP only change the font.
std::string plain(const std::string& text)
{
    return std::regex_replace(std::regex_replace(text, std::regex(R"(\\-)"), "-"),
                              std::regex(R"(\\f[BIRP])"), "");
}

std::set<std::string> longOptionsIn(const std::string& text)
{
    static const std::regex option(R"((^|[^A-Za-z0-9_-])(--[a-z][a-z0-9-]*[a-z0-9]))");
    std::set<std::string> found;
    for (std::sregex_iterator at(text.begin(), text.end(), option), end; at != end; ++at)
        found.insert((*at)[2]);
    return found;
}

// The letters of the short options in every command that runs the filter:
// the words after "quenwick-filter" up to the end of the line or of the
// command.
std::string lettersInCommands(const std::string& text)
{
    static const std::regex command(R"(quenwick-filter(\.exe)?"?[ \t]+([^\n]*))");
    std::string letters;
    for (std::sregex_iterator at(text.begin(), text.end(), command), end; at != end; ++at) {
        std::istringstream words((*at)[2]);
        for (std::string word; words >> word;) {
            if (word.find_first_of("|<>;&") == 0)
                break;
            if (word.size() < 2 || word[0] != '-' || word[1] == '-')
                continue;
            for (size_t k = 1; k < word.size() && std::isalpha(static_cast<unsigned char>(word[k])); ++k)
                letters += word[k];
        }
    }
    return letters;
}

// The texts that describe every option in full: --help, the man page, the
// filter's README and the release READMEs.
const Document fullLists[] = {
    {nullptr, true, {}, {}},
    {"filter/quenwick-filter.1", true, {}, {}},
    {"filter/README.md", true, {}, {}},
    {"docs/README.en.txt", true, {}, {}},
    {"docs/README.ja.txt", true, {}, {}},
};

TEST(OptionDocs, EveryTextAgreesWithTheOptionTable)
{
    const Document documents[] = {
        {nullptr, true, {}, {}},
        {"filter/quenwick-filter.1", true, {}, {}},
        {"filter/README.md", true, {}, {"--install", "--hook-stage", "--all-files"}},
        // The Windows program accepts --drop-attributes, which changes
        // nothing there, so its READMEs leave it out.
        {"docs/README.en.txt", true, {"--drop-attributes"}, {}},
        {"docs/README.ja.txt", true, {"--drop-attributes"}, {}},
        {"README.md", false, {}, {}},
    };
    std::set<std::string> names;
    std::string letters;
    for (const OptionSpec& option : optionTable()) {
        names.insert(std::string("--") + option.name);
        if (option.letter)
            letters += option.letter;
    }
    for (const Document& document : documents) {
        SCOPED_TRACE(document.path ? document.path : "--help");
        const std::string text = plain(textOf(document));
        const std::set<std::string> mentioned = longOptionsIn(text);
        for (const std::string& name : mentioned) {
            EXPECT_TRUE(names.count(name) || document.otherPrograms.count(name))
                << name << " is no option of the filter";
        }
        for (char letter : lettersInCommands(text))
            EXPECT_NE(letters.find(letter), std::string::npos) << "-" << letter << " is no option";
        if (!document.listsEveryOption)
            continue;
        // A list pairs a letter with its name as "-O, --outside-quotes",
        // whatever marks the words (`-O`, `--outside-quotes`; .BR \-O ", " ...).
        const std::string unmarked = std::regex_replace(text, std::regex("[`\"]"), "");
        for (const OptionSpec& option : optionTable()) {
            const std::string name = std::string("--") + option.name;
            if (document.leftOut.count(name))
                continue;
            EXPECT_TRUE(mentioned.count(name)) << name << " is missing";
            if (option.letter) {
                const std::regex pair(std::string("-") + option.letter + R"(\s*,\s*)" + name + "\\b");
                EXPECT_TRUE(std::regex_search(unmarked, pair)) << "-" << option.letter << ", " << name;
            }
        }
    }
}

// Every syntax of the filter's table in every text that describes the
// options, by its --syntax value.
TEST(OptionDocs, EverySyntaxIsDescribed)
{
    for (const Document& document : fullLists) {
        SCOPED_TRACE(document.path ? document.path : "--help");
        const std::string text = plain(textOf(document));
        for (const Syntax& syntax : syntaxes()) {
            const std::string name = syntax.name;
            const bool named = text.find("--syntax " + name) != std::string::npos ||
                               std::regex_search(text, std::regex("\\n  " + name + " +"));
            EXPECT_TRUE(named) << "--syntax " << name << " is not described";
        }
    }
}

// The extensions a walk takes by default, in every text that lists them and
// in the pre-commit hooks, which hand the filter the same files.
TEST(OptionDocs, WalkExtensionsAgreeWithEveryList)
{
    const std::vector<std::string> extensions = walkExtensions();
    for (const Document& document : fullLists) {
        SCOPED_TRACE(document.path ? document.path : "--help");
        const std::string text = plain(textOf(document));
        for (const std::string& extension : extensions)
            EXPECT_TRUE(std::regex_search(text, std::regex("\\*\\." + extension + "([^A-Za-z0-9]|$)")))
                << "*." << extension << " is not listed";
    }
    const Document hooks = {".pre-commit-hooks.yaml", false, {}, {}};
    const std::string yaml = textOf(hooks);
    static const std::regex files(R"(files: '\(\?i\)\\\.\(([a-z|]+)\)\$')");
    int hooksSeen = 0;
    for (std::sregex_iterator at(yaml.begin(), yaml.end(), files), end; at != end; ++at) {
        ++hooksSeen;
        std::set<std::string> listed;
        std::istringstream names((*at)[1]);
        for (std::string name; std::getline(names, name, '|');)
            listed.insert(name);
        EXPECT_EQ(listed, std::set<std::string>(extensions.begin(), extensions.end()));
    }
    EXPECT_EQ(hooksSeen, 2);  // quenwick-check and quenwick-fix
}

}  // namespace
