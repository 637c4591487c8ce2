// Streams a file through the conversion core (or its undo), locates the
// changes by walking the output beside the input it came from, and
// classifies the places the rules convert.
#include "filter/StreamConversion.h"

#include <memory>

#include "convert/BackslashEscape.h"
#include "convert/BackslashUndo.h"
#include "convert/ShiftJis.h"

namespace {

// Follows the input and the output of the conversion side by side. The
// output is the input with some 0x5C bytes added, each right after a
// double-byte character, and never before an input 0x5C (that one is taken
// as the added one), so a greedy walk pairs the two exactly: an output byte
// that does not match the next input byte is an added backslash. An added
// backslash at the end of one piece of output waits for the next input byte.
class ChangeFinder {
public:
    explicit ChangeFinder(const ChangeReport& report) : report_(report) {}

    // in: the input bytes that out was converted from, in order.
    void follow(const unsigned char* held, const unsigned char* in, size_t n,
                const unsigned char* out, size_t written)
    {
        size_t j = 0;
        if (held)
            take(*held, out, written, j);
        for (size_t i = 0; i < n; ++i)
            take(in[i], out, written, j);
        // What is left can only be one added backslash after the last
        // character; whether it stays depends on the next input byte.
        pendingBackslash_ = pendingBackslash_ || j < written;
    }

    void finish()
    {
        if (pendingBackslash_)
            added();
        pendingBackslash_ = false;
    }

private:
    void take(unsigned char b, const unsigned char* out, size_t written, size_t& j)
    {
        if (pendingBackslash_) {
            pendingBackslash_ = false;
            if (b == 0x5C) {
                advance(b);
                return;  // the input backslash is the added one
            }
            added();
        }
        while (j < written && out[j] != b) {
            added();
            ++j;
        }
        if (j < written)
            ++j;
        advance(b);
    }

    void advance(unsigned char b)
    {
        ++offset_;
        if (b == '\n') {
            ++line_;
            lineStart_ = offset_;
        }
    }

    // A backslash follows the two bytes before the current offset.
    void added() { report_(line_, offset_ - 2 - lineStart_ + 1); }

    const ChangeReport& report_;
    uint64_t offset_ = 0;
    uint64_t line_ = 1;
    uint64_t lineStart_ = 0;
    bool pendingBackslash_ = false;
};

// The next piece of the input; false with outcome set on failure.
bool nextPiece(ByteSource& source, const unsigned char*& data, size_t& size,
               StreamOutcome& outcome)
{
    if (source.next(data, size, outcome.error))
        return true;
    outcome.failure = StreamOutcome::reading;
    return false;
}

}  // namespace

StreamOutcome convertStream(ByteSource& source, ByteSink* sink, bool outsideQuotes,
                            const ChangeReport* onChange)
{
    StreamOutcome outcome;
    std::unique_ptr<unsigned char[]> out(new unsigned char[convertChunkBound(kReadBufferSize)]);
    ConvertState state;
    std::unique_ptr<ChangeFinder> finder(onChange ? new ChangeFinder(*onChange) : nullptr);
    for (;;) {
        const unsigned char* in;
        size_t n;
        if (!nextPiece(source, in, n, outcome))
            return outcome;
        const bool final = n == 0;
        const bool heldBefore = state.holdsLead;
        const unsigned char held = state.heldLead;
        const size_t written = convertChunk(state, in, n, out.get(), outsideQuotes, final);
        outcome.bytesIn += n;
        outcome.bytesOut += written;
        if (finder) {
            // The output covers the byte held from the last read and this
            // read, less a lead byte now held for the next one.
            const size_t covered = n - (state.holdsLead ? 1 : 0);
            finder->follow(heldBefore ? &held : nullptr, in, covered, out.get(), written);
        }
        if (sink && !sink->write(out.get(), written, outcome.error)) {
            outcome.failure = StreamOutcome::writing;
            return outcome;
        }
        if (final)
            break;
    }
    if (finder)
        finder->finish();
    return outcome;
}

