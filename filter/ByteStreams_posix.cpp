// Byte sources and sinks over descriptors, and the system's standard input
// and output.
#include "filter/ByteStreams_posix.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filter/Descriptor_posix.h"
#include "filter/System.h"

namespace {

// Reads a descriptor through a buffer of its own, from where it stands; a
// regular file can be read again from there.
class DescriptorSource : public ByteSource {
public:
    explicit DescriptorSource(int fd) : fd_(fd), buffer_(new unsigned char[kReadBufferSize])
    {
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
            start_ = lseek(fd, 0, SEEK_CUR);
    }

    bool restartable() const override { return start_ >= 0; }
    bool restart(SystemError& error) override
    {
        if (start_ >= 0 && lseek(fd_, start_, SEEK_SET) == start_)
            return true;
        error = start_ >= 0 ? errno : 0;
        return false;
    }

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
    off_t start_ = -1;  // where a restart reads from; -1 where none can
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

    bool restartable() const override { return true; }
    bool restart(SystemError& error) override
    {
        at_ = 0;
        if (windowStart_ == 0 || mapWindow(0))
            return true;
        error = errno;
        return false;
    }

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

// Keeps an opened file open for as long as its contents are read.
class OwningSource : public ByteSource {
public:
    OwningSource(int fd, std::unique_ptr<ByteSource> contents) : file_(fd), contents_(std::move(contents)) {}
    bool next(const unsigned char*& data, size_t& size, SystemError& error) override
    {
        return contents_->next(data, size, error);
    }
    bool restartable() const override { return contents_->restartable(); }
    bool restart(SystemError& error) override { return contents_->restart(error); }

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

}  // namespace

std::unique_ptr<ByteSource> sourceFor(int fd, SystemError& error)
{
    // A small file costs less read than mapped: a mapping's end takes every
    // processor that runs a thread of the filter, which -j makes many.
    constexpr off_t kMappedFrom = 1 << 20;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= kMappedFrom) {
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

bool NewFileSink::allZero(const unsigned char* p, size_t n)
{
    return p[0] == 0 && (n == 1 || std::memcmp(p, p + 1, n - 1) == 0);
}

bool NewFileSink::write(const unsigned char* data, size_t size, SystemError& error)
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

bool NewFileSink::finish(SystemError& error)
{
    if (ftruncate(fd_, static_cast<off_t>(offset_)) == 0)
        return true;
    error = errno;
    return false;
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
