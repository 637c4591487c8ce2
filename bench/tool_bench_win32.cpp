// Whole runs of quenwick.exe against the host simulator on code text of
// 64 KiB, 1 MiB and 8 MiB, on the shared-memory path and on the message
// path, beside a bare start of a trivial program in the same session, with
// the peak memory of each process and each run cut into phases by the
// simulator's message log. Runs under Wine; prints JSON.
//
// tool_bench.exe CODE-TEXT-FILE [RUNS]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/Handles_win32.h"
#include "convert/BackslashEscape.h"
#include "hostsim/driver/hostdriver_win32.h"

namespace {

struct Measured {
    bool ok = false;
    double ms = 0;
    int64_t startUs = 0, endUs = 0;  // around the process, on the simulator's clock
    SIZE_T peakWorkingSet = 0;
    SIZE_T peakPrivate = 0;
    DWORD exitCode = 0;
};

// QueryPerformanceCounter in microseconds, as the simulator stamps its log.
int64_t nowUs()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return counter.QuadPart / frequency.QuadPart * 1000000 +
           counter.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
}

double nowMs()
{
    return double(nowUs()) / 1000.0;
}

// One stretch of a run and the part of it spent inside the host's handlers.
struct Phase {
    const char* name;
    int64_t us = 0;
    int64_t hostUs = 0;
};

bool isFetchStart(uint32_t msg)
{
    return msg == 0x8195 || msg == 0x819A;  // the selection-mode query, the shared-memory get
}

bool isWrite(uint32_t msg)
{
    return msg == 0x819B || msg == EM_REPLACESEL || msg == WM_SETTEXT;
}

// Cuts a run into start (to the first message), capture (to the selection
// query or the get), fetch, convert, write back and exit (after the last
// reply). Convert is the longest pause between two messages from the fetch
// to the first write: the tool converts without a word to the host.
std::vector<Phase> phasesOf(const hostdriver::HostState& st, int64_t startUs, int64_t endUs)
{
    std::vector<Phase> phases = {{"start"}, {"capture"}, {"fetch"}, {"convert"}, {"write back"}, {"exit"}};
    const std::vector<hostdriver::LogEntry>& log = st.log;
    if (log.empty())
        return phases;
    size_t fetch = 0;
    while (fetch < log.size() && !isFetchStart(log[fetch].msg))
        ++fetch;
    if (fetch == log.size())
        fetch = 0;
    size_t write = fetch;
    while (write < log.size() && !isWrite(log[write].msg))
        ++write;
    size_t pause = fetch;  // convert lies after log[pause]
    int64_t longest = -1;
    for (size_t k = fetch; k + 1 < log.size() && k + 1 <= write; ++k) {
        const int64_t gap = log[k + 1].enteredUs - log[k].returnedUs;
        if (gap > longest) {
            longest = gap;
            pause = k;
        }
    }
    const int64_t bounds[] = {startUs,
                              log.front().enteredUs,
                              log[fetch].enteredUs,
                              log[pause].returnedUs,
                              pause + 1 < log.size() ? log[pause + 1].enteredUs : log.back().returnedUs,
                              log.back().returnedUs,
                              endUs};
    for (size_t p = 0; p < phases.size(); ++p)
        phases[p].us = bounds[p + 1] - bounds[p];
    for (const hostdriver::LogEntry& e : log) {
        size_t p = 0;
        while (p + 1 < phases.size() && e.enteredUs >= bounds[p + 1])
            ++p;
        phases[p].hostUs += e.returnedUs - e.enteredUs;
    }
    return phases;
}

// Starts the program with exactly this command line in `folder`, waits for
// its end, and reads its peak memory while it runs.
Measured runOnce(const std::string& exe, std::string commandLine, const std::string& folder)
{
    Measured m;
    commandLine.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    m.startUs = nowUs();
    const double start = nowMs();
    if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started))
        return m;
    StartedProcess child;
    child.reset(started);
    // Wine answers the memory counters of a process only while it runs, so
    // they are sampled every millisecond; the peaks are kept by the system,
    // so the last sample misses at most the last millisecond.
    DWORD waited = WAIT_TIMEOUT;
    while (waited == WAIT_TIMEOUT && nowMs() - start < 120000) {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(child.process.get(), &counters, sizeof counters) &&
            counters.PeakWorkingSetSize > 0) {
            m.peakWorkingSet = std::max(m.peakWorkingSet, counters.PeakWorkingSetSize);
            m.peakPrivate = std::max(m.peakPrivate, counters.PeakPagefileUsage);
        }
        waited = WaitForSingleObject(child.process.get(), 1);
    }
    m.endUs = nowUs();
    m.ms = nowMs() - start;
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(child.process.get(), 0xDEAD);
    GetExitCodeProcess(child.process.get(), &m.exitCode);
    m.ok = waited == WAIT_OBJECT_0;
    return m;
}

