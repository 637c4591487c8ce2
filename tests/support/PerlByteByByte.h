// The Perl policy with nothing taken in bulk: every byte and character goes
// through the lexer's steps alone, the reading its runs in bulk must give.
#pragma once

#include <cstddef>

#include "filter/syntax/LanguageRule.h"
#include "filter/syntax/PerlPolicy.h"

struct PerlByteByByte : PerlPolicy {
    static size_t plainRun(const State&, const unsigned char*, size_t) { return 0; }
};

inline const ConversionRule& perlByteByByte()
{
    return languageRule<PerlByteByByte>(false);
}
