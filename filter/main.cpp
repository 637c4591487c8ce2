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
    "                        text that had no backslash right after one\n"
    "      --check           convert nothing; print FILE:LINE:COLUMN of every\n"
    "                        character that would get a backslash (LINE counts\n"
    "                        LF bytes, COLUMN is the byte column of the\n"
    "                        character's first byte, both from 1)\n"
    "      --classify        as --check, adding ': CLASSES' to each line:\n"
    "                        'in quotes' or 'outside quotes' (with -O);\n"
    "                        'line end' when a CR or LF follows, so the\n"
    "                        backslash would end the line; 'backslash\n"
    "                        follows' for characters that already have one\n"
    "                        right after them (converted before, or an escape\n"
    "                        such as \\n): listed, but they change nothing\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Exit status: 0 on success (with --check or --classify: nothing would\n"
    "change; 'backslash follows' findings alone count as no change),\n"
    "1 with --check or --classify when some file would change, 2 on any error.\n";

struct Options {
    bool outsideQuotes = false;
    bool inPlace = false;
    bool check = false;
    bool classify = false;
    bool undo = false;
    bool dropAttributes = false;
    std::vector<std::string> files;
};

void complain(const std::string& name, const std::string& what)
{
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, name.c_str(), what.c_str());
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
            options.outsideQuotes = true;
        } else if (arg == "--in-place") {
            options.inPlace = true;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--classify") {
            options.check = true;
            options.classify = true;
        } else if (arg == "--undo") {
            options.undo = true;
        } else if (arg == "--drop-attributes") {
            options.dropAttributes = true;
        } else if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("%s %s\n", kProgram, kVersion);
            return 0;
        } else if (arg[1] == '-') {
            return usageError("unknown option '" + arg + "'");
        } else {
            for (size_t c = 1; c < arg.size(); ++c) {
                switch (arg[c]) {
                case 'O': options.outsideQuotes = true; break;
                case 'i': options.inPlace = true; break;
                case 'h': std::fputs(kUsage, stdout); return 0;
                default: return usageError(std::string("unknown option '-") + arg[c] + "'");
                }
            }
        }
    }
    if (options.inPlace && options.check)
        return usageError("--check and --in-place exclude each other");
    if (options.undo && options.check)
        return usageError("--check and --undo exclude each other");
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

// One pass from an input to an output: the conversion or its undo.
StreamOutcome transform(ByteSource& in, ByteSink* out, const Options& options)
{
    if (options.undo)
        return undoStream(in, out, options.outsideQuotes);
    return convertStream(in, out, options.outsideQuotes, nullptr);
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

bool convertToStandardOutput(const std::string& name, const Options& options)
{
    const std::unique_ptr<ByteSource> in = openNamed(name);
    if (!in)
        return false;
    const StreamOutcome outcome = transform(*in, &standardOutput(), options);
    return reportFailure(name, outcome, "standard output");
}

// Sets changed when the file would change; false on errors.
bool checkFile(const std::string& name, bool outsideQuotes, bool& changed)
{
    const std::unique_ptr<ByteSource> in = openNamed(name);
    if (!in)
        return false;
    const ChangeReport report = [&name](uint64_t line, uint64_t column) {
        std::printf("%s:%llu:%llu\n", name.c_str(), static_cast<unsigned long long>(line),
                    static_cast<unsigned long long>(column));
    };
    const StreamOutcome outcome = convertStream(*in, nullptr, outsideQuotes, &report);
    if (!reportFailure(name, outcome, "standard output"))
        return false;
    changed = changed || outcome.changed();
    return true;
}

// Prints every finding with its classes; sets changed as checkFile does.
bool classifyFile(const std::string& name, bool outsideQuotes, bool& changed)
{
    const std::unique_ptr<ByteSource> in = openNamed(name);
    if (!in)
        return false;
    const FindingReport report = [&name](const Finding& f) {
        std::string classes = f.quoted ? "in quotes" : "outside quotes";
        if (f.lineEnd)
            classes += ", line end";
        if (f.backslashFollows)
            classes += ", backslash follows";
        std::printf("%s:%llu:%llu: %s\n", name.c_str(), static_cast<unsigned long long>(f.line),
                    static_cast<unsigned long long>(f.column), classes.c_str());
    };
    const StreamOutcome outcome = classifyStream(*in, outsideQuotes, report);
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
        outcome = undoStream(source, nullptr, options.outsideQuotes);
        return outcome.changed();
    }
    // The last write, at the end of the input, carries a backslash that
    // waited for the byte after its character.
    CountedSource counted(source);
    FirstAddition watch(counted);
    outcome = convertStream(counted, &watch, options.outsideQuotes, nullptr);
    if (watch.found)
        outcome.failure = StreamOutcome::none;
    return watch.found;
}

// Decides first whether the file changes at all (reading it up to its first
// change), so that an unchanged file costs no writes; then writes the
// converted file to a temporary file beside it and puts that in its place
// only when everything worked. On any error the original stays as it was.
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
    std::unique_ptr<ByteSource> in = file->contents(error);
    if (!in)
        return fail("cannot read: " + describeError(error));
    StreamOutcome check;
    const bool changes = wouldChange(*in, options, check);
    if (check.failure == StreamOutcome::reading)
        return fail("cannot read: " + describeError(check.error));
    if (!changes)
        return true;

    in = file->contents(error);
    if (!in)
        return fail("cannot read: " + describeError(error));
    ByteSink* out = file->begin(problem);
    if (!out)
        return fail(problem);
    const StreamOutcome outcome = transform(*in, out, options);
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
bool processFile(const std::string& name, const Options& options, bool& changed)
{
    if (options.classify)
        return classifyFile(name, options.outsideQuotes, changed);
    if (options.check)
        return checkFile(name, options.outsideQuotes, changed);
    if (options.inPlace)
        return rewriteInPlace(name, options);
    return convertToStandardOutput(name, options);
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
    for (const std::string& argument : options.files) {
        std::vector<std::string> names;
        std::string problem;
        if (!filesNamed(argument, names, problem)) {
            complain(argument, problem);
            failed = true;
        }
        for (const std::string& name : names)
            failed = !processFile(name, options, changed) || failed;
    }
    if (options.check && std::fflush(stdout) != 0) {
        complain("-", std::string("cannot write standard output: ") + std::strerror(errno));
        failed = true;
    }
    if (failed)
        return 2;
    return options.check && changed ? 1 : 0;
}
