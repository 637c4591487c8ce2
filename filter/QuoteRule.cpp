// The filter's quote rule: the tool's conversion on its kernels, the other
// passes on the walk under the quote policy.
#include "convert/BackslashEscape.h"
#include "convert/BackslashUndo.h"
#include "convert/QuotePolicy.h"
#include "filter/PolicyRule.h"

namespace {

struct QuoteSteps {
    static constexpr auto convert = convertChunk;
    static constexpr auto convertUnconverted = convertUnconvertedChunk;
    static constexpr auto undo = undoChunk;
};

const PolicyRule<QuotePolicy, QuoteSteps> quotedRanges(false);
const PolicyRule<QuotePolicy, QuoteSteps> wholeText(true);

}  // namespace

const ConversionRule& quoteRule(bool everywhere)
{
    return everywhere ? static_cast<const ConversionRule&>(wholeText) : quotedRanges;
}
