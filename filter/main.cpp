// quenwick-filter: the tool's conversion for files and pipes. Adds a
// backslash after every Shift-JIS (code page 932) character whose second
// byte is 0x5C, inside quotes or everywhere, byte for byte as the tool does;
// also takes it out again, and lists and classifies the places it treats.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filter/Refusal.h"
#include "filter/StreamConversion.h"
#include "filter/System.h"

namespace {

const char kProgram[] = "quenwick-filter";
const char kVersion[] = QUENWICK_VERSION;

const char kUsage[] =
    "Usage: quenwick-filter [OPTION]... [FILE]...\n"
    "Add a backslash after every Shift-JIS (code page 932) character whose\n"
    "second byte is 0x5C, inside single- or double-quoted ranges, and write\n"
    "the result to standard output. Without FILE, or when FILE is -, read\n"
    "standard input. Each file starts outside quotes.\n"
    "\n"
    "  -O, --outside-quotes  treat the whole text, not only quoted ranges\n"
    "  -i, --in-place        rewrite each FILE instead of writing to standard\n"
    "                        output (an unchanged file is left alone); a file\n"
    "                        whose owner or extended attributes (ACLs, file\n"
    "                        capabilities) cannot be kept is left unchanged\n"
    "      --drop-attributes with -i, rewrite such a file all the same\n"
    "      --undo            take out the backslash after each such character\n"
    "                        where the same rules would have added it and a\n"
    "                        backslash follows; undoes the conversion of any\n"
    "                        text that had no backslash right after one, and\n"
    "                        every --unconverted conversion\n"
    "      --unconverted     the text was never converted: every such character\n"
    "                        gets its backslash even where one already follows,\n"
    "                        which is then the author's own escape (as \\n right\n"
    "                        after the character); never use it on a text that\n"
    "                        may have been converted before\n"
    "      --check           convert nothing; print FILE:LINE:COLUMN of every\n"
    "                        character that would get a backslash (LINE counts\n"
    "                        LF bytes, COLUMN is the byte column of the\n"
    "                        character's first byte, both from 1); a FILE name\n"
    "                        with control bytes is quoted as for a shell\n"
    "      --classify        as --check, adding ': CLASSES' to each line:\n"
    "                        'in quotes' or 'outside quotes' (with -O);\n"
    "                        'line end' when a CR or LF follows, so the\n"
    "                        backslash would end the line; 'backslash\n"
    "                        follows' for characters that already have one\n"
    "                        right after them (converted before, or an escape\n"
    "                        such as \\n): listed, but they change nothing\n"
    "                        unless --unconverted is given\n"
    "      --force           convert a text that would be refused\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "The conversion is right for programs that read the bytes without knowing\n"
    "Shift-JIS. It is wrong for UTF-8 and UTF-16 text, for sources whose\n"
    "language decodes Shift-JIS itself, and for formats that double a quote\n"
    "instead of escaping it (standard SQL, CSV). So a FILE is refused, left\n"
    "as it is with one message and exit status 2, when its first 64 KiB show\n"
    "a byte-order mark, UTF-16 or UTF-32, valid UTF-8 beyond ASCII, or a\n"
    "Shift-JIS encoding declared by a Python or Ruby coding line, PHP's\n"
    "declare(encoding=...) or Perl's use encoding.\n"
    "\n"
    "Quotes know no syntax: a quote in a comment opens a range, and two\n"
    "backslashes before a quote still escape it.\n"
    "\n"
    "Exit status: 0 on success (with --check or --classify: nothing would\n"
    "change; 'backslash follows' findings alone count as no change),\n"
    "1 with --check or --classify when some file would change, 2 on any error\n"
    "or refused file.\n";

struct Options {
    bool everywhere = false;
    bool inPlace = false;
    bool check = false;     // --check or --classify
    bool classify = false;
    const char* reportOption = "--check";  // the one given, for messages
    bool undo = false;
    bool dropAttributes = false;
    bool unconverted = false;
    bool force = false;
    std::vector<std::string> files;
};

void complain(const std::string& name, const std::string& what)
{
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, name.c_str(), what.c_str());
}

