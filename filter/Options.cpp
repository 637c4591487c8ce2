// The option table and the parse of the command line.
#include "filter/Options.h"

#include "filter/Program.h"

namespace {

const char kUsageStart[] =
    "Usage: quenwick-filter [OPTION]... [FILE]...\n"
    "Add a backslash after every Shift-JIS (code page 932) character whose\n"
    "second byte is 0x5C, inside single- or double-quoted ranges, and write\n"
    "the result to standard output. Without FILE, or when FILE is -, read\n"
    "standard input. Each file starts outside quotes.\n"
    "\n"
    "A long option's value follows it after '=' or as the next argument\n"
    "(--include=GLOB, --include GLOB), a letter's in the same argument or as\n"
    "the next one (-j4, -j 4).\n"
    "\n";

const char kUsageEnd[] =
    "\n"
    "The conversion is right for programs that read the bytes without knowing\n"
    "Shift-JIS. It is wrong for UTF-8 and UTF-16 text, for sources whose\n"
    "language decodes Shift-JIS itself, and for formats that double a quote\n"
    "instead of escaping it (standard SQL, CSV). So a FILE is refused, left\n"
    "as it is with one message and exit status 2, when its first 64 KiB show\n"
    "a byte-order mark, UTF-16 or UTF-32, valid UTF-8 beyond ASCII, EUC-JP,\n"
    "GBK or Big5 text that is no valid code page 932, or a Shift-JIS encoding\n"
    "declared for the file's language: a Python or Ruby coding line, PHP's\n"
    "declare(encoding=...) or Perl's use encoding. The language is told by a\n"
    "#! line, else by the name's extension; a Perl, sh or C file is converted\n"
    "whatever its coding line says, and for standard input or a file of\n"
    "unknown language every declaration counts.\n"
    "\n"
    "A FILE that holds a NUL byte in its first 64 KiB is binary: it is\n"
    "refused like those unless --force is given, and a walk passes over it.\n"
    "\n"
    "With -i a FILE is also left as it is, with a message and exit status 2,\n"
    "when it is marked read-only (its owner may not write it, or it has the\n"
    "read-only attribute: chmod u+w or attrib -r clears the mark), and when\n"
    "another program changes it while it is converted. A symbolic link is\n"
    "followed; a FILE with other hard links is rewritten under its own name\n"
    "alone, and a message says that the others keep the old text.\n"
    "\n"
    "Quotes know no syntax: a quote in a comment opens a range, and two\n"
    "backslashes before a quote still escape it.\n"
    "\n"
    "A walk (-r) takes the files named *.pl *.pm *.t *.cgi *.php *.phtml *.inc\n"
    "*.c *.h *.cc *.cpp *.cxx *.hpp *.hh *.sh *.bash *.py *.pyw *.rb *.awk\n"
    "*.sed *.ini *.cfg *.conf (any case). A FILE named on the command line is\n"
    "always taken. GLOB is matched against the path below the walked folder,\n"
    "with / between folders: * and ? stand for any characters but /, ** for\n"
    "any folders; a GLOB without / matches a name in any folder, and one that\n"
    "ends in / only folders. Exclusions win over inclusions.\n"
    "\n"
    "Exit status: 0 on success (with --check, --classify, --diff or --list:\n"
    "nothing would change; 'backslash follows' findings alone count as no\n"
    "change), 1 with those options when some file would change, 2 on any\n"
    "error or refused file; over a tree, the highest of its files.\n";

// Where the descriptions start in --help.
constexpr size_t kHelpColumn = 24;

Command& usageProblem(Command& command, const std::string& problem)
{
    command.action = Command::usageError;
    command.problem = problem;
    return command;
}

// The report forms that print lines exclude each other: the one given last
// holds, but for --check after --classify, which keeps the classes.
void setReport(Command& c, Report report, const char* option)
{
    c.options.report = report;
    c.options.reportOption = option;
}

void setVerbosity(Command& c, Verbosity verbosity)
{
    const Verbosity before = c.options.verbosity;
    if (before != Verbosity::normal && before != verbosity)
        usageProblem(c, "--quiet and --verbose exclude each other");
    c.options.verbosity = verbosity;
}

bool nonEmpty(Command& c, const std::string& value, const char* option)
{
    if (!value.empty())
        return true;
    usageProblem(c, std::string(option) + " needs a value that is not empty");
    return false;
}

bool pattern(Command& c, const std::string& glob, std::vector<std::string>& patterns)
{
    patterns.push_back(glob);
    return nonEmpty(c, glob, "a pattern of --include or --exclude");
}

constexpr unsigned kMostJobs = 256;

bool takeJobs(Command& c, const std::string& value)
{
    unsigned n = 0;
    bool digits = !value.empty();
    for (char d : value) {
        digits = digits && d >= '0' && d <= '9' && n <= kMostJobs;
        n = n * 10 + static_cast<unsigned>(d - '0');
    }
    if (digits && n >= 1 && n <= kMostJobs) {
        c.options.jobs = n;
        return true;
    }
    usageProblem(c, "--jobs takes a number from 1 to " + std::to_string(kMostJobs) + ", not '" +
                        value + "'");
    return false;
}

bool takeColumns(Command& c, const std::string& value)
{
    if (value == "bytes" || value == "characters") {
        c.options.characterColumns = value == "characters";
        return true;
    }
    usageProblem(c, "--columns takes bytes or characters, not '" + value + "'");
    return false;
}

const OptionSpec kOptions[] = {
    {'O', "outside-quotes", "treat the whole text, not only quoted ranges",
     [](Command& c) { c.options.everywhere = true; }},
    {'i', "in-place",
     "rewrite each FILE instead of writing to standard\n"
     "output (an unchanged file is left alone); a file\n"
     "whose owner or extended attributes (ACLs, file\n"
     "capabilities) cannot be kept is left unchanged",
     [](Command& c) { c.options.inPlace = true; }},
    {0, "drop-attributes", "with -i, rewrite such a file all the same",
     [](Command& c) { c.options.mayDropAttributes = true; }},
    {0, "undo",
     "take out the backslash after each such character\n"
     "where the same rules would have added it and a\n"
     "backslash follows; undoes the conversion of any\n"
     "text that had no backslash right after one, and\n"
     "every --unconverted conversion",
     [](Command& c) { c.options.undo = true; }},
    {0, "unconverted",
     "the text was never converted: every such character\n"
     "gets its backslash even where one already follows,\n"
     "which is then the author's own escape (as \\n right\n"
     "after the character); never use it on a text that\n"
     "may have been converted before",
     [](Command& c) { c.options.unconverted = true; }},
    {0, "check",
     "convert nothing; print FILE:LINE:COLUMN of every\n"
     "character that would get a backslash (LINE counts\n"
     "LF bytes, COLUMN is the byte column of the\n"
     "character's first byte, both from 1); a FILE name\n"
     "with control bytes is quoted as for a shell",
     [](Command& c) {
         // After --classify the classes stay; only the name in messages follows.
         setReport(c, c.options.report == Report::classes ? Report::classes : Report::positions,
                   "--check");
     }},
    {0, "classify",
     "as --check, adding ': CLASSES' to each line:\n"
     "'in quotes' or 'outside quotes' (with -O);\n"
     "'line end' when a CR or LF follows, so the\n"
     "backslash would end the line; 'backslash\n"
     "follows' for characters that already have one\n"
     "right after them (converted before, or an escape\n"
     "such as \\n): listed, but they change nothing\n"
     "unless --unconverted is given",
     [](Command& c) { setReport(c, Report::classes, "--classify"); }},
    {0, "force", "convert a text that would be refused",
     [](Command& c) { c.options.force = true; }},
    {'r', "recursive",
     "walk each FILE that is a folder, in name order,\n"
     "taking the files of the extensions below; .git,\n"
     ".hg and .svn folders and the symbolic links found\n"
     "there are passed over, and so is a file with a NUL\n"
     "byte in its first 64 KiB",
     [](Command& c) { c.options.recursive = true; }},
    {0, "include",
     "in a walk, take the files that match GLOB instead\n"
     "of those extensions; may be repeated",
     nullptr, "GLOB",
     [](Command& c, const std::string& glob) { return pattern(c, glob, c.options.include); }},
    {0, "exclude",
     "in a walk, leave out the files and folders that\n"
     "match GLOB; may be repeated",
     nullptr, "GLOB",
     [](Command& c, const std::string& glob) { return pattern(c, glob, c.options.exclude); }},
    {'j', "jobs",
     "check up to N files at once (1 to 256; default:\n"
     "one per processor) for --check, --classify, --diff\n"
     "and --list; what is printed and the exit status are\n"
     "those of one file at a time",
     nullptr, "N", takeJobs},
    {0, "diff",
     "convert nothing; print a unified diff of what would\n"
     "change (--- a/FILE, +++ b/FILE), for patch -p1",
     [](Command& c) { setReport(c, Report::diff, "--diff"); }},
    {'l', "list",
     "convert nothing; print the name of each file that\n"
     "would change",
     [](Command& c) { setReport(c, Report::names, "--list"); }},
    {'v', "verbose",
     "with -i, name each file rewritten or left alone;\n"
     "name each binary file a walk passes over",
     [](Command& c) { setVerbosity(c, Verbosity::verbose); }},
    {'q', "quiet",
     "print no report lines; only the exit status tells",
     [](Command& c) { setVerbosity(c, Verbosity::quiet); }},
    {0, "stdin-filename",
     "report standard input as NAME, and tell its\n"
     "language by NAME",
     nullptr, "NAME",
     [](Command& c, const std::string& name) {
         c.options.stdinName = name;
         return nonEmpty(c, name, "--stdin-filename");
     }},
    {0, "keep-date", "with -i, keep each file's modification time",
     [](Command& c) { c.options.keepDate = true; }},
    {0, "columns",
     "count the COLUMN of --check and --classify in\n"
     "bytes (the default) or in characters, a\n"
     "double-byte character and every other byte (a\n"
     "tab too) counting one",
     nullptr, "WHICH", takeColumns},
    {'h', "help", "show this help and exit", [](Command& c) { c.action = Command::help; }},
    {0, "version", "show the version and exit", [](Command& c) { c.action = Command::version; }},
};

const OptionSpec* withName(const std::string& name)
{
    for (const OptionSpec& option : kOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

const OptionSpec* withLetter(char letter)
{
    for (const OptionSpec& option : kOptions)
        if (option.letter != 0 && letter == option.letter)
            return &option;
    return nullptr;
}

Command usageError(const std::string& problem)
{
    Command command;
    return usageProblem(command, problem);
}

// The combinations that cannot run, once every option is known.
Command checked(Command command)
{
    Options& options = command.options;
    const bool findings = options.report == Report::positions || options.report == Report::classes;
    if (options.inPlace && options.report != Report::none)
        return usageError(std::string(options.reportOption) + " and --in-place exclude each other");
    if (options.undo && findings)
        return usageError(std::string(options.reportOption) + " and --undo exclude each other");
    if (options.files.empty())
        options.files.push_back("-");
    if (options.inPlace) {
        for (const std::string& name : options.files)
            if (name == "-")
                return usageError("standard input cannot be rewritten in place");
    }
    return command;
}

// Applies one option; value is what follows "=" in a long one, if any.
// next hands out the argument after this one for a value that stands there.
template <class Next>
void applyOption(Command& command, const OptionSpec& option, const std::string& given,
                 const std::string* value, Next next)
{
    if (!option.take) {
        if (value) {
            usageProblem(command, "option '" + given + "' takes no value");
            return;
        }
        option.apply(command);
        return;
    }
    if (value) {
        option.take(command, *value);
        return;
    }
    const std::string* following = next();
    if (!following) {
        usageProblem(command, "option '" + given + "' needs a value (" + option.argument + ")");
        return;
    }
    option.take(command, *following);
}

}  // namespace

std::string reportedAs(const std::string& file, const Options& options)
{
    return file == "-" && !options.stdinName.empty() ? options.stdinName : file;
}

Transform transformOf(const Options& options)
{
    if (options.undo)
        return Transform::undo;
    return options.unconverted ? Transform::convertUnconverted : Transform::convert;
}

Command parseCommand(const std::vector<std::string>& arguments)
{
    Command command;
    bool onlyFiles = false;
    size_t at = 0;
    auto next = [&]() -> const std::string* {
        return at + 1 < arguments.size() ? &arguments[++at] : nullptr;
    };
    for (; at < arguments.size(); ++at) {
        const std::string& arg = arguments[at];
        if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
            command.options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        if (arg[1] == '-') {
            const size_t equals = arg.find('=');
            const std::string given = arg.substr(0, equals);
            const OptionSpec* option = withName(given.substr(2));
            if (!option)
                return usageError("unknown option '" + given + "'");
            const std::string value = equals == std::string::npos ? std::string() : arg.substr(equals + 1);
            applyOption(command, *option, given, equals == std::string::npos ? nullptr : &value, next);
        } else {
            for (size_t c = 1; c < arg.size() && command.action == Command::run; ++c) {
                const OptionSpec* option = withLetter(arg[c]);
                if (!option)
                    return usageError(std::string("unknown option letter '") + arg[c] + "' in '" + arg +
                                      "'");
                // A letter's value is the rest of its argument, or the next one.
                const std::string rest = arg.substr(c + 1);
                const bool valueHere = option->take && !rest.empty();
                applyOption(command, *option, std::string("-") + arg[c], valueHere ? &rest : nullptr, next);
                if (option->take)
                    break;
            }
        }
        if (command.action != Command::run)
            return command;
    }
    return checked(command);
}

OptionTable optionTable()
{
    return {kOptions, sizeof kOptions / sizeof kOptions[0]};
}

std::string usageText()
{
    std::string text = kUsageStart;
    for (const OptionSpec& option : kOptions) {
        std::string line = "  ";
        line += option.letter ? std::string("-") + option.letter + ", " : std::string("    ");
        line += std::string("--") + option.name;
        if (option.argument)
            line += std::string("=") + option.argument;
        // A long option that reaches the column starts its text on the next line.
        if (line.size() >= kHelpColumn)
            line += "\n" + std::string(kHelpColumn, ' ');
        else
            line.append(kHelpColumn - line.size(), ' ');
        text += line;
        for (const char* at = option.help; *at; ++at) {
            text += *at;
            if (*at == '\n')
                text.append(kHelpColumn, ' ');
        }
        text += '\n';
    }
    return text + kUsageEnd;
}

std::string versionText()
{
    return std::string(kProgram) + " " + QUENWICK_VERSION + "\n";
}
