// The option table and the parse of the command line.
#include "filter/Options.h"

#include "filter/Program.h"
#include "filter/syntax/Syntaxes.h"

namespace {

// Turns the argument list into a Command and builds the --help text, both from the table kOptions.
// parseCommand finds an option's row, and applyOption runs the row's apply or take, which write
// into the Command. Errors travel in that same Command: usageProblem changes its action, and the
// parse stops once the action is no longer run. checked comes last, because conflicts between
// options show only when all of them are known. usageText goes over the same rows, then over the
// syntaxes.
const char kUsageStart[] =
    "Usage: quenwick-filter [OPTION]... [FILE]...\n"
    "Add a backslash after every Shift-JIS (code page 932) character whose\n"
    "second byte is 0x5C where the file's language reads a backslash as an\n"
    "escape (see Languages below), or for a text of no known language inside\n"
    "single- or double-quoted ranges, and write the result to standard output.\n"
    "Without FILE, or when FILE is -, read standard input. Each file starts\n"
    "outside quotes.\n"
    "\n"
    "A long option's value follows it after '=' or as the next argument\n"
    "(--include=GLOB, --include GLOB), a letter's in the same argument or as\n"
    "the next one (-j4, -j 4).\n"
    "\n";

// The walk's patterns are spelled out by hand here, while the extensions listed under Languages
// come from languageExtensions. A change to what a walk takes has to be made in this text too.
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
    "The quote rule knows no syntax: a quote in a comment opens a range, and\n"
    "two backslashes before a quote still escape it.\n"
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

const char kLanguagesStart[] =
    "\n"
    "Languages (--syntax LANG):\n";

// The lines carry no indentation of their own: appendEntry pads each one to kHelpColumn.
const char kAutoHelp[] =
    "the default for a FILE: the language of its #!\n"
    "line (perl, php, sh, bash, dash, ksh, ...), else of\n"
    "its name (the extensions below, any case); a text\n"
    "of no language below takes the quote rule";

const char kLanguagesEnd[] =
    "\n"
    "With a language, -O still treats every such character, and --undo takes\n"
    "out what the same language and -O would have added.\n"
    "\n"
    "Converted before, or never? A character with a backslash right after it\n"
    "holds either the backslash an earlier conversion added or stands before\n"
    "the author's own escape (\"X\\n\"). With a language the file decides for\n"
    "itself: one such character where the language escapes, with no backslash\n"
    "after it, shows the file was never converted, and every such character\n"
    "gets its backslash; any other file is read as converted before, so a\n"
    "second run adds nothing. A regular file is read once to decide, a pipe by\n"
    "its first MiB (a pipe that shows nothing there is read as converted).\n"
    "--unconverted and --converted choose either reading. The quote rule\n"
    "always reads a text as converted before.\n";

// Where the descriptions start in --help.
constexpr size_t kHelpColumn = 24;

// Changes the caller's Command in place and stops nothing by itself; parseCommand notices the new
// action after applyOption returns. A later problem replaces an earlier one.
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
    // Both fields change together so that messages name the option typed last: after --classify
    // --check the report is still classes, but reportOption is "--check".
    c.options.report = report;
    c.options.reportOption = option;
}

void setVerbosity(Command& c, Verbosity verbosity)
{
    const Verbosity before = c.options.verbosity;
    // Repeating the same option is fine, so -q -q passes while -q -v is a problem. The second
    // value is still stored below, but the command is a usageError by then.
    if (before != Verbosity::normal && before != verbosity)
        usageProblem(c, "--quiet and --verbose exclude each other");
    c.options.verbosity = verbosity;
}

// An empty value is different from a missing one: "--include=" arrives here as an empty string,
// while an --include with nothing after it is caught in applyOption.
bool nonEmpty(Command& c, const std::string& value, const char* option)
{
    if (!value.empty())
        return true;
    usageProblem(c, std::string(option) + " needs a value that is not empty");
    return false;
}