void say(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, what.c_str());
}

// Text meant for standard output alone (help, version): only a close that
// worked makes the exit status 0, so a full disk or a closed pipe is seen.
int printAndClose(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    const bool written = std::ferror(stdout) == 0;
    if (std::fclose(stdout) != 0 || !written) {
        say(std::string("cannot write standard output: ") + std::strerror(errno));
        return 2;
    }
    return 0;
}

int usageError(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, what.c_str(),
                 kProgram);
    return 2;
}

// Returns -1 when the arguments are sound, else the exit code to end with.
int parseArguments(const std::vector<std::string>& arguments, Options& options)
{
    bool onlyFiles = false;
    for (const std::string& arg : arguments) {
        if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
            options.files.push_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "--outside-quotes") {
            options.everywhere = true;
        } else if (arg == "--in-place") {
            options.inPlace = true;
        } else if (arg == "--check") {
            options.check = true;
            options.reportOption = "--check";
        } else if (arg == "--classify") {
            options.check = true;
            options.classify = true;
            options.reportOption = "--classify";
        } else if (arg == "--undo") {
            options.undo = true;
        } else if (arg == "--drop-attributes") {
            options.dropAttributes = true;
        } else if (arg == "--unconverted") {
            options.unconverted = true;
        } else if (arg == "--force") {
            options.force = true;
        } else if (arg == "--help") {
            return printAndClose(kUsage);
        } else if (arg == "--version") {
            return printAndClose(std::string(kProgram) + " " + kVersion + "\n");
        } else if (arg[1] == '-') {
            return usageError("unknown option '" + arg + "'");
        } else {
            for (size_t c = 1; c < arg.size(); ++c) {
                switch (arg[c]) {
                case 'O': options.everywhere = true; break;
                case 'i': options.inPlace = true; break;
                case 'h': return printAndClose(kUsage);
                default:
                    return usageError(std::string("unknown option letter '") + arg[c] + "' in '" +
                                      arg + "'");
                }
            }
        }
    }
    if (options.inPlace && options.check)
        return usageError(std::string(options.reportOption) + " and --in-place exclude each other");
    if (options.undo && options.check)
        return usageError(std::string(options.reportOption) + " and --undo exclude each other");
    if (options.files.empty())
        options.files.push_back("-");
    if (options.inPlace) {
        for (const std::string& name : options.files)
            if (name == "-")
                return usageError("standard input cannot be rewritten in place");
    }
    return -1;
}

bool reportFailure(const std::string& name, const StreamOutcome& outcome, const char* output)
{
    if (outcome.failure == StreamOutcome::reading) {
        complain(name, describeError(outcome.error));
        return false;
    }
    if (outcome.failure == StreamOutcome::writing) {
        complain(name, std::string("cannot write ") + output + ": " + describeError(outcome.error));
        return false;
    }
    return true;
}

Transform transformOf(const Options& options)
{
    if (options.undo)
        return Transform::undo;
    return options.unconverted ? Transform::convertUnconverted : Transform::convert;
}

// The named input, or null after saying why it cannot be read.
std::unique_ptr<ByteSource> openNamed(const std::string& name)
{
    SystemError error = 0;
    std::unique_ptr<ByteSource> in = openInput(name, error);
    if (!in)
        complain(name, describeError(error));
    return in;
}

// Reads the head of the input and lets it through unless the conversion
// would damage the text and --force was not given; says why otherwise.
bool admitted(const std::string& name, HeadSource& source, const Options& options)
{
    static_assert(kRefusalHead == kReadBufferSize, "the head is the first read");
    SystemError error = 0;
    if (!source.readHead(error)) {
        complain(name, describeError(error));
        return false;
    }
    const Refusal refusal = refusalOf(source.head(), source.headSize(), source.complete());
    if (refusal == Refusal::none || options.force)
        return true;
    complain(name, std::string("refused, the text ") + describeRefusal(refusal) +
                       " (--force converts it anyway)");
    return false;
}

