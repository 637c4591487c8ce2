// The rule of PHP (PhpPolicy.h), for the table of syntaxes.
#pragma once

#include "filter/ConversionRule.h"

const ConversionRule& phpRule(bool everywhere);
