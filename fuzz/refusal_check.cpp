// Fuzz target of the filter's refusal rule: any bytes, taken whole or in
// two pieces cut where the first byte says, give the same decision, for a
// whole text and for a head alone; ASan watches the declaration search.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "filter/Refusal.h"
#include "fuzz/FuzzRequire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned char* text = data + 1;
    const size_t n = size - 1;
    const size_t cut = n == 0 ? 0 : data[0] % (n + 1);
    for (bool complete : {false, true}) {
        const Refusal whole = refusalOf(text, n, complete);
        RefusalCheck pieces;
        pieces.take(text, cut);
        pieces.take(text + cut, n - cut);
        require(pieces.decide(complete) == whole);
        require(std::strlen(describeRefusal(whole)) > 0);
    }
    return 0;
}
