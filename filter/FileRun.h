// One file through what the options ask: admitted or refused, then
// converted to standard output, reported, or rewritten in place. A run
// prints nothing itself: everything it has to say goes to the FileOutput it
// is given, and it returns what the file came to, so a caller that runs
// several files at once can still print each file's share in order.
#pragma once

#include <string>

#include "filter/Options.h"
#include "filter/Report.h"
#include "filter/StreamConversion.h"

// Where one file's run sends its output.
class FileOutput {
public:
    virtual ~FileOutput() = default;
    // The converted text.
    virtual ByteSink& text() = 0;
    // The lines of --check and --classify.
    virtual ReportLines& report() = 0;
    // A message about the file, one line on standard error.
    virtual void message(const std::string& name, const std::string& what) = 0;
    // A message about a place in it, FILE:LINE:COLUMN: ..., as a line of
    // its own on standard error, the way compilers write theirs.
    virtual void placeMessage(const std::string& line) = 0;
};

// What one file, or a whole run, came to.
struct FileOutcome {
    bool failed = false;   // an error, or a refused text
    bool changes = false;  // with a report: the conversion would change it; with -i: rewritten
    bool passedOver = false;  // one file: a binary file a walk found, left out

    FileOutcome& operator+=(const FileOutcome& file)
    {
        failed = failed || file.failed;
        changes = changes || file.changes;
        return *this;
    }
};

// How a file came to the run.
enum class Origin {
    named,          // a FILE argument, or a match of its wildcards
    found,          // found by the walk of a named folder
    standardInput,  // "-"
};

FileOutcome runFile(const std::string& name, Origin origin, const Options& options,
                    FileOutput& output);

// 2 after any failure, 1 when a report found a change, else 0.
int exitStatus(const FileOutcome& run, const Options& options);

// Reads the head of the input and lets it through unless the conversion
// would damage the text and --force was not given; says why otherwise. A
// binary head (a NUL byte in it) is refused as well when the file was
// named, and passed over, with a note under -v, when a walk found it;
// standard input converts whatever it holds.
enum class Admission { taken, failed, passedOver };
Admission admission(const std::string& name, Origin origin, HeadSource& source,
                    const Options& options, FileOutput& output);

// What a file that is not taken comes to.
FileOutcome outcomeOf(Admission admission);

// Where the conversion tells the characters it reports: a line each on
// standard error.
FindingReport reportedTo(const std::string& name, FileOutput& output);
