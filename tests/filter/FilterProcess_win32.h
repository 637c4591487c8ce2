// What only the Windows runner offers: standard output into a handle of the
// test's own, such as a pipe that nobody reads.
#pragma once

#include <windows.h>

#include "tests/filter/FilterProcess.h"

// output is inherited by the filter and stays the caller's.
Outcome runFilterInto(const FilterRun& run, HANDLE output);
