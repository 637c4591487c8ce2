// The sh and bash language as a rule of the filter: the walk's passes under
// ShellPolicy, compiled beside the policy so that its steps inline into them.
#pragma once

#include "filter/ConversionRule.h"

// Where the shell reads a backslash, or with everywhere set the whole text.
const ConversionRule& shellRule(bool everywhere);
