// A language's policy of the walk as a rule of the filter. It differs from
// the quote rule's passes (PolicyRule.h) in two ways: a text converted
// before is read as the text it was before, so the backslash the earlier
// conversion added escapes nothing; and a character selected unless a line
// end follows gets its backslash only once the byte after it is known.
// A language in files of its own becomes a rule in either mode with
//   languageRule<MyPolicy>(everywhere)
// and, when its policy reports characters, names why in
//   static constexpr const char* kReported = "...";
#pragma once

#include "convert/BackslashEscape.h"
#include "convert/WalkPasses.h"
#include "filter/ConversionRule.h"

namespace {

// The conversion of a text read as converted before: the 0x5C after a
// selected character is the added one, written once, and was not in the
// text the policy follows.
struct ConvertedOutput : ConvertOutput {
    bool followingBackslash() { return false; }
};

// Copies a plain run, most of them a few dozen bytes long, in a few
// 16-byte copies that may overlap, without a call or a loop for each.
inline void copyRun(unsigned char* out, const unsigned char* run, size_t k)
{
    if (k > 64) {
        __builtin_memcpy(out, run, k);
    } else if (k > 32) {
        __builtin_memcpy(out, run, 16);
        __builtin_memcpy(out + 16, run + 16, 16);
        __builtin_memcpy(out + k - 32, run + k - 32, 16);
        __builtin_memcpy(out + k - 16, run + k - 16, 16);
    } else if (k >= 16) {
        __builtin_memcpy(out, run, 16);
        __builtin_memcpy(out + k - 16, run + k - 16, 16);
    } else if (k >= 8) {
        __builtin_memcpy(out, run, 8);
        __builtin_memcpy(out + k - 8, run + k - 8, 8);
    } else if (k >= 4) {
        __builtin_memcpy(out, run, 4);
        __builtin_memcpy(out + k - 4, run + k - 4, 4);
    } else {
        for (size_t i = 0; i < k; ++i)
            out[i] = run[i];
    }
}

// One of the conversion outputs, with the backslash of a character selected
// unless a line end follows held in *waits until the next byte comes, in
// this piece or the next one.
template <class Base>
struct WaitingOutput : Base {
    bool* waits;
    // Where the input and the room for the output end: a short run is
    // copied 16 bytes at once where both have them.
    const unsigned char* inputEnd;
    const unsigned char* outputEnd;

    void settle(bool lineEnd)
    {
        if (!*waits)
            return;
        *waits = false;
        if (!lineEnd)
            *this->out++ = kBackslash;
    }
    void character(unsigned char lead, unsigned char trail, Verdict verdict, const char* context)
    {
        settle(false);
        if (verdict != Verdict::selectUnlessLineEnd) {
            Base::character(lead, trail, verdict, context);
            return;
        }
        *this->out++ = lead;
        *this->out++ = trail;
        *waits = true;
    }
    void single(unsigned char b)
    {
        settle(b == '\n' || b == '\r');
        Base::single(b);
    }
    void plain(const unsigned char* run, size_t k)
    {
        settle(run[0] == '\n' || run[0] == '\r');
        if (k <= 16 && run + 16 <= inputEnd && this->out + 16 <= outputEnd)
            __builtin_memcpy(this->out, run, 16);
        else
            copyRun(this->out, run, k);
        this->out += k;
    }
    bool followingBackslash()
    {
        settle(false);
        return Base::followingBackslash();
    }
};

// The findings in the reading of their walk: a 0x5C after a selected
// character escapes what follows only in a text never converted.
struct FindingsAsRead {
    FindingWalk& walk;

    void character(unsigned char lead, unsigned char trail, Verdict verdict, const char* context)
    {
        walk.character(lead, trail, verdict, context);
    }
    void single(unsigned char b) { walk.single(b); }
    void plain(const unsigned char* run, size_t k) { walk.plain(run, k); }
    bool followingBackslash()
    {
        walk.followingBackslash();
        return walk.unconverted();
    }
};

// An output and the findings, given every piece together.
template <class Output>
struct ReportingPass {
    Output& output;
    FindingsAsRead& findings;

