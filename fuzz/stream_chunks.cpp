// Fuzz target of streaming: a text converted (either way, and undone) in
// chunks of sizes drawn from the input equals the text converted whole.
// The first byte picks the mode, the next eight the chunk sizes (1 to 64,
// or 0 for an empty chunk), cycled; the rest is the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/BackslashEscape.h"
#include "convert/BackslashUndo.h"
#include "fuzz/FuzzRequire.h"

namespace {

using Step = size_t (*)(ConvertState&, const unsigned char*, size_t, unsigned char*, bool, bool);

size_t bound(Step step, size_t n)
{
    return step == undoChunk ? undoChunkBound(n) : convertChunkBound(n);
}

std::string runWhole(Step step, const unsigned char* text, size_t n, bool everywhere, ConvertState& state)
{
    std::vector<unsigned char> out(bound(step, n));
    const size_t written = step(state, text, n, out.data(), everywhere, true);
    return std::string(reinterpret_cast<char*>(out.data()), written);
}

std::string runChunked(Step step, const unsigned char* text, size_t n, bool everywhere,
                       const uint8_t* sizes, size_t sizeCount, ConvertState& state)
{
    // A cycle of empty chunks only would never end: take the text whole then.
    size_t cycle = 0;
    for (size_t k = 0; k < sizeCount; ++k)
        cycle += sizes[k] % 65;
    std::string result;
    size_t from = 0;
    for (size_t k = 0; from < n || k == 0; ++k) {
        const size_t want = cycle ? sizes[k % sizeCount] % 65 : n;
        const size_t len = want < n - from ? want : n - from;
        std::vector<unsigned char> out(bound(step, len));
        const size_t written = step(state, text + from, len, out.data(), everywhere, false);
        require(written <= bound(step, len));
        result.append(reinterpret_cast<char*>(out.data()), written);
        from += len;
    }
    std::vector<unsigned char> last(bound(step, 0));
    result.append(reinterpret_cast<char*>(last.data()),
                  step(state, text + n, 0, last.data(), everywhere, true));
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool everywhere = data[0] & 1;
    const size_t sizeCount = size - 1 < 8 ? size - 1 : 8;
    const uint8_t* sizes = data + 1;
    const unsigned char* text = data + 1 + sizeCount;
    const size_t n = size - 1 - sizeCount;
    for (Step step : {static_cast<Step>(convertChunk), static_cast<Step>(convertUnconvertedChunk),
                      static_cast<Step>(undoChunk)}) {
        ConvertState wholeState, chunkState;
        const std::string whole = runWhole(step, text, n, everywhere, wholeState);
        const std::string chunked = runChunked(step, text, n, everywhere, sizes, sizeCount, chunkState);
        require(whole == chunked);
        require(wholeState.rule.quote == chunkState.rule.quote);
        require(wholeState.rule.afterBackslash == chunkState.rule.afterBackslash);
        require(wholeState.afterInsertion == chunkState.afterInsertion);
        require(!chunkState.holdsLead);
    }
    return 0;
}
