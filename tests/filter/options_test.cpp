// The filter's command line without the program: what each argument list
// asks for, which combinations are refused with what named, and the option
// table that --help is printed from.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "filter/Options.h"

namespace {

// The options a row expects, as letters: O outside quotes, i in place,
// c --check, C --classify, u --undo, n --unconverted, f --force, d
// --drop-attributes, r --recursive, D --diff, l --list, v --verbose, q
// --quiet, k --keep-date, w --columns=characters, t --converted; then the
// values given, as j=N, +GLOB (--include), -GLOB (--exclude), s=NAME and
// y=LANG (--syntax).
std::string flagsOf(const Options& o)
{
    // Letters are appended in the fixed order of the tests below, not in the order of the
    // arguments, so {"--undo", "-i", "a"} gives "iu". An expected string has to follow this order,
    // and a new option needs its own line here before a row can see it.
    std::string flags;
    if (o.everywhere)
        flags += 'O';
    if (o.inPlace)
        flags += 'i';
    // The report is one field, so at most one of c, C, D and l appears. They are tested at
    // separate places, which decides where each stands: "Cn" for --classify with --unconverted,
    // but "uD" for --undo with --diff.
    if (o.report == Report::positions)
        flags += 'c';
    if (o.report == Report::classes)
        flags += 'C';
    if (o.undo)
        flags += 'u';
    if (o.unconverted)
        flags += 'n';
    if (o.force)
        flags += 'f';
    if (o.mayDropAttributes)
        flags += 'd';
    if (o.recursive)
        flags += 'r';
    if (o.report == Report::diff)
        flags += 'D';
    if (o.report == Report::names)
        flags += 'l';
    // Verbosity is one field too: v and q cannot both appear, and the default adds nothing.
    if (o.verbosity == Verbosity::verbose)
        flags += 'v';
    if (o.verbosity == Verbosity::quiet)
        flags += 'q';
    if (o.keepDate)
        flags += 'k';
    // Only characters leaves a mark. With --columns bytes the string is the same as with no
    // --columns at all.
    if (o.characterColumns)
        flags += 'w';
    if (o.converted)
        flags += 't';
    // Zero stands for no --jobs given; it cannot be mistaken for a request, since -j0 is refused.
    // From here on each value brings its own leading space, so "-j4" alone gives " j=4" and "-rj3"
    // gives "r j=3".
    if (o.jobs)
        flags += " j=" + std::to_string(o.jobs);
    // All the include patterns come before all the exclude patterns. Order within each list is
    // kept, but how the two kinds were mixed on the command line does not show.
    for (const std::string& glob : o.include)
        flags += " +" + glob;
    for (const std::string& glob : o.exclude)
        flags += " -" + glob;
    if (!o.stdinName.empty())
        flags += " s=" + o.stdinName;
    // The word is shown as stored, so an explicit "auto" gives " y=auto" and differs from no
    // --syntax, which gives nothing.
    if (!o.syntax.empty())
        flags += " y=" + o.syntax;
    return flags;
}

// One argument list that must be accepted, with the whole outcome it must have: an option set by
// mistake fails the row just as a missing one does.
struct RunRow {
    const char* what;
    std::vector<std::string> args;
    // Compared for equality with what flagsOf returns, including the space before each value.
    const char* flags;
    // In the order given. Where the arguments name no file, this is {"-"}, standard input.
    std::vector<std::string> files;
};

TEST(Options, ArgumentsThatRun)
{
    const RunRow rows[] = {
        {"nothing: standard input", {}, "", {"-"}},
        {"a letter", {"-O", "a"}, "O", {"a"}},
        {"letters combine", {"-Oi", "a"}, "Oi", {"a"}},
        {"long names", {"--outside-quotes", "--in-place", "a"}, "Oi", {"a"}},
        {"options after files", {"a", "-O", "b"}, "O", {"a", "b"}},
        {"-- makes the rest files", {"--", "-O", "--check", "-"}, "", {"-O", "--check", "-"}},
        {"- is standard input among files", {"a", "-", "b"}, "", {"a", "-", "b"}},
        {"an empty argument is a file", {""}, "", {""}},
        {"--check", {"--check", "a"}, "c", {"a"}},
        {"--classify", {"--classify", "a"}, "C", {"a"}},
        {"--classify keeps its classes after --check", {"--classify", "--check"}, "C", {"-"}},
        {"--undo with -i", {"--undo", "-i", "a"}, "iu", {"a"}},
        {"--undo with -O from a pipe", {"-O", "--undo"}, "Ou", {"-"}},
        {"the rest",
         {"--unconverted", "--force", "--drop-attributes", "-i", "a"},
         "infd",
         {"a"}},
        {"--unconverted with --classify", {"--classify", "--unconverted", "a"}, "Cn", {"a"}},
        {"a walk", {"-r", "src"}, "r", {"src"}},
        {"a long value after =", {"--include=*.c", "-r", "a"}, "r +*.c", {"a"}},
        {"a long value as the next argument", {"--exclude", "build/", "a"}, " -build/", {"a"}},
        {"patterns repeat in order", {"--include", "*.c", "--include=*.h", "--exclude=x/"}, " +*.c +*.h -x/",
         {"-"}},
        {"a value that looks like an option", {"--include", "-O", "a"}, " +-O", {"a"}},
        {"a letter's value in its argument", {"-j4", "a"}, " j=4", {"a"}},
        {"a letter's value as the next argument", {"-j", "12", "a"}, " j=12", {"a"}},
        {"a letter with a value ends its group", {"-rj3", "a"}, "r j=3", {"a"}},
        {"--jobs", {"--jobs=256", "a"}, " j=256", {"a"}},
        {"--diff", {"--diff", "a"}, "D", {"a"}},
        {"--diff with --undo", {"--undo", "--diff", "a"}, "uD", {"a"}},
        {"-l", {"-l", "a"}, "l", {"a"}},
        {"the report given last holds", {"--check", "--diff", "--list", "a"}, "l", {"a"}},
        {"-v", {"-v", "-i", "a"}, "iv", {"a"}},
        {"-q", {"-q", "--check", "a"}, "cq", {"a"}},
        {"--stdin-filename", {"--stdin-filename", "x.pl"}, " s=x.pl", {"-"}},
        {"--keep-date", {"-i", "--keep-date", "a"}, "ik", {"a"}},
        {"--columns=characters", {"--check", "--columns=characters", "a"}, "cw", {"a"}},
        {"--columns bytes", {"--columns", "bytes", "a"}, "", {"a"}},
        {"--converted", {"--converted", "-i", "a"}, "it", {"a"}},
        {"--syntax of a table row", {"--syntax=quotes", "a"}, " y=quotes", {"a"}},
        {"--syntax auto", {"--syntax", "auto", "-"}, " y=auto", {"-"}},
        {"the --syntax given last holds", {"--syntax=auto", "--syntax", "quotes"}, " y=quotes", {"-"}},
    };
    for (const RunRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Command command = parseCommand(row.args);
        // An assertion that ends the test: after a refusal the options mean nothing, so the rows
        // that follow are not tried either. The message of the refusal is printed with the
        // failure.
        ASSERT_EQ(command.action, Command::run) << command.problem;
        EXPECT_EQ(flagsOf(command.options), row.flags);
        // Compared as a sequence, so a reordered, dropped or added name fails. "-" and the empty
        // argument stay in the list as they were written.
        EXPECT_EQ(command.options.files, row.files);
    }
}

// One argument list that must not lead to a run: it asks for help or the version, or it is
// refused.
struct StopRow {
    const char* what;
    std::vector<std::string> args;
    Command::Action action;
    // For a usage error, what its message names; the given argument or the
    // options that exclude each other.
    std::vector<std::string> mentions;
    // Text the message must not contain, or null where the row has no such demand. It catches a
    // message that blames the wrong thing: -i with --classify must not speak of --check, and
    // "--bogus=1" must be named without its "=1".
    const char* never;
};

TEST(Options, ArgumentsThatStopBeforeAnyFile)
{
    const StopRow rows[] = {
        {"--help", {"--help"}, Command::help, {}, nullptr},
        {"-h", {"-h"}, Command::help, {}, nullptr},
        {"help in a group of letters", {"-Oh"}, Command::help, {}, nullptr},
        {"help ends the parse", {"--help", "--bogus", "-i", "-"}, Command::help, {}, nullptr},
        {"--version", {"a", "--version"}, Command::version, {}, nullptr},
        {"an unknown option", {"--bogus", "--help"}, Command::usageError, {"'--bogus'"}, nullptr},
        {"no abbreviations", {"--chec"}, Command::usageError, {"'--chec'"}, nullptr},
        {"names are told apart by case", {"--Check"}, Command::usageError, {"'--Check'"}, nullptr},
        {"an unknown letter", {"-x"}, Command::usageError, {"'x' in '-x'"}, nullptr},
        {"an unknown letter after a known one", {"-Ox"}, Command::usageError, {"'x' in '-Ox'"},
         nullptr},
        {"a dash among letters", {"-O-"}, Command::usageError, {"'-' in '-O-'"}, "option '--'"},
        {"--check with -i", {"--check", "-i", "a"}, Command::usageError,
         {"--check", "--in-place"}, nullptr},
        {"--classify with -i", {"-i", "--classify", "a"}, Command::usageError,
         {"--classify", "--in-place"}, "--check"},
        {"--check with --undo", {"--check", "--undo"}, Command::usageError, {"--check", "--undo"},
         nullptr},
        {"--classify with --undo", {"--classify", "--undo"}, Command::usageError,
         {"--classify", "--undo"}, "--check"},
        {"-i without a file", {"-i"}, Command::usageError, {"standard input"}, nullptr},
        {"-i with standard input", {"-i", "a", "-"}, Command::usageError, {"standard input"},
         nullptr},
        {"a value for an option without one", {"--check=yes"}, Command::usageError,
         {"'--check' takes no value"}, nullptr},
        {"no value at the end", {"a", "--include"}, Command::usageError,
         {"'--include' needs a value (GLOB)"}, nullptr},
        {"no value for a letter at the end", {"-rj"}, Command::usageError, {"'-j' needs a value (N)"},
         nullptr},
        {"no jobs", {"-j0"}, Command::usageError, {"from 1 to 256", "'0'"}, nullptr},
        {"too many jobs", {"--jobs=257"}, Command::usageError, {"'257'"}, nullptr},
        {"jobs that are no number", {"-j", "x4"}, Command::usageError, {"'x4'"}, nullptr},
        {"an empty pattern", {"--exclude="}, Command::usageError, {"not empty"}, nullptr},
        {"an empty name", {"--stdin-filename", ""}, Command::usageError, {"--stdin-filename"}, nullptr},
        {"columns of no kind", {"--columns=lines"}, Command::usageError,
         {"bytes or characters", "'lines'"}, nullptr},
        {"-q with -v", {"-q", "-v"}, Command::usageError, {"--quiet and --verbose"}, nullptr},
        {"-v with -q in one group", {"-vq"}, Command::usageError, {"--quiet and --verbose"}, nullptr},
        {"--diff with -i", {"--diff", "-i", "a"}, Command::usageError, {"--diff and --in-place"},
         nullptr},
        {"--list with -i", {"-i", "-l", "a"}, Command::usageError, {"--list and --in-place"}, nullptr},
        {"an unknown option with a value", {"--bogus=1"}, Command::usageError, {"'--bogus'"}, "=1"},
        {"--unconverted with --converted", {"--converted", "--unconverted", "a"}, Command::usageError,
         {"--unconverted and --converted"}, nullptr},
        {"a syntax of no row", {"--syntax=cobol"}, Command::usageError, {"'cobol'", "auto", "quotes"}, nullptr},
        {"names of syntaxes are told apart by case", {"--syntax", "Quotes"}, Command::usageError, {"'Quotes'"},
         nullptr},
    };
    for (const StopRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Command command = parseCommand(row.args);
        // The checks of one row do not stop the test, so a wrong action still lets its message and
        // the later rows be checked.
        EXPECT_EQ(command.action, row.action) << command.problem;
        // Each part may stand anywhere in the message, so the wording around it is free to change;
        // the quotes inside a part such as "'x' in '-Ox'" are required. Rows for help and version
        // list no parts.
        for (const std::string& part : row.mentions)
            EXPECT_NE(command.problem.find(part), std::string::npos) << command.problem;
        if (row.never) {
            EXPECT_EQ(command.problem.find(row.never), std::string::npos) << command.problem;
        }
    }
}

// How the options choose the transform: --undo wins over --unconverted when both are given, and -O
// has no influence on the choice.
TEST(Options, EachPassFollowsItsOptions)
{
    struct Row {
        std::vector<std::string> args;
        Transform transform;
    };
    const Row rows[] = {
        {{}, Transform::convert},
        {{"-O"}, Transform::convert},
        {{"--unconverted"}, Transform::convertUnconverted},
        {{"--undo"}, Transform::undo},
        {{"--undo", "--unconverted"}, Transform::undo},
    };
    for (const Row& row : rows) {
        const Command command = parseCommand(row.args);
        ASSERT_EQ(command.action, Command::run);
        // The rows have no description of their own, so the argument list itself is printed to
        // tell which one failed.
        EXPECT_EQ(transformOf(command.options), row.transform) << testing::PrintToString(row.args);
    }
}

// A value each option that takes one accepts.
std::string sampleValue(const OptionSpec& option)
{
    const std::string name = option.name;
    // A new option that accepts only certain values needs a case here, or "x.c" is refused and the
    // table test fails. The value should also show in flagsOf: "characters" does, while "bytes"
    // would leave the string empty and the comparisons of spellings would prove nothing.
    return name == "jobs" ? "3" : name == "columns" ? "characters" : name == "syntax" ? "quotes" : "x.c";
}

// A letter or a name given twice would leave one of its rows unreachable;
// a letter does what its long name does, and a value is taken after "="
// as it is as the next argument.
TEST(Options, EveryLetterAndNameIsOneOption)
{
    std::set<char> letters;
    std::set<std::string> names;
    for (const OptionSpec& option : optionTable()) {
        SCOPED_TRACE(option.name);
        // The second member is false when the name was already in the set, which is how a
        // duplicate row is found.
        EXPECT_TRUE(names.insert(option.name).second);
        // Together these two lines demand that a row with an argument has take and no apply, and a
        // row without one has apply and no take.
        EXPECT_EQ(option.argument != nullptr, option.take != nullptr);
        EXPECT_EQ(option.apply == nullptr, option.take != nullptr);
        std::vector<std::string> value;
        if (option.argument)
            value.push_back(sampleValue(option));
        std::vector<std::string> args = {std::string("--") + option.name};
        args.insert(args.end(), value.begin(), value.end());
        // A file is always given because --in-place is refused on standard input. For the jobs row
        // the list is now {"--jobs", "3", "file"}.
        args.push_back("file");
        const Command named = parseCommand(args);
        // Not a demand for run: the rows for help and version rightly end with actions of their
        // own.
        EXPECT_NE(named.action, Command::usageError) << named.problem;
        if (option.argument) {
            const Command joined = parseCommand({std::string("--") + option.name + "=" + value[0], "file"});
            EXPECT_EQ(flagsOf(joined.options), flagsOf(named.options));
        }
        // Options without a letter leave here, so checks that concern every option must stand
        // above this line.
        if (!option.letter)
            continue;
        EXPECT_TRUE(letters.insert(option.letter).second) << option.letter;
        // Only the first word changes; value and file stay, so "--jobs" "3" "file" becomes "-j"
        // "3" "file".
        args[0] = std::string("-") + option.letter;
        const Command lettered = parseCommand(args);
        // Equal actions also cover -h, which must ask for help just as --help does.
        EXPECT_EQ(lettered.action, named.action);
        EXPECT_EQ(flagsOf(lettered.options), flagsOf(named.options));
    }
}

// --help fits a terminal of 80 columns, however long a description is.
TEST(Options, UsageFitsEightyColumns)
{
    std::istringstream usage(usageText());
    std::string line;
    // The limit of 79 leaves the last column free. getline has removed the newline, and size
    // counts bytes, which equal columns only while the text is ASCII.
    while (std::getline(usage, line))
        EXPECT_LE(line.size(), 79u) << line;
}

}  // namespace
