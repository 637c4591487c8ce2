// Whole runs of quenwick.exe against the host simulator on code text of
// 1, 8, 32 and 64 MiB, on the shared-memory path, on the message path, and
// on the message path with a pane that takes 32,760 bytes per EM_REPLACESEL,
// beside bare starts of the smallest programs in the same session, with the
// peak memory of each process and each run cut into phases by the
// simulator's message log. Runs under Wine; prints JSON.
//
// tool_bench.exe CODE-TEXT-FILE [RUNS] [LARGEST-MIB] [TOOL-EXE]
// (TOOL-EXE: another build of the tool to measure, as a Windows path.)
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
#include "hostsim/Clock_win32.h"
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

// Milliseconds on the clock that the simulator stamps its log by.
double nowMs()
{
    return double(hostsim::microsecondsNow()) / 1000.0;
}

// One stretch of a run and the part of it spent inside the host's handlers.
struct Phase {
    std::string name;
    int64_t us = 0;
    int64_t hostUs = 0;
};

bool isFetchStart(uint32_t msg)
{
    return msg == 0x8195 || msg == 0x819A;  // the selection-mode query, the shared-memory get
}

bool isWrite(uint32_t msg)
{
    return msg == 0x819B || msg == EM_REPLACESEL;
}

bool isHidden(const hostdriver::LogEntry& e)
{
    return e.note == "hidden";
}

// Cuts a run into start (to the first message), capture (to the selection
// query or the get), fetch (to the reply of the read's last message), keep
// the text (to the reply of the write's first question: the get's block
// copied to the heap), convert (to the first message that writes: the put,
// or the first EM_REPLACESEL; the conversion is made straight into the
// block written from), write back
// (to the reply of the last message that writes), check (the questions after
// it) and exit (after the last reply). Wine's copy of the whole text after a
// WM_GETTEXTLENGTH from another process (from its reply to the next message,
// the hidden WM_GETTEXT inside) is a phase of its own, taken out of the
// phase it falls in.
std::vector<Phase> phasesOf(const hostdriver::HostState& st, int64_t startUs, int64_t endUs)
{
    std::vector<Phase> phases = {{"start"}, {"capture"}, {"fetch"}, {"keep the text"}, {"convert"},
                                 {"write back"}, {"check"}, {"exit"}};
    std::vector<hostdriver::LogEntry> log;
    for (const hostdriver::LogEntry& e : st.log)
        if (!isHidden(e))
            log.push_back(e);
    if (log.empty())
        return phases;
    size_t fetch = 0;
    while (fetch < log.size() && !isFetchStart(log[fetch].msg))
        ++fetch;
    if (fetch == log.size())
        fetch = 0;
    size_t firstWrite = fetch;
    while (firstWrite < log.size() && !isWrite(log[firstWrite].msg))
        ++firstWrite;
    size_t lastWrite = firstWrite;
    for (size_t k = firstWrite; k < log.size(); ++k)
        if (isWrite(log[k].msg))
            lastWrite = k;
    // The read ends where the write's first question, EM_GETLIMITTEXT,
    // begins; the conversion runs after that question.
    size_t readEnd = fetch;
    while (readEnd + 1 < firstWrite && log[readEnd + 1].msg != EM_GETLIMITTEXT)
        ++readEnd;
    const size_t question = readEnd + 1 < firstWrite ? readEnd + 1 : readEnd;
    const int64_t last = log.back().returnedUs;
    auto enteredAt = [&](size_t k) { return k < log.size() ? log[k].enteredUs : last; };
    auto returnedAt = [&](size_t k) { return k < log.size() ? log[k].returnedUs : last; };
    const int64_t bounds[] = {startUs,
                              log.front().enteredUs,
                              log[fetch].enteredUs,
                              returnedAt(readEnd),
                              returnedAt(question),
                              enteredAt(firstWrite),
                              returnedAt(lastWrite),
                              last,
                              endUs};
    for (size_t p = 0; p + 1 < std::size(bounds); ++p)
        phases[p].us = bounds[p + 1] - bounds[p];
    auto phaseAt = [&](int64_t us) {
        size_t p = 0;
        while (p + 1 < phases.size() && us >= bounds[p + 1])
            ++p;
        return p;
    };
    for (const hostdriver::LogEntry& e : st.log)
        if (!isHidden(e))
            phases[phaseAt(e.enteredUs)].hostUs += e.returnedUs - e.enteredUs;
    // Wine's copies: each from a WM_GETTEXTLENGTH's reply to the next
    // message of the tool.
    int copies = 0;
    for (size_t k = 0; k + 1 < log.size(); ++k) {
        if (log[k].msg != WM_GETTEXTLENGTH)
            continue;
        Phase copy{"Wine's copy after WM_GETTEXTLENGTH " + std::to_string(++copies)};
        copy.us = log[k + 1].enteredUs - log[k].returnedUs;
        for (const hostdriver::LogEntry& e : st.log)
            if (isHidden(e) && e.enteredUs >= log[k].returnedUs && e.enteredUs < log[k + 1].enteredUs)
                copy.hostUs += e.returnedUs - e.enteredUs;
        Phase& within = phases[phaseAt(log[k].returnedUs)];
        within.us -= copy.us;
        phases.push_back(copy);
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
    m.startUs = hostsim::microsecondsNow();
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
    while (waited == WAIT_TIMEOUT && nowMs() - start < 300000) {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(child.process.get(), &counters, sizeof counters) &&
            counters.PeakWorkingSetSize > 0) {
            m.peakWorkingSet = std::max(m.peakWorkingSet, counters.PeakWorkingSetSize);
            m.peakPrivate = std::max(m.peakPrivate, counters.PeakPagefileUsage);
        }
        waited = WaitForSingleObject(child.process.get(), 1);
    }
    m.endUs = hostsim::microsecondsNow();
    m.ms = nowMs() - start;
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(child.process.get(), 0xDEAD);
    GetExitCodeProcess(child.process.get(), &m.exitCode);
    m.ok = waited == WAIT_OBJECT_0;
    return m;
}

