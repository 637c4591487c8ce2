// Runs the POSIX build of the filter with fork and exec, its standard input
// from a file or a pipe, its output and errors into files.
#include "tests/filter/FilterProcess_posix.h"

#include <csignal>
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
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "qw-streams-XXXXXX").string();
        return fs::path(mkdtemp(&pattern[0]));
    }();
    return folder;
}

}  // namespace

Outcome runProgram(const std::vector<std::string>& argv, const FilterRun& run,
                   const std::function<void()>& inChild, const char* stdoutPath)
{
    const fs::path in = streamFolder() / "stdin", out = streamFolder() / "stdout",
                   err = streamFolder() / "stderr";
    writeBytes(in, run.input);
    int pipeEnds[2] = {-1, -1};
    if (run.inputThroughPipe && pipe(pipeEnds) != 0)
        return Outcome();
    // A child that stops reading early must not end the test.
    signal(SIGPIPE, SIG_IGN);
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        const int i = run.inputThroughPipe ? pipeEnds[0] : open(in.c_str(), O_RDONLY);
        const int o = open(stdoutPath ? stdoutPath : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        if (run.inputThroughPipe)
            close(pipeEnds[1]);
        if (!run.folder.empty() && chdir(run.folder.c_str()) != 0)
            _exit(126);
        if (inChild)
            inChild();
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    if (run.inputThroughPipe) {
        // Small writes, so the reads come in whatever pieces the pipe gives.
        close(pipeEnds[0]);
        for (size_t at = 0; at < run.input.size();) {
            const ssize_t k = write(pipeEnds[1], run.input.data() + at,
                                    std::min<size_t>(run.input.size() - at, 4093));
            if (k <= 0)
                break;
            at += static_cast<size_t>(k);
        }
        close(pipeEnds[1]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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

std::string makeScratchFolder()
{
    std::string pattern = (fs::temp_directory_path() / "qw-filter-XXXXXX").string();
    return mkdtemp(&pattern[0]);
}

void removeScratchFolder(const std::string& folder)
{
    fs::remove_all(folder);
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

std::string readBytes(const std::string& path)
{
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

std::string fileIdentity(const std::string& path)
{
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
    const struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}
