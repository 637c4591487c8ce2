// The clock of the simulator's message log, which the benchmarks read too so
// that their times and the log's stamps line up: QueryPerformanceCounter in
// microseconds, one clock for every process under Wine.
#pragma once

#include <windows.h>

#include <cstdint>

namespace hostsim {

inline int64_t microsecondsNow()
{
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart / frequency * 1000000 + now.QuadPart % frequency * 1000000 / frequency;
}

}  // namespace hostsim
