// Fuzz target of streaming: a text converted (either way, and undone) in
// chunks of sizes drawn from the input equals the text converted whole, and
// so do its findings, under the quote rule and under the tests' own second
// policy. The first byte picks the mode, the next eight the chunk sizes (1
// to 64, or 0 for an empty chunk), cycled; the rest is the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/BackslashEscape.h"
#include "convert/BackslashUndo.h"
#include "convert/QuotePolicy.h"
#include "filter/PolicyRule.h"
#include "fuzz/FuzzRequire.h"
#include "tests/support/DoubleQuotePolicy.h"

namespace {

template <class RuleState>
using Step = size_t (*)(WalkState<RuleState>&, const unsigned char*, size_t, unsigned char*, bool, bool);

bool sameRule(const QuoteRuleState& a, const QuoteRuleState& b)
{
    return a.quote == b.quote && a.afterBackslash == b.afterBackslash;
}

bool sameRule(const DoubleQuoteState& a, const DoubleQuoteState& b)
{
    return a.inDouble == b.inDouble && a.escaping == b.escaping;
}

// The sizes of the chunks, cycled from the input's; a cycle of empty chunks
// only would never end, so the text is taken whole then.
class Chunks {
public:
    Chunks(const uint8_t* sizes, size_t count, size_t n) : sizes_(sizes), count_(count), n_(n)
    {
        for (size_t k = 0; k < count; ++k)
            cycle_ += sizes[k] % 65;
    }

    // Calls take(from, length, final) for each chunk, the empty final one included.
    template <class Take>
    void each(Take take) const
    {
        size_t from = 0;
        for (size_t k = 0; from < n_ || k == 0; ++k) {
            const size_t want = cycle_ ? sizes_[k % count_] % 65 : n_;
            const size_t len = want < n_ - from ? want : n_ - from;
            take(from, len, false);
            from += len;
        }
        take(n_, 0, true);
    }

private:
    const uint8_t* sizes_;
    size_t count_, n_;
    size_t cycle_ = 0;
};

template <class RuleState>
void checkStep(Step<RuleState> step, size_t (*bound)(size_t), const unsigned char* text, size_t n,
               bool everywhere, const Chunks& chunks)
{
    WalkState<RuleState> wholeState, chunkState;
    std::vector<unsigned char> out(bound(n));
    const std::string whole(reinterpret_cast<char*>(out.data()), step(wholeState, text, n, out.data(), everywhere, true));
    std::string chunked;
    chunks.each([&](size_t from, size_t len, bool final) {
        std::vector<unsigned char> piece(bound(len));
        const size_t written = step(chunkState, text + from, len, piece.data(), everywhere, final);
        require(written <= bound(len));
        chunked.append(reinterpret_cast<char*>(piece.data()), written);
    });
    require(whole == chunked);
    require(sameRule(wholeState.rule, chunkState.rule));
    require(wholeState.afterInsertion == chunkState.afterInsertion);
    require(!chunkState.holdsLead);
}

// Each finding as the report would show it, in order.
template <class Policy>
std::string findings(const unsigned char* text, size_t n, bool everywhere, bool characterColumns,
                     const Chunks* chunks)
{
    std::string all;
    const FindingReport report = [&](const Finding& f) {
        all += std::to_string(f.line) + ":" + std::to_string(f.column) + f.context + char('0' + f.reported) +
               char('0' + f.lineEnd) + char('0' + f.backslashFollows) + char('0' + f.changes) + "\n";
    };
    FindingWalk walk(false, characterColumns, report);
    WalkState<typename Policy::State> state;
    if (chunks)
        chunks->each([&](size_t from, size_t len, bool final) { walkChunk<Policy>(state, text + from, len, everywhere, final, walk); });
    else
        walkChunk<Policy>(state, text, n, everywhere, true, walk);
    walk.finish();
    return all;
}

template <class Policy, class Steps>
void checkPolicy(const unsigned char* text, size_t n, bool everywhere, bool characterColumns,
                 const Chunks& chunks)
{
    using RuleState = typename Policy::State;
    checkStep<RuleState>(Steps::convert, convertChunkBound, text, n, everywhere, chunks);
    checkStep<RuleState>(Steps::convertUnconverted, convertChunkBound, text, n, everywhere, chunks);
    checkStep<RuleState>(Steps::undo, undoChunkBound, text, n, everywhere, chunks);
    require(findings<Policy>(text, n, everywhere, characterColumns, nullptr) ==
            findings<Policy>(text, n, everywhere, characterColumns, &chunks));
}

// The quote rule's own entry points: the kernels and its passes.
struct QuoteSteps {
    static constexpr Step<QuoteRuleState> convert = convertChunk;
    static constexpr Step<QuoteRuleState> convertUnconverted = convertUnconvertedChunk;
    static constexpr Step<QuoteRuleState> undo = undoChunk;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool everywhere = data[0] & 1;
    const bool characterColumns = data[0] & 2;
    const size_t sizeCount = size - 1 < 8 ? size - 1 : 8;
    const unsigned char* text = data + 1 + sizeCount;
    const size_t n = size - 1 - sizeCount;
    const Chunks chunks(data + 1, sizeCount, n);
    checkPolicy<QuotePolicy, QuoteSteps>(text, n, everywhere, characterColumns, chunks);
    checkPolicy<DoubleQuotePolicy, WalkSteps<DoubleQuotePolicy>>(text, n, everywhere, characterColumns, chunks);
    return 0;
}
