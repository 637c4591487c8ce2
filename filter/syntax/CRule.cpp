// The rule of C and C++ in both modes.
#include "filter/syntax/CRule.h"

#include "filter/syntax/CPolicy.h"
#include "filter/syntax/LanguageRule.h"

namespace {

const LanguageRule<CPolicy> inLiterals(false);
const LanguageRule<CPolicy> wholeText(true);

}  // namespace

const ConversionRule& cRule(bool everywhere)
{
    return everywhere ? static_cast<const ConversionRule&>(wholeText) : inLiterals;
}
