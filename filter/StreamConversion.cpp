// Streams a file through a rule's passes, and lists the places the rule
// converts by its own walk over the text.
#include "filter/StreamConversion.h"

#include <cstring>

#include "convert/BackslashEscape.h"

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

}  // namespace

StreamOutcome transformStream(ByteSource& source, ByteSink* sink, Transform transform,
                              const ConversionRule& rule)
{
    const std::unique_ptr<RuleText> text = rule.startText();
    StreamOutcome outcome;
    // The conversion's bound covers the undo's too.
    std::unique_ptr<unsigned char[]> out(new unsigned char[convertChunkBound(kReadBufferSize)]);
    forEachPiece(source, outcome, [&](const unsigned char* in, size_t n) {
        const size_t written = text->step(transform, in, n, out.get(), n == 0);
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

StreamOutcome classifyStream(ByteSource& source, const ConversionRule& rule, bool unconverted,
                             bool characterColumns, const FindingReport& report)
{
    const std::unique_ptr<RuleText> text = rule.startText();
    StreamOutcome outcome;
    FindingWalk walk(unconverted, characterColumns, report);
    const bool read = forEachPiece(source, outcome, [&](const unsigned char* in, size_t n) {
        text->find(in, n, n == 0, walk);
        return true;
    });
    if (!read)
        return outcome;
    walk.finish();
    outcome.bytesOut = outcome.bytesIn + walk.changes();
    return outcome;
}