// The name as it stands in a report line: as it is, unless it holds control
// bytes (a newline would split the line), then quoted for a POSIX shell the
// way GNU tools do it, e.g. 'a'$'\n''b'.
std::string reportedName(const std::string& name)
{
    bool plain = true;
    for (unsigned char c : name)
        plain = plain && c >= 0x20 && c != 0x7F;
    if (plain)
        return name;
    std::string quoted = "'";
    for (unsigned char c : name) {
        if (c == '\'')
            quoted += "'\\''";
        else if (c >= 0x20 && c != 0x7F)
            quoted += static_cast<char>(c);
        else {
            static const char digits[] = "01234567";
            const char* known = c == '\n' ? "n" : c == '\t' ? "t" : c == '\r' ? "r" : nullptr;
            quoted += "'$'\\";
            if (known)
                quoted += known;
            else {
                quoted += digits[c >> 6];
                quoted += digits[(c >> 3) & 7];
                quoted += digits[c & 7];
            }
            quoted += "''";
        }
    }
    return quoted + "'";
}

void appendNumber(std::string& out, uint64_t v)
{
    char digits[20];
    size_t k = 0;
    do {
        digits[k++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (k > 0)
        out += digits[--k];
}

// The report lines of --check and --classify, gathered into large writes:
// a text with millions of findings must not cost a system call each.
class ReportOutput {
public:
    ~ReportOutput() { flush(); }

    // The name the lines of the next findings start with.
    void startFile(const std::string& shownName)
    {
        name_ = shownName;
        line_ = 0;
    }

    void add(const Finding& f, bool classes)
    {
        // "NAME:LINE:" stays the same along a line, which may hold millions.
        if (f.line != line_) {
            line_ = f.line;
            prefix_ = name_;
            prefix_ += ':';
            appendNumber(prefix_, f.line);
            prefix_ += ':';
        }
        buffer_ += prefix_;
        appendNumber(buffer_, f.column);
        if (classes) {
            buffer_ += ": ";
            buffer_ += f.context;
            if (f.lineEnd)
                buffer_ += ", line end";
            if (f.backslashFollows)
                buffer_ += ", backslash follows";
        }
        buffer_ += '\n';
        if (buffer_.size() >= kReadBufferSize)
            flush();
    }

    // False once a write has failed; nothing more is written then.
    bool flush()
    {
        if (!failed_ && !buffer_.empty())
            failed_ = !standardOutput().write(reinterpret_cast<const unsigned char*>(buffer_.data()),
                                              buffer_.size(), error_);
        buffer_.clear();
        return !failed_;
    }

    SystemError error() const { return error_; }

private:
    std::string buffer_;
    std::string name_;
    std::string prefix_;
    uint64_t line_ = 0;  // of prefix_; lines count from 1
    bool failed_ = false;
    SystemError error_ = 0;
};

// --check and --classify: the findings of one file; sets changed when the
// file would change.
bool reportFile(const std::string& name, ByteSource& in, const Options& options,
                ReportOutput& output, bool& changed)
{
    output.startFile(reportedName(name));
    const FindingReport report = [&](const Finding& f) {
        if (f.changes || options.classify)
            output.add(f, options.classify);
    };
    const StreamOutcome outcome = classifyStream(in, quoteRule(options.everywhere), options.unconverted, report);
    if (!reportFailure(name, outcome, "standard output"))
        return false;
    changed = changed || outcome.changed();
    return true;
}

// Counts the bytes a source gives.
class CountedSource : public ByteSource {
public:
    explicit CountedSource(ByteSource& source) : source_(source) {}
    bool next(const unsigned char*& data, size_t& size, SystemError& error) override
    {
        if (!source_.next(data, size, error))
            return false;
        count += size;
        return true;
    }
    uint64_t count = 0;

private:
    ByteSource& source_;
};

// Ends a conversion pass (with a write that fails) as soon as its output is
// longer than the input read so far: a backslash has been added.
class FirstAddition : public ByteSink {
public:
    explicit FirstAddition(const CountedSource& in) : in_(in) {}
    bool write(const unsigned char*, size_t size, SystemError& error) override
    {
        written_ += size;
        found = written_ > in_.count;
        error = 0;
        return !found;
    }
    bool found = false;

private:
    const CountedSource& in_;
    uint64_t written_ = 0;
};

// Whether the file would change; false with the outcome's failure set when
// it cannot be read. The conversion stops at its first change.
bool wouldChange(ByteSource& source, const Options& options, StreamOutcome& outcome)
{
    if (options.undo) {
        outcome = transformStream(source, nullptr, Transform::undo, quoteRule(options.everywhere));
        return outcome.changed();
    }
    // The conversion only adds bytes. The last write, at the end of the
    // input, carries a backslash that waited for the byte after its
    // character.
    CountedSource counted(source);
    FirstAddition watch(counted);
    outcome = transformStream(counted, &watch, transformOf(options), quoteRule(options.everywhere));
    if (watch.found)
        outcome.failure = StreamOutcome::none;
    return watch.found;
}

// Decides first whether the file changes at all (reading it up to its first
// change), so that an unchanged file costs no writes; then writes the
// converted file to a temporary file beside it and puts that in its place
// only when everything worked. On any error, and for a text it refuses,
// the original stays as it was.
bool rewriteInPlace(const std::string& name, const Options& options)
{
    std::string problem;
    const std::unique_ptr<InPlaceFile> file = openInPlace(name, options.dropAttributes, problem);
    if (!file) {
        complain(name, problem);
        return false;
    }
    auto fail = [&name](const std::string& what) {
        complain(name, what + "; the file is unchanged");
        return false;
    };
    SystemError error = 0;
    std::unique_ptr<ByteSource> contents = file->contents(error);
    if (!contents)
        return fail("cannot read: " + describeError(error));
    {
        HeadSource head(*contents);
        if (!admitted(name, head, options))
            return false;
        StreamOutcome check;
        const bool changes = wouldChange(head, options, check);
        if (check.failure == StreamOutcome::reading)
            return fail("cannot read: " + describeError(check.error));
        if (!changes)
            return true;
    }
    contents = file->contents(error);
    if (!contents)
        return fail("cannot read: " + describeError(error));
    ByteSink* out = file->begin(problem);
    if (!out)
        return fail(problem);
    const StreamOutcome outcome =
        transformStream(*contents, out, transformOf(options), quoteRule(options.everywhere));
    if (outcome.failure == StreamOutcome::reading)
        return fail("cannot read: " + describeError(outcome.error));
    if (outcome.failure == StreamOutcome::writing)
        return fail("cannot write " + file->temporaryName() + ": " + describeError(outcome.error));
    if (!file->commit(problem))
        return fail(problem);
    if (!file->dropped().empty())
        complain(name, "rewritten without " + file->dropped());
    return true;
}

// Runs one file through what the options ask; false on errors.
bool processFile(const std::string& name, const Options& options, ReportOutput& report,
                 bool& changed)
{
    if (options.inPlace)
        return rewriteInPlace(name, options);
    const std::unique_ptr<ByteSource> opened = openNamed(name);
    if (!opened)
        return false;
    HeadSource in(*opened);
    if (!admitted(name, in, options))
        return false;
    if (options.check)
        return reportFile(name, in, options, report, changed);
    const StreamOutcome outcome =
        transformStream(in, &standardOutput(), transformOf(options), quoteRule(options.everywhere));
    return reportFailure(name, outcome, "standard output");
}

}  // namespace

int main(int argc, char** argv)
{
    prepareProcess();

    Options options;
    const int early = parseArguments(commandArguments(argc, argv), options);
    if (early >= 0)
        return early;

    bool failed = false;
    bool changed = false;
    ReportOutput report;
    for (const std::string& argument : options.files) {
        std::vector<std::string> names;
        std::string problem;
        if (!filesNamed(argument, names, problem)) {
            complain(argument, problem);
            failed = true;
        }
        for (const std::string& name : names)
            failed = !processFile(name, options, report, changed) || failed;
    }
    if (!report.flush()) {
        say("cannot write standard output: " + describeError(report.error()));
        failed = true;
    }
    if (failed)
        return 2;
    return options.check && changed ? 1 : 0;
}
