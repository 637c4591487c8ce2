// The conversion of a whole byte stream in constant memory: fixed buffers,
// with the conversion state and a trailing lead byte carried from one read
// to the next. Also undoes the conversion, and lists and classifies the
// places where a stream would change without writing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "filter/ConversionRule.h"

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
    // Whether the input can be read once more from its start, as a regular
    // file can and a pipe cannot; restart() makes next() start over, or
    // returns false with error set.
    virtual bool restartable() const { return false; }
    virtual bool restart(SystemError& error)
    {
        error = 0;
        return false;
    }
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all size bytes, or returns false with error set.
    virtual bool write(const unsigned char* data, size_t size, SystemError& error) = 0;
};

// Keeps all that is written, for output that has to wait its turn.
class StringSink : public ByteSink {
public:
    bool write(const unsigned char* data, size_t size, SystemError&) override
    {
        bytes.append(reinterpret_cast<const char*>(data), size);
        return true;
    }
    std::string bytes;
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

// Reads in to its end, from the start of a text under the rule, and writes
// the result of the pass to out unless it is null. A conversion under a
// rule that reports characters tells them to reported, if given, with its
// columns in characters or bytes.
StreamOutcome transformStream(ByteSource& in, ByteSink* out, Transform transform,
                              const ConversionRule& rule, const FindingReport* reported = nullptr,
                              bool characterColumns = false);

// A source whose first bytes, up to kReadBufferSize of them, are read ahead
// so they can be looked at before anything is written; they are then
// handed out again as the first piece.
class HeadSource : public ByteSource {
public:
    explicit HeadSource(ByteSource& source) : source_(source) {}
    // Reads the head; false, with error set, when the input cannot be read.
    bool readHead(SystemError& error);
    // Before anything is handed out: reads on until the head holds limit
    // bytes or the whole input. The head still goes out in pieces of at most
    // kReadBufferSize bytes.
    bool readMore(size_t limit, SystemError& error);
    const unsigned char* head() const { return head_.get(); }
    size_t headSize() const { return headSize_; }
    // The head is the whole input.
    bool complete() const { return ended_; }

    bool next(const unsigned char*& data, size_t& size, SystemError& error) override;
    // After a restart the input is read from its start again, held no more.
    bool restartable() const override { return source_.restartable(); }
    bool restart(SystemError& error) override;

private:
    // Reads pieces into the head up to limit bytes.
    bool fill(size_t limit, SystemError& error);

    ByteSource& source_;
    std::unique_ptr<unsigned char[]> head_;
    size_t capacity_ = 0;
    size_t headSize_ = 0;
    size_t headOffset_ = 0;  // the bytes of the head handed out
    // The rest of the piece that filled the head.
    const unsigned char* pendingData_ = nullptr;
    size_t pendingSize_ = 0;
    bool ended_ = false;
    bool handedOut_ = false;
    bool restarted_ = false;
};

// Reads in to its end and reports every finding in order. bytesOut is
// bytesIn plus the findings that change the text, so changed() tells
// whether the conversion would change it. With characterColumns a column
// counts a double-byte character as one, like every other byte.
StreamOutcome classifyStream(ByteSource& in, const ConversionRule& rule, bool unconverted,
                             bool characterColumns, const FindingReport& report);
