// What one message to a pane of another process costs under Wine, and
// whether it makes Wine move the pane's text: each way the tool has of
// learning how much of a write a pane took, sent to the host simulator at
// several text sizes. The simulator logs Wine's own WM_GETTEXT as well, so
// a message that such an entry follows made Wine copy the whole text into
// this process. Runs under Wine; prints JSON.
//
// wine_messages.exe [LARGEST-MIB]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Handles_win32.h"
#include "hostsim/Clock_win32.h"
#include "hostsim/HostProtocol.h"
#include "hostsim/driver/hostdriver_win32.h"

namespace {

SIZE_T peakWorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

// Source-like cp932 text with double-byte characters, some of them with the
// 0x5C trail byte, cut at a line end.
std::string textOf(size_t n)
{
    static const std::string line = "    msg = \"\x95\x5C\x8E\xA6\x82\xB7\x82\xE9\"; // \x83\x5C\x81\x5B\x83\x58 x\r\n";
    std::string s;
    s.reserve(n + line.size());
    while (s.size() + line.size() <= n)
        s += line;
    s.append(n - s.size(), 'x');
    return s;
}

struct Context {
    HWND main;
    HWND pane;
    size_t length;
    std::string piece;  // the write piece of the candidate, NUL-terminated
};

// One candidate: the messages it sends, returning the last reply. Whatever
// it changes in the pane it puts back, so every candidate finds the same
// text and selection.
struct Candidate {
    const char* name;
    LRESULT (*send)(Context& c);
};

LRESULT textLength(Context& c)
{
    return SendMessageA(c.pane, WM_GETTEXTLENGTH, 0, 0);
}

LRESULT selection(Context& c)
{
    DWORD start = 0, end = 0;
    SendMessageA(c.pane, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    return LRESULT(end);
}

LRESULT lengthBySelectingAll(Context& c)
{
    SendMessageA(c.pane, EM_SETSEL, 0, -1);
    DWORD start = 0, end = 0;
    SendMessageA(c.pane, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    SendMessageA(c.pane, EM_SETSEL, 0, 0);
    return LRESULT(end);
}

LRESULT limit(Context& c)
{
    return SendMessageA(c.pane, EM_GETLIMITTEXT, 0, 0);
}

LRESULT lineCount(Context& c)
{
    return SendMessageA(c.pane, EM_GETLINECOUNT, 0, 0);
}

LRESULT lastLineStart(Context& c)
{
    const LRESULT lines = SendMessageA(c.pane, EM_GETLINECOUNT, 0, 0);
    return SendMessageA(c.pane, EM_LINEINDEX, WPARAM(lines - 1), 0);
}

// A write piece of `size` bytes at the start, taken out again afterwards.
template <size_t size>
LRESULT insertPiece(Context& c)
{
    if (c.piece.size() != std::min(size, c.length))
        c.piece = textOf(std::min(size, c.length));
    SendMessageA(c.pane, EM_SETSEL, 0, 0);
    const LRESULT reply = SendMessageA(c.pane, EM_REPLACESEL, 0, LPARAM(c.piece.c_str()));
    SendMessageA(c.pane, EM_SETSEL, 0, LPARAM(c.piece.size()));
    SendMessageA(c.pane, WM_CLEAR, 0, 0);
    SendMessageA(c.pane, EM_SETSEL, 0, 0);
    return reply;
}

// The whole text through the shared-memory block, as the tool puts it.
LRESULT putWholeText(Context& c)
{
    const std::string name = hostprotocol::blockName(uint32_t(UINT_PTR(c.main)));
    const MappingHandle block(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                 DWORD(c.length + hostprotocol::blockSlack), name.c_str()));
    if (!block.valid())
        return 0;
    {
        // The view is gone again before the host opens the block.
        const MappedView view(block, FILE_MAP_WRITE);
        if (view.bytes()) {
            const std::string text = textOf(c.length);
            CopyMemory(view.bytes(), text.data(), text.size());
        }
    }
    return SendMessageA(c.main, hostprotocol::exchangePutMessage, 0, LPARAM(c.length));
}

const Candidate candidates[] = {
    {"WM_GETTEXTLENGTH", textLength},
    {"EM_GETSEL with both pointers", selection},
    {"EM_SETSEL 0..-1, EM_GETSEL, EM_SETSEL back: the length by selecting all", lengthBySelectingAll},
    {"EM_GETLIMITTEXT", limit},
    {"EM_GETLINECOUNT", lineCount},
    {"EM_GETLINECOUNT, EM_LINEINDEX of the last line", lastLineStart},
    {"EM_REPLACESEL of a 32 KiB piece (and WM_CLEAR of it)", insertPiece<32u << 10>},
    {"EM_REPLACESEL of a 128 KiB piece (and WM_CLEAR of it)", insertPiece<128u << 10>},
    {"EM_REPLACESEL of a 512 KiB piece (and WM_CLEAR of it)", insertPiece<512u << 10>},
    {"0x819B, the put of the whole text through the block", putWholeText},
};

// Separators in the simulator's log: before a timed repetition, and before
// what is not timed.
void mark(HWND main, bool timed)
{
    SendMessageA(main, timed ? hostprotocol::selectionModeMessage : hostprotocol::activePaneMessage, 0, 0);
}

}  // namespace

// wine_messages.exe --once MAIN PANE LENGTH CANDIDATE: sends one candidate
// from a process that has done nothing else, and exits with how many KiB its
// peak working set grew meanwhile: what Wine copied into the asking process.
int once(char** argv)
{
    Context c{reinterpret_cast<HWND>(std::strtoul(argv[2], nullptr, 10)),
              reinterpret_cast<HWND>(std::strtoul(argv[3], nullptr, 10)), std::strtoul(argv[4], nullptr, 10), ""};
    const size_t k = std::strtoul(argv[5], nullptr, 10);
    if (k >= std::size(candidates))
        return 0;
    const SIZE_T before = peakWorkingSet();
    candidates[k].send(c);
    return int((peakWorkingSet() - before) / 1024);
}

// The peak growth of one candidate, sent from a fresh process.
long peakGrowthKib(const Context& c, size_t k)
{
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string command = std::string("\"") + self + "\" --once " + std::to_string(UINT_PTR(c.main)) + " " +
                          std::to_string(UINT_PTR(c.pane)) + " " + std::to_string(c.length) + " " +
                          std::to_string(k);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(self, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return -1;
    StartedProcess child;
    child.reset(started);
    WaitForSingleObject(child.process.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.process.get(), &code);
    return long(code);
}

int main(int argc, char** argv)
{
    if (argc > 5 && std::string(argv[1]) == "--once")
        return once(argv);
    const size_t largest = size_t(argc > 1 ? std::max(1, std::atoi(argv[1])) : 32) << 20;
    std::vector<size_t> sizes = {4u << 10, 1u << 20, 8u << 20, 32u << 20, 64u << 20};
    sizes.erase(std::remove_if(sizes.begin(), sizes.end(), [&](size_t n) { return n > largest; }), sizes.end());
    const int repeats = 5;
    std::printf("{\"rows\": [\n");
    bool first = true;
    for (size_t n : sizes) {
        hostdriver::Scenario sc;
        sc.text = textOf(n);
        sc.exchange = hostdriver::Exchange::Honest;
        sc.logHidden = true;
        sc.lifetimeMs = 600000;
        hostdriver::Session host(sc);
        if (!host.ready()) {
            std::fprintf(stderr, "wine_messages: %s\n", host.error().c_str());
            return 1;
        }
        Context c{host.mainWindow(), host.pane(0), sc.text.size(), ""};
        struct Timing {
            int64_t best = -1;
            LRESULT reply = 0;
            long peakGrowthKib = 0;
        };
        std::vector<Timing> timings(std::size(candidates));
        for (size_t k = 0; k < std::size(candidates); ++k) {
            for (int r = 0; r < repeats; ++r) {
                mark(c.main, true);
                const int64_t from = hostsim::microsecondsNow();
                timings[k].reply = candidates[k].send(c);
                const int64_t us = hostsim::microsecondsNow() - from;
                if (timings[k].best < 0 || us < timings[k].best)
                    timings[k].best = us;
            }
            mark(c.main, false);
            timings[k].peakGrowthKib = peakGrowthKib(c, k);
        }
        mark(c.main, false);
        const hostdriver::HostState st = host.finish();
        if (!st.valid || st.lostMessages) {
            std::fprintf(stderr, "wine_messages: the simulator lost a message at %zu bytes\n", n);
            return 1;
        }
        // The log after a timed mark belongs to one repetition of a
        // candidate; its handlers' time and Wine's own WM_GETTEXT are read
        // from there. What follows the other mark is the fresh process's.
        std::vector<int64_t> handlerUs(std::size(candidates), -1);
        std::vector<int> hidden(std::size(candidates), 0);
        int run = -1;
        bool timed = false;
        int64_t inside = 0;
        int copies = 0;
        auto close = [&]() {
            if (!timed)
                return;
            const size_t k = size_t(run) / repeats;
            if (handlerUs[k] < 0 || inside < handlerUs[k])
                handlerUs[k] = inside;
            hidden[k] = std::max(hidden[k], copies);
        };
        for (const hostdriver::LogEntry& e : st.log) {
            const bool timedMark = e.window == "main" && e.msg == hostprotocol::selectionModeMessage;
            if (timedMark || (e.window == "main" && e.msg == hostprotocol::activePaneMessage)) {
                close();
                timed = timedMark;
                run += timedMark ? 1 : 0;
                inside = 0;
                copies = 0;
                continue;
            }
            inside += e.returnedUs - e.enteredUs;
            copies += e.note == "hidden" ? 1 : 0;
        }
        for (size_t k = 0; k < std::size(candidates); ++k) {
            std::printf("%s {\"bytes\": %zu, \"message\": \"%s\", \"best_us\": %lld, \"handler_us\": %lld, "
                        "\"hidden_copies\": %d, \"reply\": %ld, \"peak_growth_kib\": %ld}",
                        first ? "" : ",\n", c.length, candidates[k].name, (long long)timings[k].best,
                        (long long)handlerUs[k], hidden[k], long(timings[k].reply),
                        timings[k].peakGrowthKib);
            first = false;
        }
        std::fflush(stdout);
    }
    std::printf("\n]}\n");
    return 0;
}
