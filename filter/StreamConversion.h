// The conversion of a whole byte stream in constant memory: fixed buffers,
// with the conversion state and a trailing lead byte carried from one read
// to the next. Also finds where a stream would change without writing it,
// classifies those places, and undoes the conversion.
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

// Reads inFd to its end and writes to outFd the text with the backslash
// taken out that the conversion added after each character with trail byte
// 0x5C, where the same rules would have added it and a 0x5C follows.
StreamOutcome undoStream(int inFd, int outFd, bool outsideQuotes);

// A character that the rules convert, and what stands around it.
struct Finding {
    uint64_t line = 0;    // 1-based, counting LF bytes
    uint64_t column = 0;  // 1-based byte column of the lead byte
    bool quoted = false;  // inside a quoted range (else treated by -O only)
    // A CR or LF follows: the added backslash ends the line, where a line
    // comment or a continuation line would swallow the next one.
    bool lineEnd = false;
    // A 0x5C already follows. The conversion takes it as the added one and
    // changes nothing; it may be an earlier conversion or an escape such as
    // \n written right after the character.
    bool backslashFollows = false;
};
using FindingReport = std::function<void(const Finding&)>;

// Reads inFd to its end and reports every finding in order. bytesOut is
// bytesIn plus the findings that would change the text, so changed() tells
// whether the conversion would change it.
StreamOutcome classifyStream(int inFd, bool outsideQuotes, const FindingReport& report);
