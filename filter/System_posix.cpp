// The filter on POSIX systems: file descriptors, errno texts, and the
// in-place rewrite through a temporary file renamed over the original.
#include "filter/System.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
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
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) == 0)
            return true;
        error = errno;
        return false;
    }

private:
    int fd_;
};

// Reads a descriptor through a buffer of its own.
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

// A file opened by name, read until it goes.
class FileSource : public DescriptorSource {
public:
    explicit FileSource(int fd) : DescriptorSource(fd), file_(fd) {}

private:
    Descriptor file_;
};

class DescriptorSink : public ByteSink {
public:
    explicit DescriptorSink(int fd) : fd_(fd) {}

    bool write(const unsigned char* data, size_t size, SystemError& error) override
    {
        while (size > 0) {
            const ssize_t k = ::write(fd_, data, size);
            if (k < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                return false;
            }
            data += k;
            size -= static_cast<size_t>(k);
        }
        return true;
    }

private:
    int fd_;
};

// The temporary file is written with the original's permissions and owner,
// flushed to disk, and renamed over the original.
class RenamedFile : public InPlaceFile {
public:
    RenamedFile(std::string target, int fd, const struct stat& info)
        : target_(std::move(target)), file_(fd), info_(info)
    {
    }
    ~RenamedFile() override
    {
        temporary_.reset();
        if (created_ && !placed_)
            unlink(temporaryName_.c_str());
    }

    std::unique_ptr<ByteSource> contents(SystemError& error) override
    {
        if (lseek(file_.get(), 0, SEEK_SET) != 0) {
            error = errno;
            return nullptr;
        }
        return std::unique_ptr<ByteSource>(new DescriptorSource(file_.get()));
    }

    ByteSink* begin(std::string& problem) override
    {
        const std::string folder = target_.substr(0, target_.rfind('/') + 1);
        temporaryName_ = folder + ".quenwick-XXXXXX";
        temporary_.reset(mkostemp(&temporaryName_[0], O_CLOEXEC));
        if (temporary_.get() < 0) {
            problem = "cannot create a temporary file in " + folder + ": " + std::strerror(errno);
            return nullptr;
        }
        created_ = true;
        if (fchmod(temporary_.get(), info_.st_mode & 07777) != 0) {
            problem = "cannot set the permissions of " + temporaryName_ + ": " + std::strerror(errno);
            return nullptr;
        }
        // Keep the owner where we may; an ordinary user cannot give files away.
        if (fchown(temporary_.get(), info_.st_uid, info_.st_gid) != 0 && errno != EPERM) {
            problem = "cannot set the owner of " + temporaryName_ + ": " + std::strerror(errno);
            return nullptr;
        }
        sink_.reset(new DescriptorSink(temporary_.get()));
        return sink_.get();
    }

    std::string temporaryName() const override { return temporaryName_; }

    bool commit(std::string& problem) override
    {
        if (fsync(temporary_.get()) != 0) {
            problem = "cannot flush " + temporaryName_ + ": " + std::strerror(errno);
            return false;
        }
        SystemError error = 0;
        if (!temporary_.close(error)) {
            problem = "cannot write " + temporaryName_ + ": " + std::strerror(error);
            return false;
        }
        if (rename(temporaryName_.c_str(), target_.c_str()) != 0) {
            problem = std::string("cannot replace the file: ") + std::strerror(errno);
            return false;
        }
        placed_ = true;
        // Make the rename itself durable; a failure here changes nothing.
        const std::string folder = target_.substr(0, target_.rfind('/') + 1);
        const Descriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0)
            fsync(dir.get());
        return true;
    }

private:
    const std::string target_;
    const Descriptor file_;
    const struct stat info_;
    std::string temporaryName_;
    Descriptor temporary_;
    bool created_ = false;
    bool placed_ = false;
    std::unique_ptr<ByteSink> sink_;
};

}  // namespace

void prepareProcess()
{
    // A file size limit must end in an error message, not in a killed
    // process that leaves its temporary file behind.
    std::signal(SIGXFSZ, SIG_IGN);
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
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    return std::unique_ptr<ByteSource>(new FileSource(fd));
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

std::unique_ptr<InPlaceFile> openInPlace(const std::string& name, std::string& problem)
{
    char* resolved = realpath(name.c_str(), nullptr);
    if (!resolved) {
        problem = std::strerror(errno);
        return nullptr;
    }
    std::string target = resolved;
    std::free(resolved);

    Descriptor in(open(target.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info;
    if (in.get() < 0 || fstat(in.get(), &info) != 0) {
        problem = std::strerror(errno);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = "not a regular file; only regular files can be rewritten in place";
        return nullptr;
    }
    return std::unique_ptr<InPlaceFile>(new RenamedFile(std::move(target), in.release(), info));
}
