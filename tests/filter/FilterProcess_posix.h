// What only the POSIX runner offers: any program, a hook that runs in the
// child before exec (for limits and identities), standard output to a path.
#pragma once

#include <functional>

#include "tests/filter/FilterProcess.h"

Outcome runProgram(const std::vector<std::string>& argv, const FilterRun& run,
                   const std::function<void()>& inChild = {}, const char* stdoutPath = nullptr);
