// The rule of PHP in both modes.
#include "filter/syntax/PhpRule.h"

#include "filter/syntax/LanguageRule.h"
#include "filter/syntax/PhpPolicy.h"

namespace {

const LanguageRule<PhpPolicy> inStrings(false);
const LanguageRule<PhpPolicy> wholeText(true);

}  // namespace

const ConversionRule& phpRule(bool everywhere)
{
    return everywhere ? static_cast<const ConversionRule&>(wholeText) : inStrings;
}
