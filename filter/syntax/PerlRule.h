// The filter's rule for Perl sources (PerlPolicy.h).
#pragma once

#include "filter/ConversionRule.h"

// Where perl reads a backslash as an escape, or with everywhere set the
// whole text.
const ConversionRule& perlRule(bool everywhere);
