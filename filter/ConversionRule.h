// The rule the filter converts by, chosen at run time: a policy of the walk
// (the quote rule, or another in files of its own) with the choice of
// treating every character with trail byte 0x5C, whatever the policy says.
// The streaming (StreamConversion.h) runs any of them the same way.
#pragma once

#include <cstddef>
#include <memory>

#include "filter/Findings.h"

// Which pass a stream goes through.
enum class Transform {
    convert,             // the tool's conversion
    convertUnconverted,  // the conversion of a text never converted before
    undo,                // the backslashes either conversion added taken out
};

// One text under a rule, from its start, given its bytes in pieces of any
// size, each pass with the contract of its step in convert/.
class RuleText {
public:
    virtual ~RuleText() = default;
    // The pass over the next n bytes (final on the last piece, which may be
    // empty); writes at most convertChunkBound(n) bytes to out, which must
    // not overlap in.
    virtual size_t step(Transform transform, const unsigned char* in, size_t n, unsigned char* out,
                        bool final) = 0;
    // Walks the next n bytes with findings.
    virtual void find(const unsigned char* in, size_t n, bool final, FindingWalk& findings) = 0;
    // The pass of step that also walks the findings, for a rule that
    // reports characters (FindingClasses): the conversion tells them as it
    // writes. A rule that reports none takes the pass alone.
    virtual size_t stepReporting(Transform transform, const unsigned char* in, size_t n, unsigned char* out,
                                 bool final, FindingWalk&)
    {
        return step(transform, in, n, out, final);
    }
};

class ConversionRule {
public:
    virtual ~ConversionRule() = default;
    virtual std::unique_ptr<RuleText> startText() const = 0;
    // What its findings tell beyond the characters it selects.
    virtual FindingClasses findingClasses() const { return FindingClasses(); }
};

// The tool's rule: quoted ranges only, or with everywhere set the whole text.
const ConversionRule& quoteRule(bool everywhere);
