// quenwick-filter: the tool's conversion for files and pipes. Adds a
// backslash after every Shift-JIS (code page 932) character whose second
// byte is 0x5C, inside quotes or everywhere, byte for byte as the tool does;
// also takes it out again, and lists and classifies the places it treats.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filter/StreamConversion.h"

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
    "                        output (an unchanged file is left alone)\n"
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
int parseArguments(int argc, char** argv, Options& options)
{
    bool onlyFiles = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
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

// An open input file, closed on every way out.
class InputFile {
public:
    explicit InputFile(const std::string& name)
        : fd_(name == "-" ? 0 : open(name.c_str(), O_RDONLY | O_CLOEXEC)), owned_(name != "-")
    {
    }
    ~InputFile()
    {
        if (owned_ && fd_ >= 0)
            close(fd_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
    bool owned_;
};

bool reportFailure(const std::string& name, const StreamOutcome& outcome, const char* output)
{
    if (outcome.failure == StreamOutcome::reading) {
        complain(name, std::strerror(outcome.error));
        return false;
    }
    if (outcome.failure == StreamOutcome::writing) {
        complain(name, std::string("cannot write ") + output + ": " + std::strerror(outcome.error));
        return false;
    }
    return true;
}

// One pass from a file to a file: the conversion or its undo.
StreamOutcome transform(int inFd, int outFd, const Options& options)
{
    if (options.undo)
        return undoStream(inFd, outFd, options.outsideQuotes);
    return convertStream(inFd, outFd, options.outsideQuotes, nullptr);
}

bool convertToStandardOutput(const std::string& name, const Options& options)
{
    InputFile in(name);
    if (in.fd() < 0) {
        complain(name, std::strerror(errno));
        return false;
    }
    const StreamOutcome outcome = transform(in.fd(), 1, options);
    return reportFailure(name, outcome, "standard output");
}

// Sets changed when the file would change; false on errors.
bool checkFile(const std::string& name, bool outsideQuotes, bool& changed)
{
    InputFile in(name);
    if (in.fd() < 0) {
        complain(name, std::strerror(errno));
        return false;
    }
    const ChangeReport report = [&name](uint64_t line, uint64_t column) {
        std::printf("%s:%llu:%llu\n", name.c_str(), static_cast<unsigned long long>(line),
                    static_cast<unsigned long long>(column));
    };
    const StreamOutcome outcome = convertStream(in.fd(), -1, outsideQuotes, &report);
    if (!reportFailure(name, outcome, "standard output"))
        return false;
    changed = changed || outcome.changed();
    return true;
}

// Prints every finding with its classes; sets changed as checkFile does.
bool classifyFile(const std::string& name, bool outsideQuotes, bool& changed)
{
    InputFile in(name);
    if (in.fd() < 0) {
        complain(name, std::strerror(errno));
        return false;
    }
    const FindingReport report = [&name](const Finding& f) {
        std::string classes = f.quoted ? "in quotes" : "outside quotes";
        if (f.lineEnd)
            classes += ", line end";
        if (f.backslashFollows)
            classes += ", backslash follows";
        std::printf("%s:%llu:%llu: %s\n", name.c_str(), static_cast<unsigned long long>(f.line),
                    static_cast<unsigned long long>(f.column), classes.c_str());
    };
    const StreamOutcome outcome = classifyStream(in.fd(), outsideQuotes, report);
    if (!reportFailure(name, outcome, "standard output"))
        return false;
    changed = changed || outcome.changed();
    return true;
}

// Writes the converted file to a temporary file beside it, with the same
// permissions, flushed to disk, and renames it over the original only when
// everything worked; on any error the original stays as it was.
bool rewriteInPlace(const std::string& name, const Options& options)
{
    // Through a symbolic link the file it points to is rewritten.
    char* resolved = realpath(name.c_str(), nullptr);
    if (!resolved) {
        complain(name, std::strerror(errno));
        return false;
    }
    const std::string target = resolved;
    std::free(resolved);

    InputFile in(target);
    struct stat info;
    if (in.fd() < 0 || fstat(in.fd(), &info) != 0) {
        complain(name, std::strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        complain(name, "not a regular file; only regular files can be rewritten in place");
        return false;
    }

    const std::string folder = target.substr(0, target.rfind('/') + 1);
    std::string temporary = folder + ".quenwick-XXXXXX";
    const int out = mkostemp(&temporary[0], O_CLOEXEC);
    if (out < 0) {
        complain(name, std::string("cannot create a temporary file in ") + folder + ": " +
                           std::strerror(errno) + "; the file is unchanged");
        return false;
    }
    auto fail = [&](const std::string& what, int error) {
        close(out);
        unlink(temporary.c_str());
        complain(name, what + ": " + std::strerror(error) + "; the file is unchanged");
        return false;
    };

    if (fchmod(out, info.st_mode & 07777) != 0)
        return fail("cannot set the permissions of " + temporary, errno);
    // Keep the owner where we may; an ordinary user cannot give files away.
    if (fchown(out, info.st_uid, info.st_gid) != 0 && errno != EPERM)
        return fail("cannot set the owner of " + temporary, errno);

    const StreamOutcome outcome = transform(in.fd(), out, options);
    if (outcome.failure == StreamOutcome::reading)
        return fail("cannot read", outcome.error);
    if (outcome.failure == StreamOutcome::writing)
        return fail("cannot write " + temporary, outcome.error);
    if (!outcome.changed()) {
        close(out);
        unlink(temporary.c_str());
        return true;
    }
    if (fsync(out) != 0)
        return fail("cannot flush " + temporary, errno);
    if (close(out) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        complain(name, "cannot write " + temporary + ": " + std::strerror(error) +
                           "; the file is unchanged");
        return false;
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        complain(name, std::string("cannot replace the file: ") + std::strerror(error) +
                           "; the file is unchanged");
        return false;
    }
    // Make the rename itself durable; a failure here changes nothing.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // A file size limit must end in an error message, not in a killed
    // process that leaves its temporary file behind.
    std::signal(SIGXFSZ, SIG_IGN);

    Options options;
    const int early = parseArguments(argc, argv, options);
    if (early >= 0)
        return early;

    bool failed = false;
    bool changed = false;
    for (const std::string& name : options.files) {
        bool ok;
        if (options.classify)
            ok = classifyFile(name, options.outsideQuotes, changed);
        else if (options.check)
            ok = checkFile(name, options.outsideQuotes, changed);
        else if (options.inPlace)
            ok = rewriteInPlace(name, options);
        else
            ok = convertToStandardOutput(name, options);
        failed = failed || !ok;
    }
    if (options.check && std::fflush(stdout) != 0) {
        complain("-", std::string("cannot write standard output: ") + std::strerror(errno));
        failed = true;
    }
    if (failed)
        return 2;
    return options.check && changed ? 1 : 0;
}
