// The table of syntaxes, in the order --help lists them.
#include "filter/syntax/Syntaxes.h"

#include "filter/syntax/ShellRule.h"

namespace {

const Syntax kSyntaxes[] = {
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
    return kSyntaxes[0];
}
