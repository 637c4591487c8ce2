// The filter on POSIX systems: regular files mapped, pipes read through a
// buffer, errno texts, and the in-place rewrite through a temporary file
// that takes over the original's owner, permissions and extended
// attributes (ACLs and file capabilities among them) before it is renamed
// over the original.
#include "filter/System.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A file descriptor with one owner, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes now, for the error of the close itself.
    bool close(SystemError& error)
    {
        if (::close(release()) == 0)
            return true;
        error = errno;
        return false;
    }

private:
    int fd_;
};

// Reads a descriptor through a buffer of its own, from where it stands.
class DescriptorSource : public ByteSource {
public:
    explicit DescriptorSource(int fd) : fd_(fd), buffer_(new unsigned char[kReadBufferSize]) {}

    bool next(const unsigned char*& data, size_t& size, SystemError& error) override
    {
        for (;;) {
            const ssize_t k = read(fd_, buffer_.get(), kReadBufferSize);
            if (k >= 0) {
                data = buffer_.get();
                size = static_cast<size_t>(k);
                return true;
            }
            if (errno != EINTR) {
                error = errno;
                return false;
            }
        }
    }

private:
    int fd_;
    std::unique_ptr<unsigned char[]> buffer_;
};

// A regular file read straight from its mapping, a window at a time, so
// its bytes are never copied into a buffer. Windows already passed are
// unmapped, so a large file holds no more than one window of memory.
class MappedSource : public ByteSource {
public:
    MappedSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    ~MappedSource() override { unmap(); }
    MappedSource(const MappedSource&) = delete;
    MappedSource& operator=(const MappedSource&) = delete;

    // Maps the first window; false when the file cannot be mapped.
    bool start() { return size_ == 0 || mapWindow(0); }

    bool next(const unsigned char*& data, size_t& size, SystemError& error) override
    {
        if (at_ == windowEnd() && at_ < size_ && !mapWindow(at_)) {
            error = errno;
            return false;
        }
        data = view_ ? view_ + (at_ - windowStart_) : reinterpret_cast<const unsigned char*>("");
        size = static_cast<size_t>(std::min<uint64_t>(kReadBufferSize, windowEnd() - at_));
        at_ += size;
        return true;
    }

private:
    static constexpr uint64_t kWindow = 64 << 20;

    uint64_t windowEnd() const { return windowStart_ + windowLength_; }

    bool mapWindow(uint64_t start)
    {
        unmap();
        const size_t length = static_cast<size_t>(std::min<uint64_t>(kWindow, size_ - start));
        void* p = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(start));
        if (p == MAP_FAILED)
            return false;
        madvise(p, length, MADV_SEQUENTIAL);
        view_ = static_cast<const unsigned char*>(p);
        windowStart_ = start;
        windowLength_ = length;
        return true;
    }

    void unmap()
    {
        if (view_)
            munmap(const_cast<unsigned char*>(view_), windowLength_);
        view_ = nullptr;
        windowLength_ = 0;
    }

    const int fd_;
    const uint64_t size_;
    const unsigned char* view_ = nullptr;
    uint64_t windowStart_ = 0, windowLength_ = 0;
    uint64_t at_ = 0;
};

// The contents of an open file from its start: mapped where it is a
// regular file with a size, else read (pipes, and files such as those of
// /proc that say they are empty).
std::unique_ptr<ByteSource> sourceFor(int fd, SystemError& error)
{
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        std::unique_ptr<MappedSource> mapped(new MappedSource(fd, static_cast<uint64_t>(info.st_size)));
        if (mapped->start())
            return std::unique_ptr<ByteSource>(mapped.release());
    }
    if (lseek(fd, 0, SEEK_SET) != 0 && errno != ESPIPE) {
        error = errno;
        return nullptr;
    }
    return std::unique_ptr<ByteSource>(new DescriptorSource(fd));
}

// Keeps an opened file open for as long as its contents are read.
class OwningSource : public ByteSource {
public:
    OwningSource(int fd, std::unique_ptr<ByteSource> contents) : file_(fd), contents_(std::move(contents)) {}
    bool next(const unsigned char*& data, size_t& size, SystemError& error) override
    {
        return contents_->next(data, size, error);
    }

private:
    Descriptor file_;
    std::unique_ptr<ByteSource> contents_;  // goes before file_ is closed
};

// Writes all size bytes at offset, or where the descriptor stands when
// offset is negative (a pipe or a terminal has no offsets).
bool writeAll(int fd, const unsigned char* data, size_t size, off_t offset, SystemError& error)
{
    while (size > 0) {
        const ssize_t k = offset < 0 ? ::write(fd, data, size) : pwrite(fd, data, size, offset);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += k;
        size -= static_cast<size_t>(k);
        if (offset >= 0)
            offset += k;
    }
    return true;
}

