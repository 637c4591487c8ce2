// The conversion of a whole byte stream in constant memory: fixed buffers,
// with the conversion state and a trailing lead byte carried from one read
// to the next. Also undoes the conversion, and lists and classifies the
// places where a stream would change without writing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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

// Reads in to its end, from the start of a text under the rule, and writes
// the result of the pass to out unless it is null.
StreamOutcome transformStream(ByteSource& in, ByteSink* out, Transform transform,
                              const ConversionRule& rule);

// A source whose first bytes, up to kReadBufferSize of them, are read ahead
// so they can be looked at before anything is written; they are then
// handed out again as the first piece.
class HeadSource : public ByteSource {
public:
    explicit HeadSource(ByteSource& source) : source_(source) {}
    // Reads the head; false, with error set, when the input cannot be read.
    bool readHead(SystemError& error);
    const unsigned char* head() const { return head_.get(); }
    size_t headSize() const { return headSize_; }
    // The head is the whole input.
    bool complete() const { return ended_; }

    bool next(const unsigned char*& data, size_t& size, SystemError& error) override;

private:
    ByteSource& source_;
    std::unique_ptr<unsigned char[]> head_;
    size_t headSize_ = 0;
    // The rest of the piece that filled the head.
    const unsigned char* pendingData_ = nullptr;
    size_t pendingSize_ = 0;
    bool ended_ = false;
    bool handedOut_ = false;
};

// Reads in to its end and reports every finding in order. bytesOut is
// bytesIn plus the findings that change the text, so changed() tells
// whether the conversion would change it. With characterColumns a column
// counts a double-byte character as one, like every other byte.
StreamOutcome classifyStream(ByteSource& in, const ConversionRule& rule, bool unconverted,
                             bool characterColumns, const FindingReport& report);
