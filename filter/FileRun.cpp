// The run of one file, and the exit status of a run.
#include "filter/FileRun.h"

#include <memory>

#include "filter/InPlace.h"
#include "filter/Refusal.h"
#include "filter/System.h"

namespace {

// Whether the pass went through; tells what failed otherwise.
bool passed(const std::string& name, const StreamOutcome& outcome, FileOutput& output)
{
    if (outcome.failure == StreamOutcome::reading) {
        output.message(name, describeError(outcome.error));
        return false;
    }
    if (outcome.failure == StreamOutcome::writing) {
        output.message(name, "cannot write standard output: " + describeError(outcome.error));
        return false;
    }
    return true;
}

// --check and --classify: the findings of one file.
FileOutcome reportFindings(const std::string& name, ByteSource& in, const Options& options,
                           FileOutput& output)
{
    ReportLines& lines = output.report();
    lines.startFile(name, options.report);
    const FindingReport report = [&lines](const Finding& f) { lines.add(f); };
    const StreamOutcome outcome =
        classifyStream(in, options.outsideQuotes, options.unconverted, report);
    FileOutcome result;
    result.failed = !passed(name, outcome, output);
    result.changes = !result.failed && outcome.changed();
    return result;
}

FileOutcome failed()
{
    FileOutcome outcome;
    outcome.failed = true;
    return outcome;
}

}  // namespace

bool admitted(const std::string& name, HeadSource& source, const Options& options,
              FileOutput& output)
{
    static_assert(kRefusalHead == kReadBufferSize, "the head is the first read");
    SystemError error = 0;
    if (!source.readHead(error)) {
        output.message(name, describeError(error));
        return false;
    }
    // Standard input has no name to tell its language by.
    const Language language =
        languageOf(name == "-" ? std::string() : name, source.head(), source.headSize());
    const Refusal refusal = refusalOf(source.head(), source.headSize(), source.complete(), language);
    if (refusal == Refusal::none || options.force)
        return true;
    output.message(name, std::string("refused, the text ") + describeRefusal(refusal) +
                             " (--force converts it anyway)");
    return false;
}

FileOutcome runFile(const std::string& name, const Options& options, FileOutput& output)
{
    if (options.inPlace)
        return rewriteInPlace(name, options, output) ? FileOutcome() : failed();
    SystemError error = 0;
    const std::unique_ptr<ByteSource> opened = openInput(name, error);
    if (!opened) {
        output.message(name, describeError(error));
        return failed();
    }
    HeadSource in(*opened);
    if (!admitted(name, in, options, output))
        return failed();
    if (options.report != Report::none)
        return reportFindings(name, in, options, output);
    const StreamOutcome outcome =
        transformStream(in, &output.text(), transformOf(options), options.outsideQuotes);
    return passed(name, outcome, output) ? FileOutcome() : failed();
}

int exitStatus(const FileOutcome& run, const Options& options)
{
    if (run.failed)
        return 2;
    return options.report != Report::none && run.changes ? 1 : 0;
}
