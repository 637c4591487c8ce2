// The forms of review that need no findings: --diff, which shows what the
// conversion would change as a unified diff, --list, which names a file
// that would change, and a quiet report, which only tells whether one would.
#pragma once

#include <string>

#include "filter/FileRun.h"
#include "filter/Reading.h"

// Whether the options ask for one of these.
bool reviewed(const Options& options);

FileOutcome reviewChanges(const std::string& name, ByteSource& in, const Options& options,
                          const Reading& reading, FileOutput& output);
