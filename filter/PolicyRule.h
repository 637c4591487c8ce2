// A conversion rule made from a policy of the walk (convert/WalkPolicy.h):
// its passes are the walk's, one instance per policy. A policy in files of
// its own becomes a rule of the filter with
//   const PolicyRule<MyPolicy> rule(everywhere);
#pragma once

#include "convert/WalkPasses.h"
#include "filter/ConversionRule.h"

// The steps of the three passes, for a policy that has no kernels.
template <class Policy>
struct WalkSteps {
    using State = WalkState<typename Policy::State>;
    static size_t convert(State& s, const unsigned char* in, size_t n, unsigned char* out, bool everywhere, bool final)
    {
        return walkPass<Policy, ConvertOutput>(s, in, n, out, everywhere, final);
    }
    static size_t convertUnconverted(State& s, const unsigned char* in, size_t n, unsigned char* out,
                                     bool everywhere, bool final)
    {
        return walkPass<Policy, UnconvertedOutput>(s, in, n, out, everywhere, final);
    }
    static size_t undo(State& s, const unsigned char* in, size_t n, unsigned char* out, bool everywhere, bool final)
    {
        return walkPass<Policy, UndoOutput>(s, in, n, out, everywhere, final);
    }
};

template <class Policy, class Steps>
class PolicyText : public RuleText {
public:
    explicit PolicyText(bool everywhere) : everywhere_(everywhere) {}

    size_t step(Transform transform, const unsigned char* in, size_t n, unsigned char* out,
                bool final) override
    {
        switch (transform) {
        case Transform::convertUnconverted:
            return Steps::convertUnconverted(state_, in, n, out, everywhere_, final);
        case Transform::undo:
            return Steps::undo(state_, in, n, out, everywhere_, final);
        case Transform::convert:
            break;
        }
        return Steps::convert(state_, in, n, out, everywhere_, final);
    }

    void find(const unsigned char* in, size_t n, bool final, FindingWalk& findings) override
    {
        walkChunk<Policy>(state_, in, n, everywhere_, final, findings);
    }

private:
    WalkState<typename Policy::State> state_;
    const bool everywhere_;
};

// Steps names the passes' entry points where a policy has faster ones than
// the walk's (the quote rule's kernels).
template <class Policy, class Steps = WalkSteps<Policy>>
class PolicyRule : public ConversionRule {
public:
    explicit PolicyRule(bool everywhere) : everywhere_(everywhere) {}

    std::unique_ptr<RuleText> startText() const override
    {
        return std::unique_ptr<RuleText>(new PolicyText<Policy, Steps>(everywhere_));
    }

private:
    const bool everywhere_;
};
