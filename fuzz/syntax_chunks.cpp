// Fuzz target of the filter's table of syntaxes: under every row, in both
// modes, a text converted either way and undone in pieces equals it whole,
// the walk never splits a character, the undo gives back what
// --unconverted converted, the findings agree with the conversion, and a
// language's second run adds nothing (tests/support/RuleChecks.h). The
// first byte picks the row and the mode, the next eight the cuts (each the
// distance to the next, cycled); the rest is the text.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "filter/syntax/Syntaxes.h"
#include "fuzz/FuzzRequire.h"
#include "tests/support/RuleChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const SyntaxTable table = syntaxes();
    const Syntax& syntax = table.first[(data[0] >> 1) % table.count];
    const bool everywhere = data[0] & 1;
    const size_t stepCount = size - 1 < 8 ? size - 1 : 8;
    const std::string text(reinterpret_cast<const char*>(data + 1 + stepCount), size - 1 - stepCount);
    std::vector<size_t> cuts;
    size_t at = 0;
    for (size_t k = 0; stepCount > 0 && at < text.size(); ++k) {
        at += data[1 + k % stepCount] % 65;
        cuts.push_back(at);
        if (data[1 + k % stepCount] % 65 == 0)
            ++at;
    }
    const std::string wrong = rulechecks::problems(syntax.rule(everywhere), knowsLanguage(syntax), text, cuts);
    if (!wrong.empty())
        std::fprintf(stderr, "%s%s: %s\n", syntax.name, everywhere ? " -O" : "", wrong.c_str());
    require(wrong.empty());
    return 0;
}
