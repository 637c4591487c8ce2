// The rule of C and C++ in both modes.
#include "filter/syntax/CRule.h"

#include "filter/syntax/CPolicy.h"
#include "filter/syntax/LanguageRule.h"

const ConversionRule& cRule(bool everywhere)
{
    return languageRule<CPolicy>(everywhere);
}
