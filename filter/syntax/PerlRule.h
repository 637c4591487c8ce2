// The rule of Perl (PerlPolicy.h), for the table of syntaxes.
#pragma once

#include "filter/ConversionRule.h"

const ConversionRule& perlRule(bool everywhere);
