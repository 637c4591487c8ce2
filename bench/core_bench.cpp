// Throughput of the conversion core on whole texts, beside memcpy of the
// same buffer in the same run: core_bench [benchmark flags] KIND=FILE...
// Each FILE is read once into memory; every figure is bytes of input per
// second.
#include <benchmark/benchmark.h>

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

void copyWithMemcpy(benchmark::State& state, const Text* text)
{
    const size_t n = text->bytes.size();
    std::vector<unsigned char> out(convertChunkBound(n));
    for (auto _ : state) {
        std::memcpy(out.data(), text->bytes.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

// entry is convertChunk itself, one kernel of the table, or another pass
// with its contract.
void convertWithKernel(benchmark::State& state, const Text* text, ConvertEntry entry, bool everywhere)
{
    const size_t n = text->bytes.size();
    std::vector<unsigned char> out(convertChunkBound(n));
    size_t written = 0;
    for (auto _ : state) {
        ConvertState cs;
        written = entry(cs, text->bytes.data(), n, out.data(), everywhere, true);
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
    state.counters["added"] = static_cast<double>(written - n);
}

// The tool's own form: copy to the back of the block, convert to the front.
void convertBlock(benchmark::State& state, const Text* text, bool everywhere)
{
    const size_t n = text->bytes.size();
    std::vector<unsigned char> block(2 * n + 6);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(block.data(), text->bytes.data(), n);
        state.ResumeTiming();
        benchmark::DoNotOptimize(convertInBlock(block.data(), n, everywhere));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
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
    const size_t n = in.size();
    std::vector<unsigned char> out(convertChunkBound(n));
    size_t written = 0;
    for (auto _ : state) {
        const std::unique_ptr<RuleText> walk = syntax->rule(everywhere).startText();
        written = walk->step(Transform::convert, in.data(), n, out.data(), true);
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
    state.counters["added"] = static_cast<double>(written - n);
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
        benchmark::RegisterBenchmark(("memcpy/" + t.kind).c_str(), copyWithMemcpy, p)->UseRealTime();
        for (int mode = 0; mode < 2; ++mode) {
            const std::string m = mode ? "everywhere" : "quotes";
            benchmark::RegisterBenchmark(("convert/" + t.kind + "/" + m).c_str(), convertWithKernel, p,
                                         convertChunk, mode == 1)->UseRealTime();
            // The others beside the chosen one, which "convert" measures.
            for (const KernelRow& kernel : convertKernels())
                if (kernel.available() && &kernel != &chosenKernel())
                    benchmark::RegisterBenchmark(("kernel-" + std::string(kernel.name) + "/" + t.kind + "/" + m).c_str(),
                                                 convertWithKernel, p, kernel.convert, mode == 1)->UseRealTime();
            benchmark::RegisterBenchmark(("block/" + t.kind + "/" + m).c_str(), convertBlock, p, mode == 1)
                ->UseRealTime();
            // The filter's --unconverted: the walk under the quote policy,
            // with no kernel, as any other policy runs.
            benchmark::RegisterBenchmark(("unconverted/" + t.kind + "/" + m).c_str(), convertWithKernel, p,
                                         convertUnconvertedChunk, mode == 1)->UseRealTime();
            // Each syntax of the filter, through its rule as the filter runs it.
            for (const Syntax& syntax : syntaxes())
                benchmark::RegisterBenchmark(("syntax-" + std::string(syntax.name) + "/" + t.kind + "/" + m).c_str(),
                                             convertWithSyntax, p, &syntax, mode == 1)->UseRealTime();
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
