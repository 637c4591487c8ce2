// The table of syntaxes, in the order --help lists them.
#include "filter/syntax/Syntaxes.h"

#include "filter/syntax/CRule.h"
#include "filter/syntax/PerlRule.h"
#include "filter/syntax/PhpRule.h"
#include "filter/syntax/ShellRule.h"

namespace {

// Keeps one constant row per syntax and answers lookups by name, by language or for the quote
// rule. Each lookup scans the rows from the top and hands out a pointer or reference into the
// array, which lives as long as the program, so a caller has nothing to free. A name without a row
// gives null, while a language without one falls back to the quote rule.
const Syntax kSyntaxes[] = {
    {"c", Language::c, cRule, "C and C++",
     "in string and character literals of any prefix\n"
     "(L u u8 U); not in raw strings R\"d(...)d\",\n"
     "#include names, comments or code; a 0x5C before\n"
     "the end of a line, which splices the next line\n"
     "onto it, is reported (C line splice) and left"},
    {"php", Language::php, phpRule, "PHP",
     "in '...', \"...\", heredocs <<<EOF and backtick\n"
     "commands; not in nowdocs <<<'EOF', comments, code\n"
     "or the inline HTML outside <?php ... ?> and\n"
     "<?= ... ?>"},
    {"perl", Language::perl, perlRule, "Perl",
     "in '...', \"...\", q qq qw qr m s tr y with any\n"
     "delimiters, backticks and qx, here-documents\n"
     "<<EOF <<\"EOF\" <<~EOF; not in <<'EOF', POD,\n"
     "__END__ and __DATA__, formats, comments or code"},
    {"sh", Language::sh, shellRule, "sh and bash",
     "in words, \"...\", $'...', ${...}, $((...)) and\n"
     "<<EOF here-documents; not in '...', comments or\n"
     "<<'EOF' here-documents; inside `...` one\n"
     "backslash serves only in quotes and comments, and\n"
     "elsewhere there the character is reported (two\n"
     "backslashes needed) and left"},
    {"quotes", Language::unknown, quoteRule, "the quote rule",
     "the editor tool's rule, for any text: inside\n"
     "'...' and \"...\", where a quote right after a\n"
     "backslash opens or closes nothing"},
};

}  // namespace

SyntaxTable syntaxes()
{
    // The count comes from the array itself, so a new row needs no other change here.
    return {kSyntaxes, sizeof kSyntaxes / sizeof kSyntaxes[0]};
}

const Syntax* syntaxNamed(const std::string& name)
{
    for (const Syntax& syntax : kSyntaxes)
        if (name == syntax.name)
            return &syntax;
    return nullptr;
}

const Syntax& syntaxOf(Language language)
{
    // Language::unknown matches nothing in this loop and takes the fallback below.
    for (const Syntax& syntax : kSyntaxes)
        if (language != Language::unknown && syntax.language == language)
            return syntax;
    return quoteSyntax();
}

const Syntax& quoteSyntax()
{
    for (const Syntax& syntax : kSyntaxes)
        if (!knowsLanguage(syntax))
            return syntax;
    // Reached only when no row has Language::unknown; with the "quotes" row in the table the loop
    // returns first.
    return kSyntaxes[0];
}
