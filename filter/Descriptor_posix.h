// A file descriptor with one owner, closed when it goes.
#pragma once

#include <cerrno>

#include <unistd.h>

#include "filter/StreamConversion.h"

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
