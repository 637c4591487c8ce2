// Streams a file through the conversion core, and locates the changes by
// walking the output beside the input it came from.
#include "filter/StreamConversion.h"

#include <cerrno>
#include <memory>

#include <unistd.h>

#include "convert/BackslashEscape.h"

namespace {

bool writeAll(int fd, const unsigned char* p, size_t n, int& error)
{
    while (n > 0) {
        const ssize_t k = write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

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

}  // namespace

StreamOutcome convertStream(int inFd, int outFd, bool outsideQuotes, const ChangeReport* onChange)
{
    StreamOutcome outcome;
    std::unique_ptr<unsigned char[]> in(new unsigned char[kReadBufferSize]);
    std::unique_ptr<unsigned char[]> out(new unsigned char[convertChunkBound(kReadBufferSize)]);
    ConvertState state;
    std::unique_ptr<ChangeFinder> finder(onChange ? new ChangeFinder(*onChange) : nullptr);
    for (;;) {
        const ssize_t k = read(inFd, in.get(), kReadBufferSize);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            outcome.failure = StreamOutcome::reading;
            outcome.error = errno;
            return outcome;
        }
        const size_t n = static_cast<size_t>(k);
        const bool final = n == 0;
        const bool heldBefore = state.holdsLead;
        const unsigned char held = state.heldLead;
        const size_t written = convertChunk(state, in.get(), n, out.get(), outsideQuotes, final);
        outcome.bytesIn += n;
        outcome.bytesOut += written;
        if (finder) {
            // The output covers the byte held from the last read and this
            // read, less a lead byte now held for the next one.
            const size_t covered = n - (state.holdsLead ? 1 : 0);
            finder->follow(heldBefore ? &held : nullptr, in.get(), covered, out.get(), written);
        }
        if (outFd >= 0 && !writeAll(outFd, out.get(), written, outcome.error)) {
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
