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
    "Exit status: 0 on success (with --check or --classify: nothing would\n"
    "change; 'backslash follows' findings alone count as no change),\n"
    "1 with --check or --classify when some file would change, 2 on any error\n"
    "or refused file.\n";

// Where the descriptions start in --help.
constexpr size_t kHelpColumn = 24;

const OptionSpec kOptions[] = {
    {'O', "outside-quotes", "treat the whole text, not only quoted ranges",
     [](Command& c) { c.options.outsideQuotes = true; }},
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
         if (c.options.report != Report::classes)
             c.options.report = Report::positions;
         c.options.reportOption = "--check";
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
     [](Command& c) {
         c.options.report = Report::classes;
         c.options.reportOption = "--classify";
     }},
    {0, "force", "convert a text that would be refused",
     [](Command& c) { c.options.force = true; }},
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
    command.action = Command::usageError;
    command.problem = problem;
    return command;
}

// The combinations that cannot run, once every option is known.
Command checked(Command command)
{
    Options& options = command.options;
    if (options.inPlace && options.report != Report::none)
        return usageError(std::string(options.reportOption) + " and --in-place exclude each other");
    if (options.undo && options.report != Report::none)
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

}  // namespace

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
    for (const std::string& arg : arguments) {
        if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
            command.options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        if (arg[1] == '-') {
            const OptionSpec* option = withName(arg.substr(2));
            if (!option)
                return usageError("unknown option '" + arg + "'");
            option->apply(command);
        } else {
            for (size_t c = 1; c < arg.size() && command.action == Command::run; ++c) {
                const OptionSpec* option = withLetter(arg[c]);
                if (!option)
                    return usageError(std::string("unknown option letter '") + arg[c] + "' in '" + arg +
                                      "'");
                option->apply(command);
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
        line.append(line.size() < kHelpColumn ? kHelpColumn - line.size() : 1, ' ');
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
