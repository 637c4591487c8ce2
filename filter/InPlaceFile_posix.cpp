// The in-place rewrite on POSIX systems: a temporary file beside the
// original, which takes over its owner, permissions and extended attributes
// before it is renamed over it.
#include "filter/System.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filter/Attributes_posix.h"
#include "filter/ByteStreams_posix.h"
#include "filter/Descriptor_posix.h"
#include "filter/RemovalOnSignal_posix.h"

namespace {

std::string folderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/') + 1);
}

// A new name beside the target, for a temporary file.
std::string temporaryPattern(const std::string& folder)
{
    return folder + ".quenwick-XXXXXX";
}

// The temporary file is an unnamed file in the target's folder (O_TMPFILE)
// where the file system has them, else a named one removed on signals. It
// gets the original's owner, permissions and extended attributes once all
// its data is written (writing clears setuid bits and capabilities, and a
// change of owner clears them too), is flushed, named, and renamed over
// the original.
class RenamedFile : public InPlaceFile {
public:
    RenamedFile(std::string target, int fd, const struct stat& info, bool mayDropAttributes)
        : target_(std::move(target)), folder_(folderOf(target_)), file_(fd), info_(info),
          dropped_(mayDropAttributes)
    {
    }
    ~RenamedFile() override
    {
        temporary_.reset();
        if (!named_.empty() && !placed_) {
            const SignalsHeld held;
            unlink(named_.c_str());
            setRemoveOnSignal(std::string());
        }
    }

    std::unique_ptr<ByteSource> contents(SystemError& error) override
    {
        return sourceFor(file_.get(), error);
    }

