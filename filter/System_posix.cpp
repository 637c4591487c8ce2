// The filter's process on POSIX systems: its signals, its arguments as the
// shell expanded them, and errno texts. Files and streams are in
// ByteStreams_posix.cpp, the in-place rewrite in InPlaceFile_posix.cpp.
#include "filter/System.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "filter/RemovalOnSignal_posix.h"

void prepareProcess()
{
    // A file size limit must end in an error message, not in a killed
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    removeOnSignals();
}

bool commandArguments(int argc, char** argv, std::vector<std::string>& arguments, std::string&)
{
    arguments.assign(argv + 1, argv + argc);
    return true;
}

// The shell has expanded the wildcards already.
extern const bool kProgramExpandsWildcards = false;
extern const bool kNamesFoldCase = false;

namespace {

// A directory stream with one owner.
class FolderStream {
public:
    explicit FolderStream(DIR* d) : d_(d) {}
    ~FolderStream()
    {
        if (d_)
            closedir(d_);
    }
    FolderStream(const FolderStream&) = delete;
    FolderStream& operator=(const FolderStream&) = delete;
    DIR* get() const { return d_; }

private:
    DIR* d_;
};

FolderEntry::Kind kindOf(const struct stat& info)
{
    if (S_ISLNK(info.st_mode))
        return FolderEntry::link;
    if (S_ISDIR(info.st_mode))
        return FolderEntry::folder;
    return S_ISREG(info.st_mode) ? FolderEntry::file : FolderEntry::other;
}

}  // namespace

bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries, std::string& problem)
{
    const FolderStream stream(opendir(folder.empty() ? "." : folder.c_str()));
    if (!stream.get()) {
        problem = describeError(errno);
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* found = readdir(stream.get());
        if (!found)
            break;
        const std::string name = found->d_name;
        if (name == "." || name == "..")
            continue;
        FolderEntry entry;
        entry.name = name;
        switch (found->d_type) {
        case DT_REG: entry.kind = FolderEntry::file; break;
        case DT_DIR: entry.kind = FolderEntry::folder; break;
        case DT_LNK: entry.kind = FolderEntry::link; break;
        case DT_UNKNOWN: {
            // Some file systems do not say; a look at the entry itself does.
            struct stat info;
            if (fstatat(dirfd(stream.get()), found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                entry.problem = describeError(errno);
            else
                entry.kind = kindOf(info);
            break;
        }
        default: entry.kind = FolderEntry::other; break;
        }
        entries.push_back(entry);
    }
    if (errno != 0) {
        problem = describeError(errno);
        return false;
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

bool isFolder(const std::string& name)
{
    struct stat info;
    return stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string pathInFolder(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string describeError(SystemError error)
{
    return std::strerror(error);
}