// FNV-1a over the bytes: the runs' texts are checked against the expected
// conversion by this and their length, so that no size keeps a second copy
// of its text (the whole bench lives in a 32-bit process).
uint64_t digest(const char* bytes, size_t n)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(bytes[i])) * 0x100000001B3ull;
    return h;
}

struct Expected {
    size_t length;
    uint64_t digest;
};

Expected converted(const std::string& source, size_t n)
{
    std::vector<unsigned char> out(convertChunkBound(n));
    ConvertState state;
    const size_t written =
        convertChunk(state, reinterpret_cast<const unsigned char*>(source.data()), n, out.data(), false, true);
    return {written, digest(reinterpret_cast<const char*>(out.data()), written)};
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

// How the tool reaches the host's text.
struct Path {
    const char* name;
    hostdriver::SimulatorExe exe;
    uint32_t replaceSelMax;
};

const Path paths[] = {
    {"shared memory", hostdriver::SimulatorExe::V0_73_0_1, 0},
    {"messages", hostdriver::SimulatorExe::V0_72_0_6, 0},
    {"messages, 32760 bytes per EM_REPLACESEL", hostdriver::SimulatorExe::V0_72_0_6, 32760},
};

// The bare starts measured right after each run of the tool.
struct Bare {
    std::string exe;
    Measured best;
    std::vector<double> ms;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One size on one path: its text and what its runs gave.
struct Subject {
    size_t size;
    const Path* path;
    const std::string* source;
    size_t length;  // the text: the source's first bytes
    Expected expected;
    double copyMs;
    Measured best;
    hostdriver::HostState bestState;
    bool correct = true;
    int lost = 0;
    // Kernel32 alone, with user32, with the display side.
    Bare bares[3] = {{hostdriver::windowsPath(QUENWICK_BARE_EXE), {}, {}},
                     {hostdriver::windowsPath(QUENWICK_BARE_USER32_EXE), {}, {}},
                     {hostdriver::windowsPath(QUENWICK_BARE_DISPLAY_EXE), {}, {}}};
    // The tool's own work of each run, against the start with user32
    // measured right after it: paired, so that a busy moment of the machine
    // falls on both.
    std::vector<double> own;
};

// One run of the tool on a subject, and the bare starts after it.
bool runSubject(Subject& s, const std::string& tool)
{
    hostdriver::SessionOptions options;
    options.exe = s.path->exe;
    hostdriver::Scenario sc;
    sc.text = s.source->substr(0, s.length);
    sc.exchange = hostdriver::Exchange::Honest;
    sc.replaceSelMax = s.path->replaceSelMax;
    sc.pane[0] = {100, 100, 0};
    sc.logHidden = true;  // Wine's own WM_GETTEXT is host time too
    sc.logText = false;
    sc.lifetimeMs = 600000;
    hostdriver::Session host(sc, options);
    if (!host.ready()) {
        std::fprintf(stderr, "tool_bench: %s\n", host.error().c_str());
        return false;
    }
    const std::string copyPath = host.installedPath(tool);
    if (GetFileAttributesA(copyPath.c_str()) == INVALID_FILE_ATTRIBUTES &&
        !CopyFileA(tool.c_str(), copyPath.c_str(), FALSE)) {
        std::fprintf(stderr, "tool_bench: cannot copy the tool\n");
        return false;
    }
    const std::string folder = copyPath.substr(0, copyPath.rfind('\\'));
    const Measured m = runOnce(copyPath, "quenwick.exe /d", folder);
    hostdriver::HostState st = host.finish();
    s.lost += st.lostMessages;
    const bool right = m.ok && m.exitCode == 0 && st.valid && st.text.size() == s.expected.length &&
                       digest(st.text.data(), st.text.size()) == s.expected.digest;
    if (!right)
        std::fprintf(stderr, "tool_bench: %s, %zu bytes: %s, exit code %lu, %s, %zu bytes of %zu\n", s.path->name,
                     s.length, m.ok ? "ended" : "did not end", m.exitCode, st.valid ? "state read" : "no state",
                     st.text.size(), s.expected.length);
    s.correct = s.correct && right;
    const double own = m.ms - double(st.handlerUs + st.paintUs) / 1000.0;
    if (m.ok && (!s.best.ok || m.ms < s.best.ms)) {
        s.best = m;
        // Only the log and the counters are kept: the texts of every size
        // and path would not fit a 32-bit process together.
        st.text = std::string();
        s.bestState = std::move(st);
    }
    for (Bare& bare : s.bares) {
        const Measured b = runOnce(bare.exe, "bare_start.exe", "");
        bare.ms.push_back(b.ms);
        if (b.ok && (!bare.best.ok || b.ms < bare.best.ms))
            bare.best = b;
    }
    s.own.push_back(own - s.bares[1].ms.back());
    return true;
}

void print(const Subject& s, int runs, bool first)
{
    const Measured& b = s.bares[0].best;
    const Measured& u = s.bares[1].best;
    const Measured& d = s.bares[2].best;
    const hostdriver::HostState& st = s.bestState;
    size_t lengthQueries = 0;
    for (const hostdriver::LogEntry& e : st.log)
        lengthQueries += e.msg == WM_GETTEXTLENGTH && e.window.rfind("pane", 0) == 0 ? 1 : 0;
    std::string phases;
    for (const Phase& p : phasesOf(st, s.best.startUs, s.best.endUs))
        phases += std::string(phases.empty() ? "" : ", ") + "{\"name\": \"" + p.name + "\", \"ms\": " +
                  std::to_string(double(p.us) / 1000.0) + ", \"host_ms\": " + std::to_string(double(p.hostUs) / 1000.0) +
                  "}";
    std::printf("%s {\"bytes\": %zu, \"path\": \"%s\", \"runs\": %d, \"run_ms\": %.2f, "
                "\"bare_ms\": %.2f, \"bare_user32_ms\": %.2f, \"bare_display_ms\": %.2f, "
                "\"own_min_ms\": %.2f, \"own_median_ms\": %.2f, \"copy_ms\": %.3f, "
                "\"peak_kib\": %zu, \"bare_peak_kib\": %zu, \"bare_user32_peak_kib\": %zu, "
                "\"private_kib\": %zu, \"bare_private_kib\": %zu, \"correct\": %s, \"lost_messages\": %d, "
                "\"length_queries\": %zu, \"handler_ms\": %.2f, \"paints\": %d, \"paint_ms\": %.2f, "
                "\"phases\": [%s]}",
                first ? "" : ",\n", s.length, s.path->name, runs, s.best.ms, b.ms, u.ms, d.ms,
                s.own.empty() ? 0.0 : *std::min_element(s.own.begin(), s.own.end()), median(s.own), s.copyMs,
                kib(s.best.peakWorkingSet), kib(b.peakWorkingSet), kib(u.peakWorkingSet), kib(s.best.peakPrivate),
                kib(b.peakPrivate), s.correct ? "true" : "false", s.lost, lengthQueries,
                double(st.handlerUs) / 1000.0, int(st.paints), double(st.paintUs) / 1000.0, phases.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tool_bench CODE-TEXT-FILE [RUNS] [LARGEST-MIB] [TOOL-EXE]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    const size_t largest = size_t(argc > 3 ? std::max(1, std::atoi(argv[3])) : 64) << 20;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string tool = argc > 4 ? argv[4] : hostdriver::toolExe();
    if (source.empty() || tool.empty()) {
        std::fprintf(stderr, "tool_bench: no text or no tool\n");
        return 2;
    }

    std::vector<Subject> subjects;
    std::vector<size_t> sizes;
    for (size_t size : {size_t(1) << 20, size_t(8) << 20, size_t(32) << 20, size_t(64) << 20})
        if (size <= largest && size <= source.size())
            sizes.push_back(size);
    for (size_t size : sizes) {
        // Cut at a line end, so that no character is split.
        const size_t cut = source.rfind("\r\n", size);
        const size_t length = cut == std::string::npos ? size : cut + 2;
        const Expected expected = converted(source, length);
        const double copy = copyMs(length);
        for (const Path& path : paths) {
            Subject s;
            s.size = size;
            s.path = &path;
            s.source = &source;
            s.length = length;
            s.expected = expected;
            s.copyMs = copy;
            subjects.push_back(std::move(s));
        }
    }
    // Round after round over every size and path, so that a busy stretch
    // of the machine falls on all of them rather than on one.
    for (int k = 0; k < runs; ++k)
        for (Subject& s : subjects)
            if (!runSubject(s, tool))
                return 1;

    std::printf("{\"runs\": [\n");
    for (size_t i = 0; i < subjects.size(); ++i)
        print(subjects[i], runs, i == 0);
    std::printf("\n]}\n");
    return 0;
}