    ByteSink* begin(std::string& problem) override
    {
        temporary_.reset(open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (temporary_.get() < 0) {
            const SignalsHeld held;
            std::string name = temporaryPattern(folder_);
            temporary_.reset(mkostemp(&name[0], O_CLOEXEC));
            if (temporary_.get() < 0) {
                problem = "cannot create a temporary file in " + folder_ + ": " + describeError(errno);
                return nullptr;
            }
            named_ = name;
            setRemoveOnSignal(named_);
        }
        // Holes are kept where the original has them.
        const bool sparse = static_cast<uint64_t>(info_.st_blocks) * 512 < static_cast<uint64_t>(info_.st_size);
        sink_.reset(new NewFileSink(temporary_.get(), sparse));
        return sink_.get();
    }

    std::string temporaryName() const override
    {
        return named_.empty() ? "the temporary file in " + folder_ : named_;
    }

    std::string dropped() const override { return dropped_.list(); }

    void keepDate() override { keepDate_ = true; }

    unsigned long otherNames() const override { return static_cast<unsigned long>(info_.st_nlink - 1); }

    Commit commit(std::string& problem) override
    {
        if (!finishCopy(problem))
            return Commit::failed;
        if (changedSinceOpened())
            return Commit::changedMeanwhile;
        return replaceOriginal(problem) ? Commit::replaced : Commit::failed;
    }

private:
    // A write to the file, a change of its attributes and another file put
    // in its place each show in what stat() tells, and would be lost by the
    // rename. (A write between this look and the rename cannot be seen.)
    bool changedSinceOpened() const
    {
        struct stat now, named;
        if (fstat(file_.get(), &now) != 0 || lstat(target_.c_str(), &named) != 0)
            return true;
        return now.st_size != info_.st_size || !sameTime(now.st_mtim, info_.st_mtim) ||
               !sameTime(now.st_ctim, info_.st_ctim) || named.st_dev != info_.st_dev ||
               named.st_ino != info_.st_ino;
    }

    static bool sameTime(const struct timespec& a, const struct timespec& b)
    {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }

    // The copy complete with its metadata, durable, and named.
    bool finishCopy(std::string& problem)
    {
        SystemError error = 0;
        if (!sink_->finish(error)) {
            problem = "cannot write " + temporaryName() + ": " + describeError(error);
            return false;
        }
        if (!takeOverMetadata(file_.get(), info_, temporary_.get(), temporaryName(), dropped_, problem))
            return false;
        // After the last write, which sets the time anew.
        const struct timespec times[2] = {info_.st_atim, info_.st_mtim};
        if (keepDate_ && futimens(temporary_.get(), times) != 0) {
            problem = "cannot keep the modification time: " + describeError(errno);
            return false;
        }
        if (fsync(temporary_.get()) != 0) {
            problem = "cannot flush " + temporaryName() + ": " + describeError(errno);
            return false;
        }
        if (named_.empty() && !giveName(problem))
            return false;
        if (!temporary_.close(error)) {
            problem = "cannot write " + temporaryName() + ": " + describeError(error);
            return false;
        }
        return true;
    }

    // The rename over the original, made durable itself.
    bool replaceOriginal(std::string& problem)
    {
        {
            const SignalsHeld held;
            if (rename(named_.c_str(), target_.c_str()) != 0) {
                problem = "cannot replace the file: " + describeError(errno);
                return false;
            }
            placed_ = true;
            setRemoveOnSignal(std::string());
        }
        // A failure here changes nothing.
        const Descriptor dir(open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0)
            fsync(dir.get());
        return true;
    }

    // Links the unnamed file into its folder under a new name, which the
    // signal handlers then remove until the rename. A name that exists
    // already is never touched: linkat fails on it.
    bool giveName(std::string& problem)
    {
        const std::string proc = "/proc/self/fd/" + std::to_string(temporary_.get());
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::string name = folder_ + ".quenwick-" + std::to_string(getpid()) + "-" +
                                     std::to_string(attempt);
            const SignalsHeld held;
            // Without the right to link by descriptor, through /proc.
            if (linkat(temporary_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
                (errno != EEXIST &&
                 linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
                named_ = name;
                setRemoveOnSignal(named_);
                return true;
            }
            if (errno != EEXIST)
                break;
        }
        problem = "cannot name the temporary file in " + folder_ + ": " + describeError(errno);
        return false;
    }

    const std::string target_;
    const std::string folder_;
    const Descriptor file_;
    const struct stat info_;
    Descriptor temporary_;
    std::string named_;  // the temporary file's name once it has one
    bool placed_ = false;
    bool keepDate_ = false;
    DroppedAttributes dropped_;
    std::unique_ptr<NewFileSink> sink_;
};

}  // namespace

std::unique_ptr<InPlaceFile> openInPlace(const std::string& name, bool mayDropAttributes,
                                         std::string& problem)
{
    const char* const notRegular = "not a regular file; only regular files can be rewritten in place";
    char* resolved = realpath(name.c_str(), nullptr);
    if (!resolved) {
        problem = describeError(errno);
        return nullptr;
    }
    std::string target = resolved;
    std::free(resolved);

    // Look before opening: opening a FIFO waits for a writer, and reading
    // it would take data that nothing could give back.
    struct stat info;
    if (stat(target.c_str(), &info) != 0) {
        problem = describeError(errno);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = notRegular;
        return nullptr;
    }
    Descriptor in(open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened;
    if (in.get() < 0 || fstat(in.get(), &opened) != 0) {
        problem = describeError(errno);
        return nullptr;
    }
    // It may have been swapped for something else in between.
    if (!S_ISREG(opened.st_mode) || opened.st_ino != info.st_ino || opened.st_dev != info.st_dev) {
        problem = notRegular;
        return nullptr;
    }
    // A file whose owner may not write it is marked not to be changed. The
    // rename needs no permission on the file itself, so without this look
    // it would be replaced all the same, and by root whatever its mode.
    if (!(opened.st_mode & S_IWUSR)) {
        problem = "the file is read-only; make it writable (chmod u+w) to rewrite it in place";
        return nullptr;
    }
    fcntl(in.get(), F_SETFL, fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<InPlaceFile>(
        new RenamedFile(std::move(target), in.release(), opened, mayDropAttributes));
}
