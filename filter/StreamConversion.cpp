// Streams a file through the conversion core (or its undo), and lists the
// places the rules convert by the core's own walk over the text.
#include "filter/StreamConversion.h"

#include <cstring>

#include "convert/BackslashEscape.h"
#include "convert/BackslashUndo.h"
#include "convert/CharacterWalk.h"

namespace {

// Hands each piece of the input to take(data, size), the empty one at the
// end included, while take returns true. False when the input could not be
// read (outcome says why) or take stopped.
template <class Take>
bool forEachPiece(ByteSource& source, StreamOutcome& outcome, Take take)
{
    for (;;) {
        const unsigned char* data;
        size_t size;
        if (!source.next(data, size, outcome.error)) {
            outcome.failure = StreamOutcome::reading;
            return false;
        }
        outcome.bytesIn += size;
        if (!take(data, size))
            return false;
        if (size == 0)
            return true;
    }
}

using Step = size_t (*)(ConvertState&, const unsigned char*, size_t, unsigned char*, bool, bool);

Step stepOf(Transform transform)
{
    switch (transform) {
    case Transform::convertUnconverted: return convertUnconvertedChunk;
    case Transform::undo: return undoChunk;
    case Transform::convert: break;
    }
    return convertChunk;
}

// Watches the byte after each character the rules select, counting lines
// and columns as it goes: a column counts bytes, or characters, where a
// double-byte character is one, as every other byte is.
class FindingWalk {
public:
    FindingWalk(bool unconverted, bool characterColumns, const FindingReport& report)
        : unconverted_(unconverted), characterWidth_(characterColumns ? 1 : 2), report_(report)
    {
    }

    void character(unsigned char, unsigned char, bool selected, QuoteState quote)
    {
        settle(false, false);
        if (selected) {
            pending_ = true;
            finding_ = Finding();
            finding_.line = line_;
            finding_.column = offset_ - lineStart_ + 1;
            finding_.quoted = quote != QuoteState::outside;
        }
        offset_ += characterWidth_;
    }

    bool followingBackslash()
    {
        settle(false, true);
        ++offset_;
        return true;
    }

    void single(unsigned char b)
    {
        settle(b == '\n' || b == '\r', false);
        ++offset_;
        if (b == '\n') {
            ++line_;
            lineStart_ = offset_;
        }
    }

    // At the end of the text an added backslash ends it: no line follows.
    void finish() { settle(false, false); }

    uint64_t changes() const { return changes_; }

private:
    void settle(bool lineEnd, bool backslashFollows)
    {
        if (!pending_)
            return;
        pending_ = false;
        finding_.lineEnd = lineEnd;
        finding_.backslashFollows = backslashFollows;
        finding_.changes = unconverted_ || !backslashFollows;
        if (finding_.changes)
            ++changes_;
        report_(finding_);
    }

    const bool unconverted_;
    const unsigned characterWidth_;
    const FindingReport& report_;
    bool pending_ = false;
    Finding finding_;
    uint64_t offset_ = 0, line_ = 1, lineStart_ = 0;  // in the columns' units
    uint64_t changes_ = 0;
};

}  // namespace

StreamOutcome transformStream(ByteSource& source, ByteSink* sink, Transform transform,
                              bool outsideQuotes)
{
    const Step step = stepOf(transform);
    StreamOutcome outcome;
    // The conversion's bound covers the undo's too.
    std::unique_ptr<unsigned char[]> out(new unsigned char[convertChunkBound(kReadBufferSize)]);
    ConvertState state;
    forEachPiece(source, outcome, [&](const unsigned char* in, size_t n) {
        const size_t written = step(state, in, n, out.get(), outsideQuotes, n == 0);
        outcome.bytesOut += written;
        if (sink && !sink->write(out.get(), written, outcome.error)) {
            outcome.failure = StreamOutcome::writing;
            return false;
        }
        return true;
    });
    return outcome;
}

bool HeadSource::readHead(SystemError& error)
{
    head_.reset(new unsigned char[kReadBufferSize]);
    while (headSize_ < kReadBufferSize) {
        const unsigned char* data;
        size_t size;
        if (!source_.next(data, size, error))
            return false;
        if (size == 0) {
            ended_ = true;
            break;
        }
        // What does not fit waits for next().
        const size_t fit = size < kReadBufferSize - headSize_ ? size : kReadBufferSize - headSize_;
        std::memcpy(head_.get() + headSize_, data, fit);
        headSize_ += fit;
        if (fit < size) {
            pendingData_ = data + fit;
            pendingSize_ = size - fit;
        }
    }
    return true;
}

bool HeadSource::next(const unsigned char*& data, size_t& size, SystemError& error)
{
    if (!handedOut_) {
        handedOut_ = true;
        data = head_.get();
        size = headSize_;
        return true;
    }
    if (pendingData_) {
        data = pendingData_;
        size = pendingSize_;
        pendingData_ = nullptr;
        return true;
    }
    if (ended_) {
        data = head_.get();
        size = 0;
        return true;
    }
    return source_.next(data, size, error);
}

StreamOutcome classifyStream(ByteSource& source, bool outsideQuotes, bool unconverted,
                             bool characterColumns, const FindingReport& report)
{
    StreamOutcome outcome;
    FindingWalk walk(unconverted, characterColumns, report);
    ConvertState state;
    const bool read = forEachPiece(source, outcome, [&](const unsigned char* in, size_t n) {
        walkChunk(state, in, n, outsideQuotes, n == 0, walk);
        return true;
    });
    if (!read)
        return outcome;
    walk.finish();
    outcome.bytesOut = outcome.bytesIn + walk.changes();
    return outcome;
}