namespace {

// The conversion rules once more, one byte at a time, watching the byte
// after each converted character instead of writing anything.
class FindingScanner {
public:
    FindingScanner(bool outsideQuotes, const FindingReport& report)
        : outsideQuotes_(outsideQuotes), report_(report)
    {
    }

    void take(unsigned char b)
    {
        if (pending_) {
            pending_ = false;
            finding_.backslashFollows = b == 0x5C;
            finding_.lineEnd = b == '\n' || b == '\r';
            emit();
        }
        if (leadWaits_) {
            leadWaits_ = false;
            if (isTrailByte(b)) {
                pair(b);
                advance(b);
                return;
            }
            afterBackslash_ = false;  // the lead byte stood alone
        }
        if (isLeadByte(b)) {
            leadWaits_ = true;
            leadLine_ = line_;
            leadColumn_ = offset_ - lineStart_ + 1;
        } else if (b == '"' || b == '\'') {
            const QuoteState own = b == '"' ? QuoteState::inDouble : QuoteState::inSingle;
            if (!afterBackslash_) {
                if (quote_ == own)
                    quote_ = QuoteState::outside;
                else if (quote_ == QuoteState::outside)
                    quote_ = own;
            }
            afterBackslash_ = false;
        } else {
            afterBackslash_ = b == 0x5C;
        }
        advance(b);
    }

    // At the end of the text an added backslash ends it: no line follows.
    void finish()
    {
        if (pending_) {
            pending_ = false;
            emit();
        }
    }

    uint64_t changes() const { return changes_; }

private:
    void pair(unsigned char trail)
    {
        afterBackslash_ = false;
        if (trail != 0x5C || !(outsideQuotes_ || quote_ != QuoteState::outside))
            return;
        pending_ = true;
        finding_ = Finding();
        finding_.line = leadLine_;
        finding_.column = leadColumn_;
        finding_.quoted = quote_ != QuoteState::outside;
    }

    void emit()
    {
        if (!finding_.backslashFollows)
            ++changes_;
        report_(finding_);
    }

    void advance(unsigned char b)
    {
        ++offset_;
        if (b == '\n') {
            ++line_;
            lineStart_ = offset_;
        }
    }

    const bool outsideQuotes_;
    const FindingReport& report_;
    QuoteState quote_ = QuoteState::outside;
    bool afterBackslash_ = false;
    bool leadWaits_ = false;
    bool pending_ = false;
    Finding finding_;
    uint64_t leadLine_ = 0, leadColumn_ = 0;
    uint64_t offset_ = 0, line_ = 1, lineStart_ = 0;
    uint64_t changes_ = 0;
};

}  // namespace

StreamOutcome undoStream(ByteSource& source, ByteSink* sink, bool outsideQuotes)
{
    StreamOutcome outcome;
    std::unique_ptr<unsigned char[]> out(new unsigned char[undoChunkBound(kReadBufferSize)]);
    ConvertState state;
    for (;;) {
        const unsigned char* in;
        size_t n;
        if (!nextPiece(source, in, n, outcome))
            return outcome;
        const bool final = n == 0;
        const size_t written = undoChunk(state, in, n, out.get(), outsideQuotes, final);
        outcome.bytesIn += n;
        outcome.bytesOut += written;
        if (sink && !sink->write(out.get(), written, outcome.error)) {
            outcome.failure = StreamOutcome::writing;
            return outcome;
        }
        if (final)
            return outcome;
    }
}

StreamOutcome classifyStream(ByteSource& source, bool outsideQuotes, const FindingReport& report)
{
    StreamOutcome outcome;
    FindingScanner scanner(outsideQuotes, report);
    for (;;) {
        const unsigned char* in;
        size_t n;
        if (!nextPiece(source, in, n, outcome))
            return outcome;
        if (n == 0)
            break;
        for (size_t i = 0; i < n; ++i)
            scanner.take(in[i]);
        outcome.bytesIn += n;
    }
    scanner.finish();
    outcome.bytesOut = outcome.bytesIn + scanner.changes();
    return outcome;
}
