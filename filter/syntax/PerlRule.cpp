// The rule of Perl (PerlPolicy.h) in both modes.
#include "filter/syntax/PerlRule.h"

#include "filter/syntax/LanguageRule.h"
#include "filter/syntax/PerlPolicy.h"

const ConversionRule& perlRule(bool everywhere)
{
    return languageRule<PerlPolicy>(everywhere);
}
