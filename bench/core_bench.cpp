// Throughput of the conversion core on whole texts, each benchmark beside
// memcpy of the same buffer, measured before every pass of the kernel:
// core_bench [benchmark flags] KIND=FILE... Each FILE is read once into
// memory; every figure is bytes of input per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "convert/BackslashEscape.h"
#include "convert/ConvertKernels.h"
#include "filter/syntax/Syntaxes.h"

namespace {

struct Text {
    std::string kind;
    std::vector<unsigned char> bytes;
};

std::vector<Text>& texts()
{
    static std::vector<Text> all;
    return all;
}

// Times each pass of `convert` over `input` and, before each, a memcpy of
// the input into `into`, the buffer the pass writes, so that the baseline is
// measured in the same moments as the kernel, not once before all of them.
// The benchmark's time is the kernel's; the memcpy rates go into counters:
// their median, lowest and highest.
template <typename Convert>
void beside(benchmark::State& state, const std::vector<unsigned char>& input, unsigned char* into, Convert convert)
{
    using Clock = std::chrono::steady_clock;
    const size_t n = input.size();
    std::vector<double> copies;
    size_t written = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::memcpy(into, input.data(), n);
        benchmark::ClobberMemory();
        const auto copied = Clock::now();
        written = convert();
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
        const auto done = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(done - copied).count());
        copies.push_back(double(n) / std::chrono::duration<double>(copied - start).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
    std::sort(copies.begin(), copies.end());
    state.counters["memcpy_bps"] = copies[copies.size() / 2];
    state.counters["memcpy_min_bps"] = copies.front();
    state.counters["memcpy_max_bps"] = copies.back();
    state.counters["added"] = static_cast<double>(written) - static_cast<double>(n);
}

// entry is convertChunk itself, one kernel of the table, or another pass
// with its contract.
void convertWithKernel(benchmark::State& state, const Text* text, ConvertEntry entry, bool everywhere)
{
    const size_t n = text->bytes.size();
    std::vector<unsigned char> out(convertChunkBound(n));
    beside(state, text->bytes, out.data(), [&] {
        ConvertState cs;
        return entry(cs, text->bytes.data(), n, out.data(), everywhere, true);
    });
}

// The in-block form: the text at the front of its block (where the memcpy
// before it puts it), copied to the back and converted to the front.
void convertBlock(benchmark::State& state, const Text* text, bool everywhere)
{
    const size_t n = text->bytes.size();
    std::vector<unsigned char> block(2 * n + 6);
    beside(state, text->bytes, block.data(), [&] { return convertInBlock(block.data(), n, everywhere); });
}

// The filter's rule of a syntax over the whole text in one piece. A
// language whose text starts outside its code is given its opening first.
void convertWithSyntax(benchmark::State& state, const Text* text, const Syntax* syntax, bool everywhere)
{
    static const struct {
        const char* name;
        const char* opening;
    } kOpenings[] = {{"php", "<?php\n"}};
    std::vector<unsigned char> in;
    for (const auto& o : kOpenings)
        if (std::string(o.name) == syntax->name)
            in.assign(o.opening, o.opening + std::strlen(o.opening));
    in.insert(in.end(), text->bytes.begin(), text->bytes.end());
    std::vector<unsigned char> out(convertChunkBound(in.size()));
    beside(state, in, out.data(), [&] {
        const std::unique_ptr<RuleText> walk = syntax->rule(everywhere).startText();
        return walk->step(Transform::convert, in.data(), in.size(), out.data(), true);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "core_bench: expected KIND=FILE, got %s\n", arg.c_str());
            return 2;
        }
        std::ifstream in(arg.substr(eq + 1), std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "core_bench: cannot read %s\n", arg.c_str() + eq + 1);
            return 2;
        }
        texts().push_back({arg.substr(0, eq), std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                                                          std::istreambuf_iterator<char>())});
    }
    if (texts().empty()) {
        std::fprintf(stderr, "usage: core_bench [benchmark flags] KIND=FILE...\n");
        return 2;
    }
    for (const Text& t : texts()) {
        const Text* p = &t;
        for (int mode = 0; mode < 2; ++mode) {
            const std::string m = mode ? "everywhere" : "quotes";
            benchmark::RegisterBenchmark(("convert/" + t.kind + "/" + m).c_str(), convertWithKernel, p,
                                         convertChunk, mode == 1)->UseManualTime();
            // The others beside the chosen one, which "convert" measures.
            for (const KernelRow& kernel : convertKernels())
                if (kernel.available() && &kernel != &chosenKernel())
                    benchmark::RegisterBenchmark(("kernel-" + std::string(kernel.name) + "/" + t.kind + "/" + m).c_str(),
                                                 convertWithKernel, p, kernel.convert, mode == 1)->UseManualTime();
            benchmark::RegisterBenchmark(("block/" + t.kind + "/" + m).c_str(), convertBlock, p, mode == 1)
                ->UseManualTime();
            // The filter's --unconverted: the walk under the quote policy,
            // with no kernel, as any other policy runs.
            benchmark::RegisterBenchmark(("unconverted/" + t.kind + "/" + m).c_str(), convertWithKernel, p,
                                         convertUnconvertedChunk, mode == 1)->UseManualTime();
            // Each syntax of the filter, through its rule as the filter runs it.
            for (const Syntax& syntax : syntaxes())
                benchmark::RegisterBenchmark(("syntax-" + std::string(syntax.name) + "/" + t.kind + "/" + m).c_str(),
                                             convertWithSyntax, p, &syntax, mode == 1)->UseManualTime();
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
