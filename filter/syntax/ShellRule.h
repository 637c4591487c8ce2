// The rule of sh and bash (ShellPolicy.h), for the table of syntaxes. It is
// made in ShellRule.cpp beside the policy's lexer, so that the walk inlines
// the lexer's steps.
#pragma once

#include "filter/ConversionRule.h"

// Where the shell reads a backslash, or with everywhere set the whole text.
const ConversionRule& shellRule(bool everywhere);
