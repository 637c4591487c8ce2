// quenwick-filter: the tool's conversion for files and pipes. Adds a
// backslash after every Shift-JIS (code page 932) character whose second
// byte is 0x5C, inside quotes or everywhere, byte for byte as the tool does;
// also takes it out again, and lists and classifies the places it treats.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filter/FileRun.h"
#include "filter/Options.h"
#include "filter/Program.h"
#include "filter/Report.h"
#include "filter/RunInOrder.h"
#include "filter/System.h"
#include "filter/Walk.h"

namespace {

void printMessage(const std::string& line)
{
    std::fputs(line.c_str(), stderr);
}

// Text meant for standard output alone (help, version): only a close that
// worked makes the exit status 0, so a full disk or a closed pipe is seen.
int printAndClose(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    const bool written = std::ferror(stdout) == 0;
    if (std::fclose(stdout) != 0 || !written) {
        printMessage(messageLine(std::string("cannot write standard output: ") + std::strerror(errno)));
        return 2;
    }
    return 0;
}

// Everything a file's run has to say, printed as it comes; the report
// lines of every file share one buffer.
class DirectOutput : public FileOutput {
public:
    DirectOutput() : report_(standardOutput()) {}
    ByteSink& text() override { return standardOutput(); }
    ReportLines& report() override { return report_; }
    void message(const std::string& name, const std::string& what) override
    {
        printMessage(messageLine(name, what));
    }
    void placeMessage(const std::string& line) override { printMessage(line); }

private:
    ReportLines report_;
};

// What one file of a run at once has to say, kept until it is its turn.
// Only report forms run at once, so the converted text never waits here.
class HeldOutput : public FileOutput {
public:
    HeldOutput() : report_(reportBytes_) {}
    ByteSink& text() override { return reportBytes_; }
    ReportLines& report() override { return report_; }
    void message(const std::string& name, const std::string& what) override
    {
        messages_ += messageLine(name, what);
    }
    void placeMessage(const std::string& line) override { messages_ += line; }

    // Hands what was kept to the direct output, which prints it.
    void release(DirectOutput& to)
    {
        report_.flush();
        to.report().addText(reportBytes_.bytes);
        printMessage(messages_);
    }

private:
    StringSink reportBytes_;
    ReportLines report_;
    std::string messages_;
};

FileOutcome failure()
{
    FileOutcome outcome;
    outcome.failed = true;
    return outcome;
}

FileOutcome runStep(const RunStep& step, const Options& options, FileOutput& output)
{
    const bool verbose = options.verbosity == Verbosity::verbose;
    switch (step.kind) {
    case RunStep::problem: output.message(step.name, step.what); return failure();
    case RunStep::note:
        if (verbose)
            output.message(step.name, step.what);
        return FileOutcome();
    case RunStep::file: break;
    }
    const Origin origin = step.name == "-" ? Origin::standardInput
                          : step.found     ? Origin::found
                                           : Origin::named;
    const FileOutcome outcome = runFile(step.name, origin, options, output);
    if (verbose && options.inPlace && !outcome.failed && !outcome.passedOver)
        output.message(step.name, outcome.changes ? "rewritten" : "unchanged, left alone");
    return outcome;
}

// Files run at once where each one's output can wait for its turn: the
// report forms, not the converted text, and never standard input, which
// only one file can read. -i rewrites one file at a time: what removes a
// temporary file on a signal or an interrupt keeps a single name.
bool runsAtOnce(const std::vector<RunStep>& steps, const Options& options)
{
    if (steps.size() < 2 || options.report == Report::none)
        return false;
    for (const RunStep& step : steps)
        if (step.kind == RunStep::file && step.name == "-")
            return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    prepareProcess();

    std::vector<std::string> arguments;
    std::string problem;
    if (!commandArguments(argc, argv, arguments, problem)) {
        printMessage(messageLine(problem));
        return 2;
    }
    const Command command = parseCommand(arguments);
    switch (command.action) {
    case Command::help: return printAndClose(usageText());
    case Command::version: return printAndClose(versionText());
    case Command::usageError:
        printMessage(messageLine(command.problem) + "Try '" + kProgram + " --help' for more information.\n");
        return 2;
    case Command::run: break;
    }

    const Options& options = command.options;
    const std::vector<RunStep> steps = runSteps(options);
    DirectOutput output;
    FileOutcome run;
    const unsigned threads = options.jobs ? options.jobs : processorCount();
    if (threads > 1 && runsAtOnce(steps, options)) {
        std::vector<std::unique_ptr<HeldOutput>> held(steps.size());
        std::vector<FileOutcome> outcomes(steps.size());
        runInOrder(
            steps.size(), threads,
            [&](size_t k) {
                held[k].reset(new HeldOutput);
                outcomes[k] = runStep(steps[k], options, *held[k]);
            },
            [&](size_t k) {
                held[k]->release(output);
                held[k].reset();
                run += outcomes[k];
            });
    } else {
        for (const RunStep& step : steps)
            run += runStep(step, options, output);
    }
    if (!output.report().flush()) {
        printMessage(messageLine("cannot write standard output: " + describeError(output.report().error())));
        run.failed = true;
    }
    return exitStatus(run, options);
}
