// The Perl policy as a rule of the filter, on the walk's passes.
#include "filter/syntax/PerlRule.h"

#include "filter/PolicyRule.h"
#include "filter/syntax/PerlPolicy.h"

namespace {

const PolicyRule<PerlPolicy> escapingRanges(false);
const PolicyRule<PerlPolicy> wholeText(true);

}  // namespace

const ConversionRule& perlRule(bool everywhere)
{
    return everywhere ? static_cast<const ConversionRule&>(wholeText) : escapingRanges;
}
