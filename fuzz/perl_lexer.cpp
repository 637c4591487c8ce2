// Fuzz target of the Perl lexer: the runs it takes in bulk read the text as
// its steps read the same bytes one by one, in both readings of the text,
// and in pieces cut anywhere as in one. The first eight bytes give the cuts
// (each the distance to the next, cycled); the rest is the text.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "filter/syntax/PerlRule.h"
#include "fuzz/FuzzRequire.h"
#include "tests/support/PerlByteByByte.h"
#include "tests/support/RuleChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t stepCount = size < 8 ? size : 8;
    const std::string text(reinterpret_cast<const char*>(data + stepCount), size - stepCount);
    std::vector<size_t> cuts;
    for (size_t k = 0, at = 0; stepCount > 0 && at < text.size(); ++k) {
        at += data[k % stepCount] % 33 + 1;
        cuts.push_back(at);
    }
    for (bool never : {false, true}) {
        const Transform t = never ? Transform::convertUnconverted : Transform::convert;
        const std::string bulk = rulechecks::passed(perlRule(false), t, text, cuts);
        require(bulk == rulechecks::passed(perlByteByByte(), t, text, {}));
        require(rulechecks::found(perlRule(false), never, text, cuts) ==
                rulechecks::found(perlByteByByte(), never, text, {}));
    }
    return 0;
}