std::string converted(const std::string& text)
{
    std::vector<unsigned char> out(convertChunkBound(text.size()));
    ConvertState state;
    const size_t n = convertChunk(state, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                  out.data(), false, true);
    return std::string(reinterpret_cast<char*>(out.data()), n);
}

size_t kib(SIZE_T bytes)
{
    return static_cast<size_t>(bytes / 1024);
}

// The best of several copies of n bytes, as the cost of "one copy".
double copyMs(size_t n)
{
    std::vector<char> a(n, 'a'), b(n);
    double best = 1e9;
    for (int k = 0; k < 5; ++k) {
        const double start = nowMs();
        std::memcpy(b.data(), a.data(), n);
        best = std::min(best, nowMs() - start);
        a[k] = b[n - 1 - k];
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tool_bench CODE-TEXT-FILE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string tool = hostdriver::toolExe();
    const std::string bare = hostdriver::windowsPath(QUENWICK_BARE_EXE);
    if (source.empty() || tool.empty()) {
        std::fprintf(stderr, "tool_bench: no text or no tool\n");
        return 2;
    }

    // The bare start, best of several, measured between the tool runs too.
    auto bareStart = [&]() {
        Measured best;
        for (int k = 0; k < runs + 2; ++k) {
            const Measured m = runOnce(bare, "bare_start.exe", "");
            if (m.ok && (!best.ok || m.ms < best.ms))
                best = m;
        }
        return best;
    };

    std::printf("{\"runs\": [\n");
    bool first = true;
    const size_t sizes[] = {64u << 10, 1u << 20, 8u << 20};
    for (size_t size : sizes) {
        // Cut at a line end, so that no character is split.
        const size_t cut = source.rfind("\r\n", size);
        const std::string text = source.substr(0, cut == std::string::npos ? size : cut + 2);
        const std::string expected = converted(text);
        const double copy = copyMs(text.size());
        for (int path = 0; path < 2; ++path) {
            hostdriver::SessionOptions options;
            options.exe = path == 0 ? hostdriver::SimulatorExe::V0_73_0_1 : hostdriver::SimulatorExe::V0_72_0_6;
            Measured best;
            hostdriver::HostState bestState;
            bool correct = true;
            for (int k = 0; k < runs; ++k) {
                hostdriver::Scenario sc;
                sc.text = text;
                sc.exchange = hostdriver::Exchange::Honest;
                sc.pane[0] = {100, 100, 0};
                sc.logHidden = true;  // Wine's own WM_GETTEXT is host time too
                hostdriver::Session host(sc, options);
                if (!host.ready()) {
                    std::fprintf(stderr, "tool_bench: %s\n", host.error().c_str());
                    return 1;
                }
                const std::string copyPath = host.installedPath(tool);
                if (GetFileAttributesA(copyPath.c_str()) == INVALID_FILE_ATTRIBUTES &&
                    !CopyFileA(tool.c_str(), copyPath.c_str(), FALSE)) {
                    std::fprintf(stderr, "tool_bench: cannot copy the tool\n");
                    return 1;
                }
                const std::string folder = copyPath.substr(0, copyPath.rfind('\\'));
                const Measured m = runOnce(copyPath, "quenwick.exe /d", folder);
                const hostdriver::HostState st = host.finish();
                correct = correct && m.ok && m.exitCode == 0 && st.valid && st.text == expected;
                if (m.ok && (!best.ok || m.ms < best.ms)) {
                    best = m;
                    bestState = st;
                }
            }
            const Measured b = bareStart();
            const double handlerMs = double(bestState.handlerUs) / 1000.0;
            const double paintMs = double(bestState.paintUs) / 1000.0;
            std::string phases;
            for (const Phase& p : phasesOf(bestState, best.startUs, best.endUs))
                phases += std::string(phases.empty() ? "" : ", ") + "{\"name\": \"" + p.name +
                          "\", \"ms\": " + std::to_string(double(p.us) / 1000.0) +
                          ", \"host_ms\": " + std::to_string(double(p.hostUs) / 1000.0) + "}";
            std::printf("%s {\"bytes\": %zu, \"path\": \"%s\", \"run_ms\": %.2f, \"bare_ms\": %.2f, "
                        "\"copy_ms\": %.3f, \"peak_kib\": %zu, \"bare_peak_kib\": %zu, "
                        "\"private_kib\": %zu, \"bare_private_kib\": %zu, \"correct\": %s, "
                        "\"handler_ms\": %.2f, \"paints\": %d, \"paint_ms\": %.2f, \"phases\": [%s]}",
                        first ? "" : ",\n", text.size(), path == 0 ? "shared memory" : "messages", best.ms,
                        b.ms, copy, kib(best.peakWorkingSet), kib(b.peakWorkingSet), kib(best.peakPrivate),
                        kib(b.peakPrivate), correct ? "true" : "false", handlerMs, int(bestState.paints), paintMs,
                        phases.c_str());
            std::fflush(stdout);
            first = false;
        }
    }
    std::printf("\n]}\n");
    return 0;
}
