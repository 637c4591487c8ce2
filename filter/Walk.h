// What the FILE arguments stand for, in the order a run takes them: the
// names that match an argument's wildcards where the program expands them,
// the files of each folder walked with -r, and the problems and notes met
// on the way, each where it was met, so that a run over several files at
// once still prints everything in this order.
#pragma once

#include <string>
#include <vector>

#include "filter/Options.h"

struct RunStep {
    enum Kind {
        file,     // a file to run
        problem,  // an error about name: said, and the run fails
        note,     // something passed over: said under -v
    } kind = file;
    std::string name;
    bool found = false;  // a file found by a walk, not named
    std::string what;    // the problem or the note
};

std::vector<RunStep> runSteps(const Options& options);
