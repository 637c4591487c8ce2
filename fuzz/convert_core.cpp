// Fuzz target of the conversion: on every input, in both modes, each
// kernel this machine has equals the byte-at-a-time reference (text and
// quote state), the output stays within n + n/2, the tool's block of exactly
// 2n + 6 bytes and the shared-buffer layout give the same bytes, and undo
// gives the text back when no backslash follows a character with trail 0x5C;
// the conversion of never-converted text equals the reference in that mode
// and undo gives back every text after it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert/BackslashEscape.h"
#include "convert/BackslashUndo.h"
#include "convert/ConvertKernels.h"
#include "fuzz/FuzzRequire.h"
#include "tests/support/ReferenceConversion.h"

namespace {

QuoteState fromReference(reference::Quote q)
{
    return q == reference::inSingle ? QuoteState::inSingle
         : q == reference::inDouble ? QuoteState::inDouble
                                    : QuoteState::outside;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t n = size;
    for (bool everywhere : {false, true}) {
        const reference::Result expected = reference::convert(text, everywhere);
        require(expected.text.size() <= n + n / 2);

        for (const KernelRow& kernel : convertKernels()) {
            if (!kernel.available())
                continue;
            // Exactly the bound, so ASan sees any write past it.
            std::vector<unsigned char> out(convertChunkBound(n));
            ConvertState state;
            const size_t written = kernel.convert(state, data, n, out.data(), everywhere, true);
            require(written == expected.text.size());
            require(std::memcmp(out.data(), expected.text.data(), written) == 0);
            require(state.rule.quote == fromReference(expected.quote));
            require(!state.holdsLead);

            // Output below the input in one buffer, by the documented gap.
            const size_t gap = n / 2 + 2;
            std::vector<unsigned char> shared(gap + n);
            if (n > 0)
                std::memcpy(shared.data() + gap, data, n);
            ConvertState sharedState;
            const size_t sharedWritten =
                kernel.convert(sharedState, shared.data() + gap, n, shared.data(), everywhere, true);
            require(sharedWritten == expected.text.size());
            require(std::memcmp(shared.data(), expected.text.data(), sharedWritten) == 0);
        }

        // The tool's block: exactly 2n + 6 bytes, text at the front.
        std::unique_ptr<unsigned char[]> block(new unsigned char[2 * n + 6]);
        if (n > 0)
            std::memcpy(block.get(), data, n);
        block[n] = 0;
        ConvertState end;
        const size_t length = convertInBlock(block.get(), n, everywhere, &end);
        require(length == expected.text.size());
        require(std::memcmp(block.get(), expected.text.data(), length) == 0);
        require(block[length] == 0);
        require(end.rule.quote == fromReference(expected.quote));

        // The way back.
        std::vector<unsigned char> undone(undoChunkBound(expected.text.size()));
        ConvertState undoState;
        const size_t undoneLength =
            undoChunk(undoState, reinterpret_cast<const unsigned char*>(expected.text.data()),
                      expected.text.size(), undone.data(), everywhere, true);
        require(undoneLength <= expected.text.size());
        if (!reference::backslashAfterTrail5C(text)) {
            require(undoneLength == n);
            require(n == 0 || std::memcmp(undone.data(), data, n) == 0);
        }

        // A text never converted: the reference in that mode, and the undo
        // gives back every text.
        const reference::Result exact = reference::convert(text, everywhere, true);
        std::vector<unsigned char> fresh(convertChunkBound(n));
        ConvertState freshState;
        const size_t freshLength = convertUnconvertedChunk(freshState, data, n, fresh.data(),
                                                           everywhere, true);
        require(freshLength == exact.text.size());
        require(std::memcmp(fresh.data(), exact.text.data(), freshLength) == 0);
        require(freshState.rule.quote == fromReference(exact.quote));
        std::vector<unsigned char> back(undoChunkBound(freshLength));
        ConvertState backState;
        const size_t backLength =
            undoChunk(backState, fresh.data(), freshLength, back.data(), everywhere, true);
        require(backLength == n);
        require(n == 0 || std::memcmp(back.data(), data, n) == 0);
    }
    return 0;
}
