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

// A failed system call as the system numbers it (errno, GetLastError).
using SystemError = int;

// The bytes of an input in pieces, wherever they are kept.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Points data at the next piece of at most kReadBufferSize bytes, valid
    // until the next call; size 0 at the end. False, with error set, when
    // the input cannot be read.
    virtual bool next(const unsigned char*& data, size_t& size, SystemError& error) = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all size bytes, or returns false with error set.
    virtual bool write(const unsigned char* data, size_t size, SystemError& error) = 0;
};

struct StreamOutcome {
    enum Failure { none, reading, writing } failure = none;
    SystemError error = 0;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    // Only backslashes are ever added, so the text changes exactly when the
    // output is longer than the input.
    bool changed() const { return bytesOut != bytesIn; }
};

// Where a backslash is added: the 1-based line (counting LF bytes) and the
// 1-based byte column of the lead byte of the character that gets it.
using ChangeReport = std::function<void(uint64_t line, uint64_t column)>;

// Reads in to its end, starting outside quotes. Writes the converted bytes
// to out unless it is null, and tells onChange (when given) every position
// where the output differs from the input.
StreamOutcome convertStream(ByteSource& in, ByteSink* out, bool outsideQuotes,
                            const ChangeReport* onChange);

// Reads in to its end and writes to out the text with the backslash
// taken out that the conversion added after each character with trail byte
// 0x5C, where the same rules would have added it and a 0x5C follows.
StreamOutcome undoStream(ByteSource& in, ByteSink* out, bool outsideQuotes);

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

// Reads in to its end and reports every finding in order. bytesOut is
// bytesIn plus the findings that would change the text, so changed() tells
// whether the conversion would change it.
StreamOutcome classifyStream(ByteSource& in, bool outsideQuotes, const FindingReport& report);
