// quenwick-filter: the tool's conversion for files and pipes. Adds a
// backslash after every Shift-JIS (code page 932) character whose second
// byte is 0x5C, inside quotes or everywhere, byte for byte as the tool does;
// also takes it out again, and lists and classifies the places it treats.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "filter/FileRun.h"
#include "filter/Options.h"
#include "filter/Program.h"
#include "filter/Report.h"
#include "filter/System.h"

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

private:
    ReportLines report_;
};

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
    DirectOutput output;
    FileOutcome run;
    for (const std::string& argument : options.files) {
        std::vector<std::string> names;
        std::string unmatched;
        if (!filesNamed(argument, names, unmatched)) {
            output.message(argument, unmatched);
            run.failed = true;
        }
        for (const std::string& name : names)
            run += runFile(name, options, output);
    }
    if (!output.report().flush()) {
        printMessage(messageLine("cannot write standard output: " + describeError(output.report().error())));
        run.failed = true;
    }
    return exitStatus(run, options);
}
