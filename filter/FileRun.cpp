// The run of one file, and the exit status of a run.
#include "filter/FileRun.h"

#include <cstring>
#include <memory>

#include "filter/InPlace.h"
#include "filter/Reading.h"
#include "filter/Refusal.h"
#include "filter/Review.h"
#include "filter/System.h"

namespace {

// Whether the pass went through; tells what failed otherwise.
bool passed(const std::string& name, const StreamOutcome& outcome, FileOutput& output)
{
    // A read failure is put down to the input by name, while a write failure names standard
    // output, since the file itself is not at fault.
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
                           const Reading& reading, FileOutput& output)
{
    ReportLines& lines = output.report();
    // The one flag serves twice: with a known language it sets how the report starts the file, and
    // it tells the classification whether a 0x5C after a character is the author's own.
    const bool never = reading.transform == Transform::convertUnconverted;
    lines.startFile(name, options.report, never && knowsLanguage(*reading.syntax));
    // Called back during classifyStream, so the lines reach the report as the findings are met,
    // and those before a read error stay in it.
    const FindingReport report = [&lines](const Finding& f) { lines.add(f); };
    const StreamOutcome outcome =
        classifyStream(in, reading.rule(options), never, options.characterColumns, report);
    FileOutcome result;
    result.failed = !passed(name, outcome, output);
    // A pass that broke off reports no change, as its count covers only part of the text.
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

Admission admission(const std::string& name, Origin origin, HeadSource& source,
                    const Options& options, FileOutput& output)
{
    // The refusal checks look at the head alone, so its size and that of the first read must stay
    // the same.
    static_assert(kRefusalHead == kReadBufferSize, "the head is the first read");
    SystemError error = 0;
    if (!source.readHead(error)) {
        output.message(name, describeError(error));
        return Admission::failed;
    }
    // A walk passes over whatever holds a NUL byte; a named file is told
    // the more precise reason first.
    const bool binary = std::memchr(source.head(), 0, source.headSize()) != nullptr;
    // This comes before the test of force, so a binary file found by a walk is left out even with
    // --force, and it does not count as a failure.
    if (binary && origin == Origin::found) {
        if (options.verbosity == Verbosity::verbose)
            output.message(name, "binary (a NUL byte in its first 64 KiB), passed over");
        return Admission::passedOver;
    }
    // Standard input has no name to tell its language by, unless it is given one.
    const Language language =
        languageOf(name == "-" ? std::string() : name, source.head(), source.headSize());
    const Refusal refusal = refusalOf(source.head(), source.headSize(), source.complete(), language);
    // With --force a refusal is dropped without a message and the text goes on to the binary
    // check, which --force passes too.
    if (refusal != Refusal::none && !options.force) {
        output.message(name, std::string("refused, the text ") + describeRefusal(refusal) +
                                 " (--force converts it anyway)");
        return Admission::failed;
    }
    // Standard input converts whatever it holds.
    if (!binary || options.force || origin == Origin::standardInput)
        return Admission::taken;
    output.message(name, "refused, the file is binary: a NUL byte in its first 64 KiB "
                         "(--force converts it anyway)");
    return Admission::failed;
}

FileOutcome outcomeOf(Admission admission)
{
    // A file passed over has neither failed nor changes set, so it leaves the exit status at 0.
    FileOutcome outcome;
    outcome.failed = admission == Admission::failed;
    outcome.passedOver = admission == Admission::passedOver;
    return outcome;
}

FileOutcome runFile(const std::string& file, Origin origin, const Options& options,
                    FileOutput& output)
{
    // Rewriting in place takes the file name itself and does its own opening, so it branches off
    // before anything is opened here.
    if (options.inPlace)
        return rewriteInPlace(file, origin, options, output);
    // Messages and findings use this name; the open above all needs the file as it was given.
    const std::string name = reportedAs(file, options);
    SystemError error = 0;
    const std::unique_ptr<ByteSource> opened = openInput(file, error);
    if (!opened) {
        output.message(name, describeError(error));
        return failed();
    }
    // From here on the input is read through this wrapper and not through opened, which must
    // outlive it: admission reads the head, and the later steps take the same source.
    HeadSource in(*opened);
    const Admission taken = admission(name, origin, in, options, output);
    if (taken != Admission::taken)
        return outcomeOf(taken);
    Reading reading;
    // The transform and the rule are settled only once the file is admitted, and each of the
    // passes below depends on them.
    if (!settleReading(name, origin, in, options, output, reading))
        return failed();
    // The review is asked about first, so it wins over a report when the options call for both.
    if (reviewed(options))
        return reviewChanges(name, in, options, reading, output);
    if (options.report != Report::none)
        return reportFindings(name, in, options, reading, output);
    // Kept in a variable because transformStream takes its address, so it must live until the pass
    // is over.
    const FindingReport reported = reportedTo(name, output);
    const StreamOutcome outcome = transformStream(in, &output.text(), reading.transform, reading.rule(options),
                                                  &reported, options.characterColumns);
    return passed(name, outcome, output) ? FileOutcome() : failed();
}

FindingReport reportedTo(const std::string& name, FileOutput& output)
{
    // Both name and output are captured by reference, so the returned function must not outlive
    // them; runFile keeps both until its pass ends. Findings that are not reported ones are
    // dropped here, without a message.
    return [name, &output](const Finding& f) {
        if (f.reported)
            output.placeMessage(reportedLine(name, f));
    };
}

int exitStatus(const FileOutcome& run, const Options& options)
{
    // Failure outranks changes: a run with one failed file and one that would change returns 2.
    // Without a report, changes do not count, so files rewritten with -i give 0.
    if (run.failed)
        return 2;
    return options.report != Report::none && run.changes ? 1 : 0;
}