    void character(unsigned char lead, unsigned char trail, Verdict verdict, const char* context)
    {
        output.character(lead, trail, verdict, context);
        findings.character(lead, trail, verdict, context);
    }
    void single(unsigned char b)
    {
        output.single(b);
        findings.single(b);
    }
    void plain(const unsigned char* run, size_t k)
    {
        output.plain(run, k);
        findings.plain(run, k);
    }
    bool followingBackslash()
    {
        findings.followingBackslash();
        return output.followingBackslash();
    }
};

// The class of a policy's reported characters, where it names one.
template <class Policy, class = void>
struct ReportedClass {
    static constexpr const char* value = nullptr;
};
template <class Policy>
struct ReportedClass<Policy, decltype(void(Policy::kReported))> {
    static constexpr const char* value = Policy::kReported;
};

}  // namespace

template <class Policy>
class LanguageText : public RuleText {
public:
    explicit LanguageText(bool everywhere) : everywhere_(everywhere) {}

    size_t step(Transform transform, const unsigned char* in, size_t n, unsigned char* out, bool final) override
    {
        return run(transform, in, n, out, final, nullptr);
    }

    size_t stepReporting(Transform transform, const unsigned char* in, size_t n, unsigned char* out, bool final,
                         FindingWalk& findings) override
    {
        return run(transform, in, n, out, final, &findings);
    }

    void find(const unsigned char* in, size_t n, bool final, FindingWalk& findings) override
    {
        FindingsAsRead read{findings};
        walkChunk<Policy>(state_, in, n, everywhere_, final, read);
    }

private:
    size_t run(Transform transform, const unsigned char* in, size_t n, unsigned char* out, bool final,
               FindingWalk* findings)
    {
        switch (transform) {
        case Transform::convertUnconverted:
            return write<WaitingOutput<UnconvertedOutput>>(in, n, out, final, findings);
        case Transform::undo: return write<UndoOutput>(in, n, out, final, nullptr);
        case Transform::convert: break;
        }
        return write<WaitingOutput<ConvertedOutput>>(in, n, out, final, findings);
    }

    template <class Output>
    size_t write(const unsigned char* in, size_t n, unsigned char* out, bool final, FindingWalk* findings)
    {
        Output output{};
        output.out = out;
        prepare(output, in + n, out + convertChunkBound(n));
        if (findings) {
            FindingsAsRead read{*findings};
            ReportingPass<Output> both{output, read};
            walkChunk<Policy>(state_, in, n, everywhere_, final, both);
        } else {
            walkChunk<Policy>(state_, in, n, everywhere_, final, output);
        }
        if (final)
            finish(output);
        return static_cast<size_t>(output.out - out);
    }

    template <class Base>
    void prepare(WaitingOutput<Base>& output, const unsigned char* inputEnd, unsigned char* outputEnd)
    {
        output.waits = &backslashWaits_;
        output.inputEnd = inputEnd;
        output.outputEnd = outputEnd;
    }
    void prepare(UndoOutput&, const unsigned char*, unsigned char*) {}
    // At the end of the text no line end follows.
    template <class Base>
    void finish(WaitingOutput<Base>& output) { output.settle(false); }
    void finish(UndoOutput&) {}

    WalkState<typename Policy::State> state_;
    bool backslashWaits_ = false;
    const bool everywhere_;
};

template <class Policy>
class LanguageRule : public ConversionRule {
public:
    explicit LanguageRule(bool everywhere) : everywhere_(everywhere) {}

    std::unique_ptr<RuleText> startText() const override
    {
        return std::unique_ptr<RuleText>(new LanguageText<Policy>(everywhere_));
    }

    FindingClasses findingClasses() const override
    {
        FindingClasses classes;
        classes.listsLeftAlone = true;
        classes.reported = ReportedClass<Policy>::value;
        return classes;
    }

private:
    const bool everywhere_;
};

// The two rules of a language, made once for the process (no guard at each
// call, which the filter's threads would share).
template <class Policy>
struct LanguageRules {
    static const LanguageRule<Policy> inRanges;
    static const LanguageRule<Policy> wholeText;
};
template <class Policy>
const LanguageRule<Policy> LanguageRules<Policy>::inRanges(false);
template <class Policy>
const LanguageRule<Policy> LanguageRules<Policy>::wholeText(true);

// The rule of a language: its ranges, or with everywhere set every
// character with trail byte 0x5C.
template <class Policy>
const ConversionRule& languageRule(bool everywhere)
{
    if (everywhere)
        return LanguageRules<Policy>::wholeText;
    return LanguageRules<Policy>::inRanges;
}
