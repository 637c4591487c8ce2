// The choice of a file's syntax and the decision between a text converted
// before and one never converted.
#include "filter/Reading.h"

#include <memory>

#include "filter/System.h"

namespace {

const Syntax& chosenSyntax(const std::string& name, Origin origin, const HeadSource& head, const Options& options,
                           Reading& reading)
{
    if (const Syntax* named = syntaxNamed(options.syntax))
        return *named;
    // Standard input has no name to tell its language by, unless it is given one.
    if (options.syntax.empty() && origin == Origin::standardInput && options.stdinName.empty())
        return quoteSyntax();
    reading.seen = languageOf(name == "-" ? std::string() : name, head.head(), head.headSize());
    reading.byLanguage = true;
    return syntaxOf(reading.seen);
}

// Reads the text under the language's own rule (not -O's) as converted
// before, up to the first character where the language escapes without a
// backslash after it: it shows that the text was never converted.
bool decide(HeadSource& source, Reading& reading, bool characterColumns, SystemError& error)
{
    const ConversionRule& rule = reading.syntax->rule(false);
    const std::unique_ptr<RuleText> text = rule.startText();
    bool shown = false;
    const FindingReport report = [&](const Finding& f) {
        if (shown || f.reported || f.leftAlone || f.backslashFollows)
            return;
        shown = true;
        reading.evidence = f;
    };
    FindingWalk walk(false, characterColumns, report, rule.findingClasses());
    bool whole = true;
    if (!source.complete() && source.restartable()) {
        for (;;) {
            const unsigned char* data;
            size_t size;
            if (!source.next(data, size, error))
                return false;
            text->find(data, size, size == 0, walk);
            if (size == 0)
                walk.finish();
            if (size == 0 || shown)
                break;
        }
        if (!source.restart(error))
            return false;
    } else {
        if (!source.readMore(kDecisionWindow, error))
            return false;
        whole = source.complete();
        // A character at the end of what is held may yet have a backslash
        // after it, so it is settled only at the end of the text.
        text->find(source.head(), source.headSize(), whole, walk);
        if (whole)
            walk.finish();
    }
    reading.transform = shown ? Transform::convertUnconverted : Transform::convert;
    reading.basis = shown ? Reading::Basis::shown : whole ? Reading::Basis::wholeText : Reading::Basis::firstPart;
    return true;
}

// Not as LINE:COLUMN, which an editor would read as a place of the file.
std::string place(const Finding& f)
{
    return "line " + std::to_string(f.line) + ", column " + std::to_string(f.column);
}

}  // namespace

bool settleReading(const std::string& name, Origin origin, HeadSource& source, const Options& options,
                   FileOutput& output, Reading& reading)
{
    reading.syntax = &chosenSyntax(name, origin, source, options, reading);
    reading.transform = transformOf(options);
    if (knowsLanguage(*reading.syntax) && !options.undo) {
        if (options.unconverted || options.converted) {
            reading.basis = Reading::Basis::option;
        } else {
            SystemError error = 0;
            if (!decide(source, reading, options.characterColumns, error)) {
                output.message(name, describeError(error));
                return false;
            }
        }
    }
    if (options.verbosity == Verbosity::verbose)
        output.message(name, describeReading(reading));
    return true;
}

std::string describeReading(const Reading& reading)
{
    const Syntax& syntax = *reading.syntax;
    if (!knowsLanguage(syntax)) {
        if (!reading.byLanguage)
            return "the quote rule";
        if (reading.seen == Language::unknown)
            return "the quote rule, no language known by its #! line or name";
        return std::string("the quote rule, the filter knows no syntax of ") + languageName(reading.seen);
    }
    std::string said = syntax.title;
    const bool never = reading.transform == Transform::convertUnconverted;
    switch (reading.basis) {
    case Reading::Basis::none: break;
    case Reading::Basis::option:
        said += never ? ", never converted (--unconverted)" : ", converted before (--converted)";
        break;
    case Reading::Basis::shown:
        said += ", never converted: the character at " + place(reading.evidence) + ", " +
                reading.evidence.context + ", has no backslash after it";
        break;
    case Reading::Basis::wholeText:
        said += ", read as converted before: no character where it escapes lacks a backslash after it";
        break;
    case Reading::Basis::firstPart:
        said += ", read as converted before: nothing in its first MiB shows otherwise";
        break;
    }
    return said;
}
