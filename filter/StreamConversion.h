// The conversion of a whole byte stream in constant memory: fixed buffers,
// with the conversion state and a trailing lead byte carried from one read
// to the next. Also finds where a stream would change without writing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Bytes read at a time; a character may be split across two reads.
constexpr size_t kReadBufferSize = 64 * 1024;

struct StreamOutcome {
    enum Failure { none, reading, writing } failure = none;
    int error = 0;  // errno of the failed call
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    // Only backslashes are ever added, so the text changes exactly when the
    // output is longer than the input.
    bool changed() const { return bytesOut != bytesIn; }
};

// Where a backslash is added: the 1-based line (counting LF bytes) and the
// 1-based byte column of the lead byte of the character that gets it.
using ChangeReport = std::function<void(uint64_t line, uint64_t column)>;

// Reads inFd to its end, starting outside quotes. Writes the converted bytes
// to outFd unless it is negative, and tells onChange (when given) every
// position where the output differs from the input.
StreamOutcome convertStream(int inFd, int outFd, bool outsideQuotes, const ChangeReport* onChange);
