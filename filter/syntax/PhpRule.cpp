// The rule of PHP in both modes.
#include "filter/syntax/PhpRule.h"

#include "filter/syntax/LanguageRule.h"
#include "filter/syntax/PhpPolicy.h"

const ConversionRule& phpRule(bool everywhere)
{
    return languageRule<PhpPolicy>(everywhere);
}