bool pattern(Command& c, const std::string& glob, std::vector<std::string>& patterns)
{
    // The glob is stored before it is tested. An empty one therefore stays in the list, but the
    // usageError set on the next line ends the parse.
    patterns.push_back(glob);
    return nonEmpty(c, glob, "a pattern of --include or --exclude");
}

// The help text of --jobs names this limit as a plain number, so the two have to change together.
constexpr unsigned kMostJobs = 256;

bool takeJobs(Command& c, const std::string& value)
{
    unsigned n = 0;
    bool digits = !value.empty();
    for (char d : value) {
        // n is tested before the next digit goes in, so it cannot wrap unnoticed. "300" leaves the
        // loop with digits true and n = 300, which the range test below refuses; "30000" turns
        // digits false at its fourth character, where n is already 300. Once false, digits stays
        // false, whatever n becomes.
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

bool takeSyntax(Command& c, const std::string& value)
{
    // "auto" is accepted apart from the table's names. The value is kept as text, so choosing the
    // syntax is left to whoever reads options.syntax.
    if (value == "auto" || syntaxNamed(value)) {
        c.options.syntax = value;
        return true;
    }
    // The message lists the names from syntaxes(), so a new syntax shows up in it without a change
    // here.
    std::string names = "auto";
    for (const Syntax& syntax : syntaxes())
        names += std::string(", ") + syntax.name;
    usageProblem(c, "--syntax takes " + names + ", not '" + value + "'");
    return false;
}

bool takeColumns(Command& c, const std::string& value)
{
    if (value == "bytes" || value == "characters") {
        // Assigned either way, not just set to true, so the last --columns holds: characters
        // followed by bytes ends as false.
        c.options.characterColumns = value == "characters";
        return true;
    }
    usageProblem(c, "--columns takes bytes or characters, not '" + value + "'");
    return false;
}

// Row order is the order in --help. A row with a take leaves apply null, which is fine because
// applyOption tests take first; a row without a take must have an apply. The lambdas capture
// nothing, which is what lets them convert to the plain function pointers of OptionSpec.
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
     "may have been converted before. Without it or\n"
     "--converted a file of a known language is read as\n"
     "what it shows tells (see Languages below)",
     [](Command& c) { c.options.unconverted = true; }},
    {0, "converted",
     "the text may have been converted before: a\n"
     "backslash right after such a character is taken as\n"
     "the added one (the quote rule always reads so)",
     [](Command& c) { c.options.converted = true; }},
    {0, "syntax",
     "convert by the rules of LANG (see Languages below);\n"
     "auto, the default for a FILE, tells the language by\n"
     "the file's #! line or name; standard input keeps\n"
     "the quote rule unless it is given a name",
     nullptr, "LANG", takeSyntax},
    {0, "check",
     "convert nothing; print FILE:LINE:COLUMN of every\n"
     "character that would get a backslash (LINE counts\n"
     "LF bytes, COLUMN is the byte column of the\n"
     "character's first byte, both from 1); a FILE name\n"
     "with control bytes is quoted as for a shell; a\n"
     "character no backslash mends is listed with its\n"
     "class (': C line splice')",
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
     "unless the text is read as never converted; with\n"
     "a language its context ('in a C string'), ': left\n"
     "alone' where the language reads the 0x5C as it\n"
     "stands, and the class of a character that no\n"
     "backslash mends ('C line splice')",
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
     "name each binary file a walk passes over; name the\n"
     "syntax each file is read by and whether it was\n"
     "converted before",
     [](Command& c) { setVerbosity(c, Verbosity::verbose); }},
    {'q', "quiet",
     "print no report lines; only the exit status tells",
     [](Command& c) { setVerbosity(c, Verbosity::quiet); }},
    {0, "stdin-filename",
     "report standard input as NAME, and tell its\n"
     "language by NAME",
     nullptr, "NAME",
     [](Command& c, const std::string& name) {
         // reportedAs reads an empty stdinName as "no name given", so an empty NAME has to be
         // refused here or the option would silently do nothing.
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

// Only the full name matches; an abbreviation such as --verb finds no row and ends as an unknown
// option. The pointer leads into the static table, so it stays valid.
const OptionSpec* withName(const std::string& name)
{
    for (const OptionSpec& option : kOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

// Rows without a short form hold letter 0. Skipping them keeps a NUL character in an argument from
// matching the first such row.
const OptionSpec* withLetter(char letter)
{
    for (const OptionSpec& option : kOptions)
        if (option.letter != 0 && letter == option.letter)
            return &option;
    return nullptr;
}

// Starts from a fresh Command, so the options parsed so far are dropped; usageProblem, by
// contrast, keeps them.
Command usageError(const std::string& problem)
{
    Command command;
    return usageProblem(command, problem);
}

// The combinations that cannot run, once every option is known.
Command checked(Command command)
{
    Options& options = command.options;
    // Only the two forms that list positions conflict with --undo; --undo --diff and --undo --list
    // pass.
    const bool findings = options.report == Report::positions || options.report == Report::classes;
    // reportOption is read only when a report was asked for, so its default "--check" never
    // appears in a message for an option nobody typed.
    if (options.inPlace && options.report != Report::none)
        return usageError(std::string(options.reportOption) + " and --in-place exclude each other");
    if (options.undo && findings)
        return usageError(std::string(options.reportOption) + " and --undo exclude each other");
    if (options.unconverted && options.converted)
        return usageError("--unconverted and --converted exclude each other");
    // Has to come before the in-place test: -i without a FILE becomes -i on "-" and is refused
    // there.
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
        // The pointer tells whether a value was given, not whether it holds anything: "--quiet="
        // passes a pointer to an empty string and is refused as well.
        if (value) {
            usageProblem(command, "option '" + given + "' takes no value");
            return;
        }
        option.apply(command);
        return;
    }
    if (value) {
        // The result of take can be ignored: when it is false, the command already carries the
        // problem, and parseCommand looks at the action.
        option.take(command, *value);
        return;
    }
    // next moves the parse forward, so it may be called only when the option needs a value and
    // none was attached; otherwise it would swallow a FILE. The argument is taken whatever it
    // looks like: "--include -r" makes "-r" the pattern.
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
    // Only "-" is renamed; a named file keeps its own name even when --stdin-filename is given.
    return file == "-" && !options.stdinName.empty() ? options.stdinName : file;
}

Transform transformOf(const Options& options)
{
    // --undo wins over --unconverted, a pair that checked lets through. --converted gives the same
    // Transform as giving neither option, so a caller that has to tell them apart must read
    // options.converted.
    if (options.undo)
        return Transform::undo;
    return options.unconverted ? Transform::convertUnconverted : Transform::convert;
}

Command parseCommand(const std::vector<std::string>& arguments)
{
    Command command;
    bool onlyFiles = false;
    size_t at = 0;
    // Captures at by reference and advances it, so the loop's own ++at then steps past the value.
    // For "-j", "4", "a" it moves at from 0 to 1, and the loop goes on with "a" at 2. At the end
    // of the list it returns null and leaves at alone.
    auto next = [&]() -> const std::string* {
        return at + 1 < arguments.size() ? &arguments[++at] : nullptr;
    };
    for (; at < arguments.size(); ++at) {
        const std::string& arg = arguments[at];
        // "-" needs its own test: without it, it would reach the letter loop, find no letters and
        // vanish. An empty argument counts as a file name. "-" after "--" is stored the same way,
        // so it still stands for standard input.
        if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
            command.options.files.push_back(arg);
            continue;
        }
        // Tested before the long options, where it would be looked up as an option with an empty
        // name. Only the first "--" is consumed; a second one is a file name.
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        if (arg[1] == '-') {
            // The first '=' splits, so "--include=a=b" has the value "a=b". Without one, equals is
            // npos and substr takes the whole argument as the name.
            const size_t equals = arg.find('=');
            const std::string given = arg.substr(0, equals);
            const OptionSpec* option = withName(given.substr(2));
            if (!option)
                return usageError("unknown option '" + given + "'");
            const std::string value = equals == std::string::npos ? std::string() : arg.substr(equals + 1);
            // Null stands for "no '=' at all" and lets applyOption fetch the next argument;
            // "--include=" passes an empty value instead and consumes nothing more.
            applyOption(command, *option, given, equals == std::string::npos ? nullptr : &value, next);
        } else {
            // Letters may be bundled: -iv applies i, then v. The test of action ends the bundle
            // early, so in -hx the help wins and x is never looked up.
            for (size_t c = 1; c < arg.size() && command.action == Command::run; ++c) {
                const OptionSpec* option = withLetter(arg[c]);
                if (!option)
                    return usageError(std::string("unknown option letter '") + arg[c] + "' in '" + arg +
                                      "'");
                // A letter's value is the rest of its argument, or the next one.
                const std::string rest = arg.substr(c + 1);
                // For a letter without a value the rest is simply more letters. In -vj4, v is
                // applied alone and j gets "4"; in -vj the rest is empty, so the value comes from
                // the next argument.
                const bool valueHere = option->take && !rest.empty();
                applyOption(command, *option, std::string("-") + arg[c], valueHere ? &rest : nullptr, next);
                // The remaining characters were the value, so reading on would take them for
                // option letters.
                if (option->take)
                    break;
            }
        }
        // Help, version and errors leave without passing through checked, so "-i --diff --help"
        // shows the help and not the conflict. Whichever comes first decides: an unknown option
        // before --help is still an error.
        if (command.action != Command::run)
            return command;
    }
    return checked(command);
}

OptionTable optionTable()
{
    // Hands out a view of the static table, with nothing to free. sizeof gives the number of rows
    // because kOptions is an array here, not a pointer.
    return {kOptions, sizeof kOptions / sizeof kOptions[0]};
}

namespace {

// One entry of --help: its head, then its lines from kHelpColumn on.
void appendEntry(std::string& text, std::string head, const std::string& help)
{
    // A head that reaches the column starts its text on the next line.
    if (head.size() >= kHelpColumn)
        head += "\n" + std::string(kHelpColumn, ' ');
    else
        head.append(kHelpColumn - head.size(), ' ');
    // By now the head ends at the help column: "  -i, --in-place" has 16 characters and got 8
    // spaces, while "      --stdin-filename=NAME" has 27 and was followed by a new line of 24
    // spaces.
    text += head;
    // Padding follows each '\n', so help must not end in one, or the entry would close with a line
    // of blanks.
    for (char c : help) {
        text += c;
        if (c == '\n')
            text.append(kHelpColumn, ' ');
    }
    text += '\n';
}

// The extensions --syntax auto takes a language by, as a walk's patterns.
std::string extensionsOf(Language language)
{
    // The space goes before every pattern but the first, giving "*.x *.y"; a language without
    // extensions gives an empty string.
    std::string list;
    for (const std::string& extension : languageExtensions(language))
        list += (list.empty() ? "*." : " *.") + extension;
    return list;
}

}  // namespace

std::string usageText()
{
    std::string text = kUsageStart;
    for (const OptionSpec& option : kOptions) {
        std::string head = "  ";
        // Four spaces take the place of "-x, ", so long names line up whether or not the option
        // has a letter.
        head += option.letter ? std::string("-") + option.letter + ", " : std::string("    ");
        head += std::string("--") + option.name;
        if (option.argument)
            head += std::string("=") + option.argument;
        appendEntry(text, head, option.help);
    }
    text += kLanguagesStart;
    // "auto" gets its entry by hand, just as takeSyntax accepts it by hand, ahead of the table's
    // syntaxes.
    appendEntry(text, "  auto", kAutoHelp);
    for (const Syntax& syntax : syntaxes()) {
        std::string help = syntax.title;
        if (knowsLanguage(syntax))
            help += ", " + extensionsOf(syntax.language);
        // The title, with its extensions if there are some, forms the first line of the entry; the
        // syntax's own help starts on the line below.
        appendEntry(text, std::string("  ") + syntax.name, help + ":\n" + syntax.help);
    }
    return text + kLanguagesEnd + kUsageEnd;
}

std::string versionText()
{
    return std::string(kProgram) + " " + QUENWICK_VERSION + "\n";
}
