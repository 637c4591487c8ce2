// The conversion kernels and byte copies of quenwick.exe under Wine, built
// as the exe has them (486 baseline, SSE2 behind the run-time check), on
// 8 MiB of each text beside the C runtime's memcpy of the same buffer, and
// of 256 MiB, in the same run. Prints JSON; every figure is the best of
// several passes.
//
// exe_kernel_bench KIND=FILE...
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/RenamedMemory.h"
#include "convert/BackslashEscape.h"
#include "convert/ConvertKernels.h"
#include "convert/Sse2Check.h"

namespace {

constexpr size_t kBytes = 8u << 20;
// A copy far beyond every cache: what a text that arrives in a fresh
// mapping from another process can go at, at most.
constexpr size_t kStreamBytes = 256u << 20;

double nowSeconds()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

// The shortest of at least 5 passes and 0.3 s of passes.
double bestSeconds(const std::function<void()>& pass)
{
    double best = 1e30, spent = 0;
    for (int k = 0; k < 5 || spent < 0.3; ++k) {
        const double start = nowSeconds();
        pass();
        const double took = nowSeconds() - start;
        spent += took;
        best = took < best ? took : best;
    }
    return best;
}

using Copy = void* (*)(void*, const void*, size_t);
using Fill = void* (*)(void*, int, size_t);

// One routine in three builds: the C runtime's, the exe's, the exe's without SSE2.
void measureCopies(const char* name, Copy crt, Copy tool, Copy nosse2, unsigned char* to,
                   const unsigned char* from, bool& first)
{
    double s[3];
    const Copy copies[3] = {crt, tool, nosse2};
    for (int k = 0; k < 3; ++k)
        s[k] = bestSeconds([&] { copies[k](to, from, kBytes); });
    std::printf("%s    {\"routine\": \"%s\", \"crt_s\": %.6f, \"tool_s\": %.6f, \"nosse2_s\": %.6f}",
                first ? "" : ",\n", name, s[0], s[1], s[2]);
    first = false;
}

// Each kernel of the table that this processor runs, by name, and
// convertChunk, which chooses as the exe does.
struct Contender {
    const char* name;
    ConvertEntry convert;
};

std::vector<Contender> contenders()
{
    std::vector<Contender> all;
    for (const KernelRow& kernel : convertKernels())
        if (kernel.available())
            all.push_back({kernel.name, kernel.convert});
    all.push_back({"chosen", convertChunk});
    return all;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: exe_kernel_bench KIND=FILE...\n");
        return 2;
    }
    // The copies read and write zeroed, already touched pages.
    std::vector<unsigned char> block(kBytes + 4096), out(convertChunkBound(kBytes));
    std::vector<unsigned char> text;
    std::vector<unsigned char> streamFrom(kStreamBytes, 1), streamTo(kStreamBytes, 2);

    std::printf("{\"bytes\": %zu, \"sse2\": %s,\n \"copies\": [\n", kBytes,
                processorRunsSse2() ? "true" : "false");
    bool first = true;
    measureCopies("memcpy", std::memcpy, tool_memcpy, nosse2_memcpy, out.data(), block.data(), first);
    // A move 4 KiB up and 4 KiB down inside one buffer.
    measureCopies("memmove up", std::memmove, tool_memmove, nosse2_memmove, block.data() + 4096,
                  block.data(), first);
    measureCopies("memmove down", std::memmove, tool_memmove, nosse2_memmove, block.data(),
                  block.data() + 4096, first);
    double fill[3];
    const Fill fills[3] = {std::memset, tool_memset, nosse2_memset};
    for (int k = 0; k < 3; ++k)
        fill[k] = bestSeconds([&] { fills[k](out.data(), 0x5C, kBytes); });
    std::printf(",\n    {\"routine\": \"memset\", \"crt_s\": %.6f, \"tool_s\": %.6f, \"nosse2_s\": %.6f}",
                fill[0], fill[1], fill[2]);
    std::printf("\n ],\n \"kernels\": [\n");
    first = true;
    for (int a = 1; a < argc; ++a) {
        const char* eq = std::strchr(argv[a], '=');
        if (!eq) {
            std::fprintf(stderr, "exe_kernel_bench: %s is not KIND=FILE\n", argv[a]);
            return 2;
        }
        const std::string kind(argv[a], static_cast<size_t>(eq - argv[a]));
        std::ifstream in(eq + 1, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (text.size() < kBytes) {
            std::fprintf(stderr, "exe_kernel_bench: %s holds less than 8 MiB\n", eq + 1);
            return 2;
        }
        text.resize(kBytes);
        const double memcpyS = bestSeconds([&] { std::memcpy(out.data(), text.data(), kBytes); });
        // Measured before each text's kernels, so that the figures of a
        // loaded machine stand beside a copy of the same moment.
        const double streamS = bestSeconds([&] { std::memcpy(streamTo.data(), streamFrom.data(), kStreamBytes); });
        for (bool everywhere : {false, true}) {
            for (const Contender& c : contenders()) {
                const double s = bestSeconds([&] {
                    ConvertState state;
                    c.convert(state, text.data(), kBytes, out.data(), everywhere, true);
                });
                std::printf("%s    {\"kind\": \"%s\", \"mode\": \"%s\", \"kernel\": \"%s\", \"s\": %.6f, "
                            "\"memcpy_s\": %.6f, \"stream_bps\": %.0f}",
                            first ? "" : ",\n", kind.c_str(), everywhere ? "everywhere" : "quotes", c.name,
                            s, memcpyS, double(kStreamBytes) / streamS);
                first = false;
            }
        }
    }
    std::printf("\n ]}\n");
    return 0;
}
