// Runs the POSIX build of the filter with fork and exec, its standard input
// from a file or a pipe, its output and errors into files.
#include "tests/filter/FilterProcess_posix.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Where the runner keeps the child's standard streams, apart from the
// folders the tests look into.
const fs::path& streamFolder()
{
    // The folder is made once, at the first run, and each later run uses it again. mkdtemp writes
    // the final name over the X's, so it needs a writable string.
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "qw-streams-XXXXXX").string();
        return fs::path(mkdtemp(&pattern[0]));
    }();
    return folder;
}

}  // namespace

Outcome runProgram(const std::vector<std::string>& argv, const FilterRun& run,
                   const std::function<void()>& inChild, const char* stdoutPath,
                   const std::function<void()>& whileRunning)
{
    // Each run reuses these three names, so one run must have ended before the next begins.
    const fs::path in = streamFolder() / "stdin", out = streamFolder() / "stdout",
                   err = streamFolder() / "stderr";
    writeBytes(in, run.input);
    int pipeEnds[2] = {-1, -1};
    if (run.inputThroughPipe && pipe(pipeEnds) != 0)
        return Outcome();
    // A child that stops reading early must not end the test.
    signal(SIGPIPE, SIG_IGN);
    // From here both processes hold both pipe ends, and each must close the one it does not use.
    const pid_t pid = fork();
    if (pid == 0) {
        // An ignored signal stays ignored across exec, so the default is put back for the program.
        signal(SIGPIPE, SIG_DFL);
        const int i = run.inputThroughPipe ? pipeEnds[0] : open(in.c_str(), O_RDONLY);
        const int o = open(stdoutPath ? stdoutPath : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        // If the child kept this write end, its own standard input would never come to an end.
        if (run.inputThroughPipe)
            close(pipeEnds[1]);
        // The folder changes after the streams are opened, so a relative stdoutPath is taken from
        // the test's folder. _exit leaves without flushing the stdio buffers copied from the test.
        if (!run.folder.empty() && chdir(run.folder.c_str()) != 0)
            _exit(126);
        // Running the hook last keeps limits or identities it sets from affecting the opening of
        // the streams.
        if (inChild)
            inChild();
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails; 127 is also what shells report for a command not found.
        _exit(127);
    }
    if (run.inputThroughPipe) {
        // Small writes, so the reads come in whatever pieces the pipe gives.
        close(pipeEnds[0]);
        // An input of 10000 bytes goes out as 4093, 4093 and 1814 if each write is taken whole; a
        // shorter write only moves at by what was taken.
        for (size_t at = 0; at < run.input.size();) {
            const ssize_t k = write(pipeEnds[1], run.input.data() + at,
                                    std::min<size_t>(run.input.size() - at, 4093));
            // With SIGPIPE ignored, a closed reader makes write return -1; the rest is dropped and
            // the exit code still collected.
            if (k <= 0)
                break;
            at += static_cast<size_t>(k);
        }
        close(pipeEnds[1]);
    }
    if (whileRunning)
        whileRunning();
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome outcome;
    // Death by a signal is reported as shells do: SIGKILL, 9, gives 137.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // With stdoutPath given, out stays empty, since the usual file could still hold an earlier
    // run's output.
    if (!stdoutPath)
        outcome.out = readBytes(out);
    outcome.err = readBytes(err);
    return outcome;
}

Outcome runFilter(const FilterRun& run)
{
    std::vector<std::string> argv = run.args;
    argv.insert(argv.begin(), QUENWICK_FILTER);
    return runProgram(argv, run);
}

// The filter flushes the converted copy once all of it is written: a
// library preloaded into it holds that flush, and tells the test through
// one pipe and waits on another.
HeldOutcome runFilterHeld(const FilterRun& run, const std::string&,
                          const std::function<void()>& whileHeld)
{
    // The filter writes to told and the test reads it; go carries the answer back.
    int told[2], go[2];
    if (pipe(told) != 0)
        return HeldOutcome();
    if (pipe(go) != 0) {
        close(told[0]);
        close(told[1]);
        return HeldOutcome();
    }
    // Descriptor numbers stay the same through fork and exec: with told {5, 6} and go {7, 8} the
    // filter gets "6,7".
    const std::string ends = std::to_string(told[1]) + "," + std::to_string(go[0]);
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // The sanitizer's runtime wants to come first among the libraries.
    const std::string sanitizerOptions =
        std::string(sanitizer ? sanitizer : "") + ":verify_asan_link_order=0";
    HeldOutcome outcome;
    // Set in the child only, so the test program's own environment stays as it was.
    const auto inChild = [&] {
        setenv("LD_PRELOAD", QUENWICK_HOLD_LIBRARY, 1);
        setenv("QUENWICK_HOLD_AT_FLUSH", ends.c_str(), 1);
        setenv("ASAN_OPTIONS", sanitizerOptions.c_str(), 1);
    };
    // The read ends when the filter holds, or with the end of the pipe
    // when it ends without ever flushing.
    const auto whileRunning = [&] {
        // While the test holds this end open, the read below could not see the pipe end. The -1
        // keeps the last loop from closing it twice.
        close(told[1]);
        told[1] = -1;
        char word = 0;
        if (read(told[0], &word, 1) != 1)
            return;
        whileHeld();
        outcome.held = true;
        if (write(go[1], &word, 1) != 1)
            outcome.held = false;
    };
    std::vector<std::string> argv = run.args;
    argv.insert(argv.begin(), QUENWICK_FILTER);
    // Assigns only the Outcome part, so held keeps what whileRunning stored during the call.
    static_cast<Outcome&>(outcome) = runProgram(argv, run, inChild, nullptr, whileRunning);
    for (int end : {told[0], told[1], go[0], go[1]})
        if (end >= 0)
            close(end);
    return outcome;
}

std::string makeScratchFolder()
{
    std::string pattern = (fs::temp_directory_path() / "qw-filter-XXXXXX").string();
    return mkdtemp(&pattern[0]);
}

void removeScratchFolder(const std::string& folder)
{
    // Symbolic links are removed themselves, not followed to their targets.
    fs::remove_all(folder);
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

std::string readBytes(const std::string& path)
{
    // Opened at its end, so tellg gives the size. A file that cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::string();
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    // Truncates an existing file in place, so its inode stays, unlike with replaceFile.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void makeFolder(const std::string& path)
{
    fs::create_directory(path);
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

void removeFile(const std::string& path)
{
    unlink(path.c_str());
}

void appendBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void setOldModificationTime(const std::string& path)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};  // September 2001
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void replaceFile(const std::string& path, const std::string& bytes)
{
    // The new file lies in the same folder, so rename swaps it in as one step and leaves no .saved
    // name behind.
    const std::string fresh = path + ".saved";
    writeBytes(fresh, bytes);
    rename(fresh.c_str(), path.c_str());
}

bool makeHardLink(const std::string& link, const std::string& target)
{
    return ::link(target.c_str(), link.c_str()) == 0;
}

bool makeSymbolicLink(const std::string& link, const std::string& target)
{
    return symlink(target.c_str(), link.c_str()) == 0;
}

void markReadOnly(const std::string& path)
{
    chmod(path.c_str(), 0444);
}

const char kClearReadOnly[] = "chmod u+w";

std::string fileIdentity(const std::string& path)
{
    // stat follows symbolic links, so a link has its target's identity. Inode numbers are unique
    // only within a device, hence both.
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return std::string();
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

long long modificationTime(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_mtime) : -1;
}

void setModificationTime(const std::string& path, long long seconds)
{
    // Sets the access time too.
    const struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}
