// The syntaxes the filter converts by, one row each: the quote rule, which
// knows no language, and each language it knows, whose rule adds a
// backslash exactly where that language reads one as an escape. --syntax
// names a row; by default a file's name and #! line choose it
// (filter/Language.h). Everything else (the option, --help, the tests,
// fuzzing and the benchmark) goes through this table.
//
// A language is a policy of the walk in files of its own under
// filter/syntax/ (NamePolicy.h, and NameRule.h and NameRule.cpp that make
// it a rule with LanguageRule.h), and one row of the table in Syntaxes.cpp.
#pragma once

#include <cstddef>
#include <string>

#include "filter/ConversionRule.h"
#include "filter/Language.h"

struct Syntax {
    const char* name;   // its --syntax value, lower case
    // The language whose files it converts under --syntax auto; unknown
    // for the quote rule.
    Language language;
    // Its rule: the places its language escapes, or with everywhere set
    // every character with trail byte 0x5C.
    const ConversionRule& (*rule)(bool everywhere);
    const char* title;  // its name in messages and in --help ("C and C++")
    // Where it adds a backslash and where not, for --help: lines of 50
    // characters at most, separated by '\n'.
    const char* help;
};

struct SyntaxTable {
    const Syntax* first;
    size_t count;
    const Syntax* begin() const { return first; }
    const Syntax* end() const { return first + count; }
};
SyntaxTable syntaxes();

// The row of that --syntax value; null for none.
const Syntax* syntaxNamed(const std::string& name);

// The row that converts files of the language; the quote rule's when none
// does.
const Syntax& syntaxOf(Language language);

const Syntax& quoteSyntax();

// Whether the row knows a language (it is not the quote rule).
inline bool knowsLanguage(const Syntax& syntax)
{
    return syntax.language != Language::unknown;
}
