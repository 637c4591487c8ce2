// Bytes in and out on POSIX systems: regular files mapped, pipes and
// terminals read through a buffer, and the sink that writes a new file,
// keeping the holes of a sparse one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "filter/StreamConversion.h"

// The contents of an open file from its start: mapped where it is a
// regular file with a size, else read (pipes, and files such as those of
// /proc that say they are empty). The descriptor stays the caller's.
std::unique_ptr<ByteSource> sourceFor(int fd, SystemError& error);

// Writes a new file from its start. With keepHoles, the parts of each block
// that are all zero are skipped, not written (the new file reads as zero
// wherever nothing was written), so that a sparse file stays sparse;
// finish() then sets the size that the last hole leaves open.
class NewFileSink : public ByteSink {
public:
    NewFileSink(int fd, bool keepHoles) : fd_(fd), keepHoles_(keepHoles) {}

    bool write(const unsigned char* data, size_t size, SystemError& error) override;
    bool finish(SystemError& error);

private:
    static constexpr size_t kBlock = 4096;

    static bool allZero(const unsigned char* p, size_t n);

    const int fd_;
    const bool keepHoles_;
    uint64_t offset_ = 0;
};