class DescriptorSink : public ByteSink {
public:
    explicit DescriptorSink(int fd) : fd_(fd) {}

    bool write(const unsigned char* data, size_t size, SystemError& error) override
    {
        return writeAll(fd_, data, size, -1, error);
    }

private:
    int fd_;
};

// Writes a new file from its start. With keepHoles, the parts of each block
// that are all zero are skipped, not written (the new file reads as zero
// wherever nothing was written), so that a sparse file stays sparse;
// finish() then sets the size that the last hole leaves open.
class NewFileSink : public ByteSink {
public:
    NewFileSink(int fd, bool keepHoles) : fd_(fd), keepHoles_(keepHoles) {}

    bool write(const unsigned char* data, size_t size, SystemError& error) override
    {
        if (!keepHoles_) {
            if (!writeAll(fd_, data, size, static_cast<off_t>(offset_), error))
                return false;
            offset_ += size;
            return true;
        }
        while (size > 0) {
            const size_t inBlock = kBlock - static_cast<size_t>(offset_ % kBlock);
            const size_t n = std::min(size, inBlock);
            const bool hole = allZero(data, n);
            if (!hole && !writeAll(fd_, data, n, static_cast<off_t>(offset_), error))
                return false;
            offset_ += n;
            data += n;
            size -= n;
        }
        return true;
    }

    bool finish(SystemError& error)
    {
        if (ftruncate(fd_, static_cast<off_t>(offset_)) == 0)
            return true;
        error = errno;
        return false;
    }

private:
    static constexpr size_t kBlock = 4096;

    static bool allZero(const unsigned char* p, size_t n)
    {
        return p[0] == 0 && (n == 1 || std::memcmp(p, p + 1, n - 1) == 0);
    }

    const int fd_;
    const bool keepHoles_;
    uint64_t offset_ = 0;
};

// The name of a temporary file that exists only while the filter writes
// it, removed by the handler of every signal that can be caught, so that
// none of them leaves it behind. Signals wait while the name changes.
char g_removeOnSignal[PATH_MAX];
volatile sig_atomic_t g_hasRemoveOnSignal = 0;

const int kCaughtSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGBUS};

void removeAndDie(int signal)
{
    if (g_hasRemoveOnSignal)
        unlink(g_removeOnSignal);
    std::signal(signal, SIG_DFL);
    raise(signal);  // delivered once the handler returns
}

class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t all;
        sigemptyset(&all);
        for (int s : kCaughtSignals)
            sigaddset(&all, s);
        sigprocmask(SIG_BLOCK, &all, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

// Call with the signals held.
void setRemoveOnSignal(const std::string& name)
{
    const size_t n = std::min(name.size(), sizeof g_removeOnSignal - 1);
    std::memcpy(g_removeOnSignal, name.data(), n);
    g_removeOnSignal[n] = '\0';
    g_hasRemoveOnSignal = !name.empty() && n == name.size();
}

std::string folderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/') + 1);
}

// A new name beside the target, for a temporary file.
std::string temporaryPattern(const std::string& folder)
{
    return folder + ".quenwick-XXXXXX";
}

// The extended attributes of a file, each name ending in NUL; empty where
// the file system has none.
bool listAttributes(int fd, std::string& names, SystemError& error)
{
    for (;;) {
        const ssize_t n = flistxattr(fd, nullptr, 0);
        if (n < 0) {
            if (errno == ENOTSUP)
                return true;
            error = errno;
            return false;
        }
        names.assign(static_cast<size_t>(n), '\0');
        const ssize_t got = n ? flistxattr(fd, &names[0], names.size()) : 0;
        if (got >= 0) {
            names.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE) {
            error = errno;
            return false;
        }
    }
}

