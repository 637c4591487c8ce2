// Fuzz target of the filter's refusal rule: any bytes, taken whole or in
// two pieces cut where the first byte says, give the same decision, for a
// whole text and for a head alone, in each language; ASan watches the
// declaration search, the walks over the encodings' tables and the reading
// of a #! line.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "filter/Refusal.h"
#include "fuzz/FuzzRequire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned char* text = data + 1;
    const size_t n = size - 1;
    const size_t cut = n == 0 ? 0 : data[0] % (n + 1);
    RefusalCheck pieces;
    pieces.take(text, cut);
    pieces.take(text + cut, n - cut);
    const Language detected = languageOf(std::string(reinterpret_cast<const char*>(text), cut), text, n);
    require(std::strlen(languageName(detected)) > 0);
    for (Language language : {Language::unknown, Language::perl, Language::php, Language::c,
                              Language::sh, Language::python, Language::ruby}) {
        for (bool complete : {false, true}) {
            const Refusal whole = refusalOf(text, n, complete, language);
            require(pieces.decide(complete, language) == whole);
            require(std::strlen(describeRefusal(whole)) > 0);
        }
    }
    return 0;
}
