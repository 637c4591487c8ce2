// What only the POSIX runner offers: any program, a hook that runs in the
// child before exec (for limits and identities), standard output to a path,
// and a hook that runs in the test while the program runs.
#pragma once

#include <functional>

#include "tests/filter/FilterProcess.h"

Outcome runProgram(const std::vector<std::string>& argv, const FilterRun& run,
                   const std::function<void()>& inChild = {}, const char* stdoutPath = nullptr,
                   const std::function<void()>& whileRunning = {});
