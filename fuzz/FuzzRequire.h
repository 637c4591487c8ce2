// The property check of the conversion fuzz targets: names the broken
// property, file and line, before the fuzzer takes the crash.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void fuzzCheck(bool ok, const char* file, int line)
{
    if (!ok) {
        std::fprintf(stderr, "%s:%d: property broken\n", file, line);
        std::abort();
    }
}
#define require(ok) fuzzCheck((ok), __FILE__, __LINE__)
