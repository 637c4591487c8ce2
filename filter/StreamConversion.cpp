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
                              const ConversionRule& rule, const FindingReport* reported,
                              bool characterColumns)
{
    const std::unique_ptr<RuleText> text = rule.startText();
    StreamOutcome outcome;
    // The conversion's bound covers the undo's too.
    std::unique_ptr<unsigned char[]> out(new unsigned char[convertChunkBound(kReadBufferSize)]);
    const FindingClasses classes = rule.findingClasses();
    const bool reports = reported && classes.reported && transform != Transform::undo;
    const FindingReport none;
    FindingWalk findings(transform == Transform::convertUnconverted, characterColumns, reports ? *reported : none,
                         classes);
    const bool read = forEachPiece(source, outcome, [&](const unsigned char* in, size_t n) {
        const size_t written = reports ? text->stepReporting(transform, in, n, out.get(), n == 0, findings)
                                       : text->step(transform, in, n, out.get(), n == 0);
        outcome.bytesOut += written;
        if (sink && !sink->write(out.get(), written, outcome.error)) {
            outcome.failure = StreamOutcome::writing;
            return false;
        }
        return true;
    });
    if (read && reports)
        findings.finish();
    return outcome;
}

bool HeadSource::readHead(SystemError& error)
{
    head_.reset(new unsigned char[kReadBufferSize]);
    capacity_ = kReadBufferSize;
    return fill(kReadBufferSize, error);
}

bool HeadSource::readMore(size_t limit, SystemError& error)
{
    if (ended_ || handedOut_ || headOffset_ > 0 || limit <= capacity_)
        return true;
    std::unique_ptr<unsigned char[]> larger(new unsigned char[limit]);
    std::memcpy(larger.get(), head_.get(), headSize_);
    head_ = std::move(larger);
    capacity_ = limit;
    // The rest of the last piece lies in the source's buffer, which the
    // next read reuses.
    if (pendingData_) {
        const size_t fit = pendingSize_ < limit - headSize_ ? pendingSize_ : limit - headSize_;
        std::memcpy(head_.get() + headSize_, pendingData_, fit);
        headSize_ += fit;
        pendingData_ = fit < pendingSize_ ? pendingData_ + fit : nullptr;
        pendingSize_ -= fit;
        if (pendingData_)
            return true;
    }
    return fill(limit, error);
}

bool HeadSource::fill(size_t limit, SystemError& error)
{
    while (headSize_ < limit) {
        const unsigned char* data;
        size_t size;
        if (!source_.next(data, size, error))
            return false;
        if (size == 0) {
            ended_ = true;
            break;
        }
        // What does not fit waits for next().
        const size_t fit = size < limit - headSize_ ? size : limit - headSize_;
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
    if (restarted_)
        return source_.next(data, size, error);
    // The head goes out in pieces of the size every source keeps to.
    if (!handedOut_) {
        data = head_.get() + headOffset_;
        size = headSize_ - headOffset_ < kReadBufferSize ? headSize_ - headOffset_ : kReadBufferSize;
        headOffset_ += size;
        handedOut_ = headOffset_ == headSize_;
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

bool HeadSource::restart(SystemError& error)
{
    if (!source_.restart(error))
        return false;
    restarted_ = true;
    return true;
}

StreamOutcome classifyStream(ByteSource& source, const ConversionRule& rule, bool unconverted,
                             bool characterColumns, const FindingReport& report)
{
    const std::unique_ptr<RuleText> text = rule.startText();
    StreamOutcome outcome;
    FindingWalk walk(unconverted, characterColumns, report, rule.findingClasses());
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
