// The rewrite of a file in place: the file is read up to its first change
// before anything is written, so that an unchanged file costs no writes,
// and replaced only when its converted copy is complete.
#pragma once

#include <string>

#include "filter/FileRun.h"
#include "filter/Options.h"

// Failed after an error or a refusal, which leave the file as it was; with
// changes when the file was rewritten.
FileOutcome rewriteInPlace(const std::string& name, Origin origin, const Options& options,
                           FileOutput& output);
