// The rule of C and C++ (CPolicy.h), for the table of syntaxes.
#pragma once

#include "filter/ConversionRule.h"

const ConversionRule& cRule(bool everywhere);