bool readAttribute(int fd, const char* name, std::string& value, SystemError& error)
{
    for (;;) {
        const ssize_t n = fgetxattr(fd, name, nullptr, 0);
        if (n < 0) {
            error = errno;
            return false;
        }
        value.assign(static_cast<size_t>(n), '\0');
        const ssize_t got = n ? fgetxattr(fd, name, &value[0], value.size()) : 0;
        if (got >= 0) {
            value.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE) {
            error = errno;
            return false;
        }
    }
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
          mayDropAttributes_(mayDropAttributes)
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

    std::string dropped() const override { return dropped_; }

    bool commit(std::string& problem) override
    {
        SystemError error = 0;
        if (!sink_->finish(error)) {
            problem = "cannot write " + temporaryName() + ": " + describeError(error);
            return false;
        }
        if (!takeOverMetadata(problem))
            return false;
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
        {
            const SignalsHeld held;
            if (rename(named_.c_str(), target_.c_str()) != 0) {
                problem = "cannot replace the file: " + describeError(errno);
                return false;
            }
            placed_ = true;
            setRemoveOnSignal(std::string());
        }
        // Make the rename itself durable; a failure here changes nothing.
        const Descriptor dir(open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0)
            fsync(dir.get());
        return true;
    }

private:
    // Owner first, as a change of owner clears the setuid and setgid bits;
    // then the permissions; then the extended attributes, which hold the
    // ACL (consistent with those permissions) and the file capabilities
    // (cleared by a change of owner). Then a look at what stuck.
    bool takeOverMetadata(std::string& problem)
    {
        const int fd = temporary_.get();
        if (fchown(fd, info_.st_uid, info_.st_gid) != 0 &&
            !mayDrop("the owner " + std::to_string(info_.st_uid) + ":" + std::to_string(info_.st_gid),
                     errno, problem))
            return false;
        if (fchmod(fd, info_.st_mode & 07777) != 0) {
            problem = "cannot set the permissions of " + temporaryName() + ": " + describeError(errno);
            return false;
        }
        std::string names;
        SystemError error = 0;
        if (!listAttributes(file_.get(), names, error)) {
            problem = "cannot list the extended attributes: " + describeError(error);
            return false;
        }
        for (size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1) {
            const char* name = &names[at];
            std::string value;
            if (!readAttribute(file_.get(), name, value, error)) {
                problem = std::string("cannot read the extended attribute ") + name + ": " + describeError(error);
                return false;
            }
            if (fsetxattr(fd, name, value.data(), value.size(), 0) != 0 &&
                !mayDrop(std::string("the extended attribute ") + name, errno, problem))
                return false;
        }
        struct stat now;
        if (fstat(fd, &now) != 0) {
            problem = "cannot check " + temporaryName() + ": " + describeError(errno);
            return false;
        }
        if ((now.st_mode & 07777) != (info_.st_mode & 07777)) {
            char text[80];
            std::snprintf(text, sizeof text, "the permissions %04o came out as %04o",
                          static_cast<unsigned>(info_.st_mode & 07777),
                          static_cast<unsigned>(now.st_mode & 07777));
            if (!mayDrop(text, 0, problem))
                return false;
        }
        return true;
    }

    // Whether losing what could not be kept is allowed; notes it if so.
    bool mayDrop(const std::string& what, int error, std::string& problem)
    {
        const std::string why = error ? what + " (" + describeError(error) + ")" : what;
        if (!mayDropAttributes_) {
            problem = "cannot keep " + why + "; --drop-attributes rewrites it without";
            return false;
        }
        dropped_ += (dropped_.empty() ? "" : ", ") + why;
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
    const bool mayDropAttributes_;
    Descriptor temporary_;
    std::string named_;  // the temporary file's name once it has one
    bool placed_ = false;
    std::string dropped_;
    std::unique_ptr<NewFileSink> sink_;
};

}  // namespace

void prepareProcess()
{
    // A file size limit must end in an error message, not in a killed
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction removal = {};
    removal.sa_handler = removeAndDie;
    sigemptyset(&removal.sa_mask);
    for (int s : kCaughtSignals)
        sigaddset(&removal.sa_mask, s);
    for (int s : kCaughtSignals) {
        struct sigaction before;
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (sigaction(s, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(s, &removal, nullptr);
    }
}

std::vector<std::string> commandArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

// The shell has expanded the wildcards already.
bool filesNamed(const std::string& argument, std::vector<std::string>& names, std::string&)
{
    names.push_back(argument);
    return true;
}

std::unique_ptr<ByteSource> openInput(const std::string& name, SystemError& error)
{
    if (name == "-")
        return std::unique_ptr<ByteSource>(new DescriptorSource(0));
    Descriptor file(open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        error = errno;
        return nullptr;
    }
    std::unique_ptr<ByteSource> contents = sourceFor(file.get(), error);
    if (!contents)
        return nullptr;
    return std::unique_ptr<ByteSource>(new OwningSource(file.release(), std::move(contents)));
}

ByteSink& standardOutput()
{
    static DescriptorSink out(1);
    return out;
}

std::string describeError(SystemError error)
{
    return std::strerror(error);
}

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
    fcntl(in.get(), F_SETFL, fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<InPlaceFile>(
        new RenamedFile(std::move(target), in.release(), opened, mayDropAttributes));
}
