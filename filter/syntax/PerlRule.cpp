// The rule of Perl (PerlPolicy.h) in both modes.
#include "filter/syntax/PerlRule.h"

#include "filter/syntax/LanguageRule.h"
#include "filter/syntax/PerlPolicy.h"

namespace {

const LanguageRule<PerlPolicy> inEscapingRanges(false);
const LanguageRule<PerlPolicy> wholeText(true);

}  // namespace

const ConversionRule& perlRule(bool everywhere)
{
    return everywhere ? static_cast<const ConversionRule&>(wholeText) : inEscapingRanges;
}
