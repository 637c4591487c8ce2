// The in-place flow over the system's InPlaceFile, and the first pass that
// tells whether a file changes at all.
#include "filter/InPlace.h"

#include <cstdint>
#include <memory>
#include <string>

#include "filter/Reading.h"
#include "filter/System.h"

namespace {

// Counts the bytes a source gives.
class CountedSource : public ByteSource {
public:
    explicit CountedSource(ByteSource& source) : source_(source) {}
    bool next(const unsigned char*& data, size_t& size, SystemError& error) override
    {
        if (!source_.next(data, size, error))
            return false;
        count += size;
        return true;
    }
    uint64_t count = 0;

private:
    ByteSource& source_;
};

// Ends a conversion pass (with a write that fails) as soon as its output is
// longer than the input read so far: a backslash has been added.
class FirstAddition : public ByteSink {
public:
    explicit FirstAddition(const CountedSource& in) : in_(in) {}
    bool write(const unsigned char*, size_t size, SystemError& error) override
    {
        written_ += size;
        found = written_ > in_.count;
        error = 0;
        return !found;
    }
    bool found = false;

private:
    const CountedSource& in_;
    uint64_t written_ = 0;
};

// Whether the file would change; false with the outcome's failure set when
// it cannot be read. The conversion stops at its first change.
bool wouldChange(ByteSource& source, const Options& options, const Reading& reading, StreamOutcome& outcome)
{
    if (options.undo) {
        outcome = transformStream(source, nullptr, Transform::undo, reading.rule(options));
        return outcome.changed();
    }
    // The conversion only adds bytes. The last write, at the end of the
    // input, carries a backslash that waited for the byte after its
    // character.
    CountedSource counted(source);
    FirstAddition watch(counted);
    outcome = transformStream(counted, &watch, reading.transform, reading.rule(options));
    if (watch.found)
        outcome.failure = StreamOutcome::none;
    return watch.found;
}

// A file the conversion leaves as it is; it still tells the characters its
// rule reports.
FileOutcome leftAlone(std::unique_ptr<ByteSource> contents, const Options& options, const Reading& reading,
                      const FindingReport& reported)
{
    const ConversionRule& rule = reading.rule(options);
    if (contents && !options.undo && rule.findingClasses().reported)
        transformStream(*contents, nullptr, reading.transform, rule, &reported, options.characterColumns);
    return FileOutcome();
}

// A rewrite gives a file new contents under one name; its hard links
// still lead to the old ones.
std::string otherNamesKeep(unsigned long count)
{
    if (count == 1)
        return "its other hard link keeps the old text";
    return "its " + std::to_string(count) + " other hard links keep the old text";
}

}  // namespace

// On any error, and for a text it refuses, the original stays as it was.
FileOutcome rewriteInPlace(const std::string& name, Origin origin, const Options& options,
                           FileOutput& output)
{
    FileOutcome result;
    result.failed = true;
    std::string problem;
    const std::unique_ptr<InPlaceFile> file = openInPlace(name, options.mayDropAttributes, problem);
    if (!file) {
        output.message(name, problem);
        return result;
    }
    auto fail = [&name, &output, &result](const std::string& what) {
        output.message(name, what + "; the file is unchanged");
        return result;
    };
    SystemError error = 0;
    std::unique_ptr<ByteSource> contents = file->contents(error);
    if (!contents)
        return fail("cannot read: " + describeError(error));
    Reading reading;
    const FindingReport reported = reportedTo(name, output);
    {
        HeadSource head(*contents);
        const Admission taken = admission(name, origin, head, options, output);
        if (taken != Admission::taken)
            return outcomeOf(taken);
        if (!settleReading(name, origin, head, options, output, reading))
            return result;
        StreamOutcome firstPass;
        const bool changes = wouldChange(head, options, reading, firstPass);
        if (firstPass.failure == StreamOutcome::reading)
            return fail("cannot read: " + describeError(firstPass.error));
        if (!changes)
            return leftAlone(file->contents(error), options, reading, reported);
    }
    contents = file->contents(error);
    if (!contents)
        return fail("cannot read: " + describeError(error));
    ByteSink* out = file->begin(problem);
    if (!out)
        return fail(problem);
    const StreamOutcome outcome = transformStream(*contents, out, reading.transform, reading.rule(options),
                                                  &reported, options.characterColumns);
    if (outcome.failure == StreamOutcome::reading)
        return fail("cannot read: " + describeError(outcome.error));
    if (outcome.failure == StreamOutcome::writing)
        return fail("cannot write " + file->temporaryName() + ": " + describeError(outcome.error));
    if (options.keepDate)
        file->keepDate();
    switch (file->commit(problem)) {
    case Commit::failed: return fail(problem);
    case Commit::changedMeanwhile:
        output.message(name, "changed by another program while it was being converted; left as that "
                             "program made it (run -i again to convert it)");
        return result;
    case Commit::replaced: break;
    }
    if (!file->dropped().empty())
        output.message(name, "rewritten without " + file->dropped());
    if (file->otherNames() > 0)
        output.message(name, "rewritten under this name alone; " + otherNamesKeep(file->otherNames()));
    result.failed = false;
    result.changes = true;
    return result;
}
