// The filter's command line: one table of its options, each with its
// letter, its long name, its lines in --help and what it sets, and the parse
// of the arguments into the Options a run follows. Pure: it reads and prints
// nothing, so a run, --help and the tests all work from the same table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "filter/StreamConversion.h"

// What goes to standard output in place of the converted text.
enum class Report {
    none,       // the converted text
    positions,  // --check: FILE:LINE:COLUMN of each change
    classes,    // --classify: every finding with its classes
    diff,       // --diff: a unified diff of what would change
    names,      // --list: the name of each file that would change
};

// How much a run says beyond its errors.
enum class Verbosity {
    quiet,    // -q: no report lines
    normal,
    verbose,  // -v: what became of each file
};

struct Options {
    bool everywhere = false;
    bool inPlace = false;
    Report report = Report::none;
    const char* reportOption = "--check";  // the one given last, for messages
    bool undo = false;
    bool mayDropAttributes = false;
    bool unconverted = false;
    bool converted = false;  // --converted: read as converted before
    bool force = false;
    bool recursive = false;
    // Patterns over the path inside a walked folder; see PathPattern.h.
    std::vector<std::string> include, exclude;
    unsigned jobs = 0;  // files converted at once; 0: one per processor
    Verbosity verbosity = Verbosity::normal;
    std::string stdinName;  // the name standard input goes by, if given
    // The --syntax value: a row of filter/syntax/Syntaxes.h, "auto", or
    // empty for the default (auto for a FILE, the quote rule for standard
    // input unless it is given a name).
    std::string syntax;
    bool keepDate = false;
    bool characterColumns = false;  // --check columns count characters
    std::vector<std::string> files;  // "-" when none is named
};

// The name a FILE argument is reported under: standard input's own name
// when one is given.
std::string reportedAs(const std::string& file, const Options& options);

// The pass the options ask of each text.
Transform transformOf(const Options& options);

// What a command line asks for.
struct Command {
    enum Action { run, help, version, usageError } action = run;
    Options options;
    std::string problem;  // what is wrong, for a usageError
};

// The arguments after the program's name, in order: options wherever they
// stand, FILE arguments, "--" before arguments that are files whatever
// they look like. --help and --version end the parse where they stand.
Command parseCommand(const std::vector<std::string>& arguments);

// One option. A new option is one row here, a member of Options for what it
// sets, and the code that follows that member. An option that takes a value
// names it in argument and sets it through take instead of apply; the value
// follows a long name as "--name=VALUE" or as the next argument, a letter in
// the same argument ("-j4") or as the next one.
struct OptionSpec {
    char letter;       // its short form, or 0 for none
    const char* name;  // its long form, without the leading "--"
    // Its description in --help, lines separated by '\n'.
    const char* help;
    void (*apply)(Command& command);
    const char* argument = nullptr;  // the value's name in --help, or none
    // Sets what the value asks; false, with the command's problem set,
    // for a value the option does not take.
    bool (*take)(Command& command, const std::string& value) = nullptr;
};

// The options in the order --help lists them.
struct OptionTable {
    const OptionSpec* first;
    size_t count;
    const OptionSpec* begin() const { return first; }
    const OptionSpec* end() const { return first + count; }
};
OptionTable optionTable();

// The text of --help and of --version.
std::string usageText();
std::string versionText();
