// --diff, --list and the quiet report over the conversion pass.
#include "filter/Review.h"

#include "filter/System.h"
#include "filter/UnifiedDiff.h"

namespace {

// Hands each piece of a source to the diff as it passes.
class OriginalToDiff : public ByteSource {
public:
    // Keeps references only, so the source and the diff must outlive it.
    OriginalToDiff(ByteSource& source, UnifiedDiff& diff) : source_(source), diff_(diff) {}
    bool next(const unsigned char*& data, size_t& size, SystemError& error) override
    {
        if (!source_.next(data, size, error))
            return false;
        // The diff gets the piece before the caller does, so the original text is there ahead of
        // its converted form. The empty piece that ends the text is passed on as well.
        diff_.original(data, size);
        return true;
    }

private:
    ByteSource& source_;
    UnifiedDiff& diff_;
};

// The sink side of the diff. Its write never fails, so with it a failed transformStream can only
// mean that the input could not be read.
class ConvertedToDiff : public ByteSink {
public:
    explicit ConvertedToDiff(UnifiedDiff& diff) : diff_(diff) {}
    bool write(const unsigned char* data, size_t size, SystemError&) override
    {
        diff_.converted(data, size);
        return true;
    }

private:
    UnifiedDiff& diff_;
};

}  // namespace

// Quiet turns any report into a mere test for changes, but without a report it selects nothing
// here.
bool reviewed(const Options& options)
{
    return options.report == Report::diff || options.report == Report::names ||
           (options.report != Report::none && options.verbosity == Verbosity::quiet);
}

FileOutcome reviewChanges(const std::string& name, ByteSource& in, const Options& options,
                          const Reading& reading, FileOutput& output)
{
    const bool quiet = options.verbosity == Verbosity::quiet;
    ReportLines& lines = output.report();
    StreamOutcome outcome;
    // A quiet diff takes the other branch, since only the outcome counts then.
    if (options.report == Report::diff && !quiet) {
        UnifiedDiff diff(name, [&lines](const std::string& text) { lines.addText(text); });
        OriginalToDiff original(in, diff);
        ConvertedToDiff converted(diff);
        outcome = transformStream(original, &converted, reading.transform, reading.rule(options));
        // After a read error the two sides are incomplete, so the diff is not finished.
        if (outcome.failure == StreamOutcome::none)
            diff.finish();
    } else {
        // Without a sink the text still runs through the whole conversion, and only the counts in
        // the outcome remain.
        outcome = transformStream(in, nullptr, reading.transform, reading.rule(options));
    }
    FileOutcome result;
    if (outcome.failure != StreamOutcome::none) {
        output.message(name, describeError(outcome.error));
        result.failed = true;
        return result;
    }
    result.changes = outcome.changed();
    if (result.changes && options.report == Report::names && !quiet)
        lines.addText(reportedName(name) + "\n");
    return result;
}
