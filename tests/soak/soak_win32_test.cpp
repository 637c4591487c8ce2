// A soak of the whole tool: host scenarios drawn at random from a fixed seed
// (every knob of the simulator, one or two panes, both transfer paths, texts
// up to a few MiB), each run with the real quenwick.exe. Whatever the host
// does, the tool must end with 0 or -1 within a bound, and the host's text
// must afterwards be either what it was or exactly the conversion of the
// whole text or of a selection; an exit code of 0 must mean a conversion was
// written, and -1 that the text is what it was (a write that the pane cut
// short is put back). (A host that swaps its whole text in the middle of
// the run is checked for the ending only.) A failing scenario is printed whole, so it can become a row of
// the end-to-end tables.
//
// QW_SOAK_SEED, QW_SOAK_COUNT and QW_SOAK_MAX_BYTES choose the seed, the
// number of scenarios and the largest text (a short run by default; `make
// fuzz` runs a long one); QW_SOAK_ONLY runs one scenario of them again.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hostsim/driver/hostdriver_win32.h"
#include "tests/support/ReferenceConversion.h"

namespace {

using hostdriver::Exchange;
using hostdriver::Scenario;
using hostdriver::SessionOptions;
using hostdriver::SimulatorExe;
using hostdriver::VersionFile;

const DWORD failed = 0xFFFFFFFFu;

uint64_t setting(const char* name, uint64_t fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

// splitmix64: small, fast, and the same sequence on every platform.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return n ? uint32_t(next() % n) : 0; }
    int32_t between(int32_t lo, int32_t hi) { return lo + int32_t(below(uint32_t(hi - lo + 1))); }
    bool percent(uint32_t p) { return below(100) < p; }
    template <typename T, size_t N>
    const T& pick(const T (&items)[N]) { return items[below(N)]; }

private:
    uint64_t state_;
};

bool isLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool isTrail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// A double-byte character survives the trip through another process only
// when cp932 -> UTF-16 -> cp932 gives it back unchanged (Wine converts ANSI
// text between processes; undefined codes and the NEC-selected duplicates
// come back altered). Asked of the system once per code.
bool survivesTheTrip(unsigned char lead, unsigned char trail)
{
    const char in[2] = {char(lead), char(trail)};
    wchar_t wide[2];
    if (MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, in, 2, wide, 2) != 1)
        return false;
    char out[4];
    BOOL lossy = FALSE;
    const int n = WideCharToMultiByte(932, 0, wide, 1, out, sizeof out, nullptr, &lossy);
    return n == 2 && !lossy && out[0] == in[0] && out[1] == in[1];
}

struct CharacterSets {
    std::vector<std::string> withTrail5C;  // the characters the tool treats
    std::vector<std::string> others;       // other double-byte characters
};

const CharacterSets& characters()
{
    static CharacterSets sets = [] {
        CharacterSets s;
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLead((unsigned char)lead))
                continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (!isTrail((unsigned char)trail) || !survivesTheTrip((unsigned char)lead, (unsigned char)trail))
                    continue;
                const std::string ch{char(lead), char(trail)};
                (trail == 0x5C ? s.withTrail5C : s.others).push_back(ch);
            }
        }
        return s;
    }();
    return sets;
}

// A text of about `size` bytes that looks like source code: words, quotes of
// both kinds, backslashes, line ends, half-width kana and double-byte
// characters, many of them with the 0x5C trail. With `raw`, any byte but NUL
// may stand anywhere (invalid sequences, lone lead bytes, 0x80, 0xFD-0xFF).
std::string randomText(Random& rng, size_t size, bool raw)
{
    const CharacterSets& sets = characters();
    std::string text;
    text.reserve(size + 2);
    while (text.size() < size) {
        const uint32_t k = rng.below(100);
        if (k < 30)
            text += char('a' + rng.below(26));
        else if (k < 36)
            text += ' ';
        else if (k < 42)
            text += rng.percent(50) ? '"' : '\'';
        else if (k < 48)
            text += '\\';
        else if (k < 52)
            text += rng.percent(70) ? "\r\n" : "\n";
        else if (k < 56)
            text += char(0xA1 + rng.below(0xDF - 0xA1 + 1));
        else if (k < 74)
            text += sets.withTrail5C[rng.below(uint32_t(sets.withTrail5C.size()))];
        else if (k < 92)
            text += sets.others[rng.below(uint32_t(sets.others.size()))];
        else if (raw)
            text += char(1 + rng.below(255));
        else
            text += char(0x21 + rng.below(0x7E - 0x21 + 1));
    }
    // A lone lead byte at the very end is dropped by Wine's own length query
    // even on the shared-memory path, so no text ends in one.
    while (raw && !text.empty()) {
        size_t i = 0;
        bool lone = false;
        while (i < text.size()) {
            if (isLead((unsigned char)text[i]) && i + 1 < text.size() && isTrail((unsigned char)text[i + 1])) {
                i += 2;
                continue;
            }
            lone = i + 1 == text.size() && isLead((unsigned char)text[i]);
            ++i;
        }
        if (!lone)
            break;
        text.back() = 'z';
    }
    return text;
}

// The offsets at which a character starts, and the end.
std::vector<int32_t> boundaries(const std::string& text)
{
    std::vector<int32_t> at;
    size_t i = 0;
    while (i < text.size()) {
        at.push_back(int32_t(i));
        i += isLead((unsigned char)text[i]) && i + 1 < text.size() && isTrail((unsigned char)text[i + 1]) ? 2 : 1;
    }
    at.push_back(int32_t(text.size()));
    return at;
}

hostdriver::PaneSetup randomSelection(Random& rng, const std::vector<int32_t>& at)
{
    hostdriver::PaneSetup pane;
    pane.anchor = at[rng.below(uint32_t(at.size()))];
    pane.caret = rng.percent(25) ? pane.anchor : at[rng.below(uint32_t(at.size()))];
    pane.topLine = rng.percent(80) ? 0 : rng.between(0, 40);
    return pane;
}

struct Draw {
    Scenario scenario;
    SessionOptions options;
    std::string commandLine;
    bool rawBytes = false;  // the text holds bytes that only the block carries whole
};

// One scenario. The text holds invalid cp932 only where every byte of it
// travels through the shared-memory block: a host at 0.73 or later whose
// exchange answers, with no squatted block name.
Draw randomDraw(Random& rng, size_t maxBytes)
{
    Draw d;
    Scenario& sc = d.scenario;

    static const SimulatorExe exes[] = {SimulatorExe::V0_73_0_1, SimulatorExe::V0_72_0_6,
                                        SimulatorExe::V0_72_0_5, SimulatorExe::NoVersion};
    d.options.exe = rng.pick(exes);
    VersionFile named = VersionFile::None;
    if (rng.percent(20)) {
        static const VersionFile files[] = {VersionFile::None, VersionFile::V0_72_0_5,
                                            VersionFile::V0_72_0_6, VersionFile::V0_73_0_1,
                                            VersionFile::V0_73_0_1_En};
        named = rng.pick(files);
        sc.exeName = {true, hostdriver::versionFile(named)};
    }
    static const Exchange exchanges[] = {Exchange::Honest, Exchange::Honest, Exchange::Off,
                                         Exchange::Zero, Exchange::Overwrite};
    sc.exchange = rng.pick(exchanges);
    sc.exchangeExtra = rng.between(0, 300);
    if (rng.percent(5))
        sc.squatMappingSize = uint32_t(rng.between(1, 4096));

    const bool version073 = sc.exeName.present ? named == VersionFile::V0_73_0_1
                                               : d.options.exe == SimulatorExe::V0_73_0_1;
    const bool blockPath = version073 && sc.squatMappingSize == 0 &&
                           (sc.exchange == Exchange::Honest || sc.exchange == Exchange::Overwrite);
    d.rawBytes = blockPath && rng.percent(50);

    // Mostly short texts; some past one piece of the message path; a few
    // large ones.
    size_t size;
    const uint32_t k = rng.below(100);
    if (k < 55)
        size = rng.below(400);
    else if (k < 85)
        size = 400 + rng.below(60000);
    else
        size = 60000 + rng.below(uint32_t(std::max<size_t>(maxBytes, 60001) - 60000));
    size = std::min(size, maxBytes);
    sc.text = randomText(rng, size, d.rawBytes);

    const std::vector<int32_t> at = boundaries(sc.text);
    sc.panes = rng.percent(3) ? 0 : rng.percent(35) ? 2 : 1;
    sc.paneDelayMs = rng.percent(85) ? 0 : rng.between(10, 400);
    sc.pane[0] = randomSelection(rng, at);
    sc.pane[1] = randomSelection(rng, at);
    sc.activePane = sc.panes == 2 && rng.percent(50) ? 2 : 1;
    static const hostdriver::ActiveReply replies[] = {
        hostdriver::ActiveReply::Active, hostdriver::ActiveReply::Active, hostdriver::ActiveReply::Active,
        hostdriver::ActiveReply::First,  hostdriver::ActiveReply::Second, hostdriver::ActiveReply::Zero,
        hostdriver::ActiveReply::Main,   hostdriver::ActiveReply::Ignore};
    sc.activeReply = rng.pick(replies);

    sc.selModeOffered = !rng.percent(10);
    const bool modeFixed = rng.percent(15);
    static const int32_t modeValues[] = {-1, 0, 1, 2, 5, 0x7FFFFFFF};
    const int32_t modeValue = rng.pick(modeValues);
    if (modeFixed)
        sc.selModeFixed = modeValue;
    sc.selModeSelected = rng.pick(modeValues);
    if (sc.selModeSelected == -1)
        sc.selModeSelected = 0;

    if (rng.percent(15))
        sc.editedFileName = {true, "TEdit " + std::to_string(rng.below(1000))};
    if (rng.percent(15))
        sc.iniFilePath = {true, "C:\\hostsim\\usr" + std::to_string(rng.below(10)) + ".ini"};

    // Caps small enough to matter, large enough that a run stays short.
    const uint32_t floor = uint32_t(std::max<size_t>(64, sc.text.size() / 48));
    if (rng.percent(20))
        sc.getTextMax = floor + rng.below(40000);
    if (rng.percent(20))
        sc.replaceSelMax = floor + rng.below(40000);
    // A pane that reports less text than it holds is told apart only where
    // the text comes through the block, which has room after the measured
    // length: over messages such a pane hands out exactly what it claims,
    // and nothing shows the tool that more follows.
    if (rng.percent(10)) {
        static const int32_t lies[] = {-1000000, -100, -2, -1, 1, 2, 100, 1000000};
        sc.lengthLie = rng.pick(lies);
        if (sc.lengthLie < 0 && !blockPath)
            sc.lengthLie = -sc.lengthLie;
    }
    if (rng.percent(10))
        sc.getTextEmptyFrom = rng.between(1, 8);
    // A pane whose text may hold only a little more than it does: a
    // conversion that grows past that is refused when the pane tells its
    // limit, and put back when it keeps it to itself.
    if (rng.percent(20)) {
        sc.textMax = uint32_t(sc.text.size()) + rng.below(64);
        // Or it tells something else: nothing, a limit below the text it
        // holds, or one that never binds.
        if (rng.percent(50)) {
            const uint32_t told = rng.below(3);
            sc.getLimitFixed = told == 0   ? 0
                               : told == 1 ? int32_t(rng.below(uint32_t(sc.text.size()) + 1))
                                           : 0x7FFFFFFF;
        }
    }
    if (rng.percent(8)) {
        sc.changeAfter = rng.between(1, 30);
        sc.changeText = randomText(rng, rng.below(300), d.rawBytes);
    }
    sc.oniwnd = rng.percent(4);

    // The switches, and whether they open the settings dialog: no argument
    // or a D as the last of the D and d letters does.
    static const struct {
        const char* arguments;
        bool dialog;
    } switches[] = {{"", true},      {"/D", true},     {"/d", false},  {"/o", false},
                    {"/O", false},   {"/d /O", false}, {"/DO", true},  {"/dO", false}};
    const auto& chosen = rng.pick(switches);
    d.commandLine = *chosen.arguments ? std::string("quenwick.exe ") + chosen.arguments : "quenwick.exe";
    // The dialog gets one of these; a message box after it gets "ok".
    static const char* const answers[] = {"ok", "tick+ok", "untick+ok", "cancel", "close"};
    const char* answer = rng.pick(answers);
    if (chosen.dialog)
        sc.answers = {answer};
    sc.lifetimeMs = 90000;
    return d;
}

// Every text the host may hold afterwards: the text as it was, or the text
// with the whole of it or a selection of a pane converted, in either mode.
std::set<std::string> acceptable(const Scenario& sc, std::set<std::string>* converted)
{
    for (int mode = 0; mode < 2; ++mode) {
        converted->insert(reference::convert(sc.text, mode == 1).text);
        for (int p = 0; p < 2; ++p) {
            const size_t s = size_t(std::min(sc.pane[p].anchor, sc.pane[p].caret));
            const size_t e = size_t(std::max(sc.pane[p].anchor, sc.pane[p].caret));
            converted->insert(sc.text.substr(0, s) + reference::convert(sc.text.substr(s, e - s), mode == 1).text +
                              sc.text.substr(e));
        }
    }
    std::set<std::string> all(converted->begin(), converted->end());
    all.insert(sc.text);
    return all;
}

std::string describe(uint64_t seed, int index, const Draw& d)
{
    std::ostringstream out;
    out << "seed " << seed << ", scenario " << index << ": simulator "
        << int(d.options.exe) << ", command line \"" << d.commandLine << "\""
        << (d.rawBytes ? ", raw bytes" : "") << ", text " << d.scenario.text.size() << " bytes\n";
    Scenario printable = d.scenario;
    // The bulk of a long text says nothing; its length and ends are enough.
    if (printable.text.size() > 512)
        printable.text = printable.text.substr(0, 256) + "..." + printable.text.substr(printable.text.size() - 256);
    out << hostsim::formatScenario(printable);
    return out.str();
}

// Where the host's text leaves the acceptable text it shares the longest
// start with, shown as hex around that place.
std::string nearest(const std::string& got, const std::set<std::string>& ok)
{
    size_t best = 0;
    const std::string* closest = nullptr;
    for (const std::string& candidate : ok) {
        size_t i = 0;
        while (i < got.size() && i < candidate.size() && got[i] == candidate[i])
            ++i;
        if (!closest || i > best) {
            best = i;
            closest = &candidate;
        }
    }
    const size_t from = best > 32 ? best - 32 : 0;
    std::ostringstream out;
    out << "first difference at byte " << best << " of the nearest acceptable text (" << closest->size()
        << " bytes)\n  host:     " << hostsim::toHex(got.substr(from, 96))
        << "\n  expected: " << hostsim::toHex(closest->substr(from, 96));
    return out.str();
}

// The outcomes counted over a run.
struct Tally {
    int written = 0, refused = 0, changing = 0, lost = 0, failures = 0;
};

// Runs one scenario; returns what went wrong, or "" when all holds.
std::string runOne(const std::string& tool, const Draw& d, Tally& tally)
{
    hostdriver::Session host(d.scenario, d.options);
    if (!host.ready())
        return "the simulator did not come up: " + host.error();
    hostdriver::RunOptions run;
    // Large texts on the message path take seconds under Wine; the capture
    // alone may wait for a missing pane.
    run.timeoutMs = DWORD(30000 + d.scenario.text.size() / 100);
    const hostdriver::ProgramResult result = host.run(tool, d.commandLine, run);
    const hostdriver::HostState st = host.finish();

    std::ostringstream out;
    if (!result.started)
        return "the tool did not start";
    if (result.timedOut) {
        out << "no end within " << run.timeoutMs << " ms";
        return out.str();
    }
    if (result.exitCode != 0 && result.exitCode != failed) {
        out << "exit code 0x" << std::hex << result.exitCode;
        return out.str();
    }
    if (!st.valid)
        return "no state from the simulator";
    if (st.lostMessages) {
        // Wine could not carry a message this large between processes: the
        // simulator gave up, so its text says nothing of the tool.
        ++tally.lost;
        return "";
    }
    if (d.scenario.changeAfter) {
        // A host that swaps its text between two messages of the tool can
        // make it read half of each; only the ending is checked.
        ++tally.changing;
        return "";
    }
    std::set<std::string> converted;
    const std::set<std::string> ok = acceptable(d.scenario, &converted);
    if (!ok.count(st.text)) {
        out << "host text of " << st.text.size() << " bytes is neither the text nor a conversion; exit code 0x"
            << std::hex << result.exitCode << "\n" << nearest(st.text, ok);
        return out.str();
    }
    if (result.exitCode == 0 && !converted.count(st.text))
        return "exit code 0 but nothing converted was written";
    // A failed run wrote nothing, or put back what the pane cut short.
    if (result.exitCode == failed && st.text != d.scenario.text)
        return "exit code -1 but the text is not what it was";
    ++(result.exitCode == 0 ? tally.written : tally.refused);
    return "";
}

TEST(Soak, RandomHostsNeverLoseText)
{
    const std::string tool = hostdriver::toolExe();
    ASSERT_FALSE(tool.empty());
    const uint64_t seed = setting("QW_SOAK_SEED", 20261220);
    const int count = int(setting("QW_SOAK_COUNT", 36));
    const size_t maxBytes = size_t(setting("QW_SOAK_MAX_BYTES", 256 * 1024));
    Random rng(seed);

    // Every scenario runs, so one run names all the failing ones.
    Tally tally;
    // QW_SOAK_ONLY=N runs scenario N of the seed alone, to look at it again.
    const int only = int(setting("QW_SOAK_ONLY", uint64_t(-1)));
    for (int i = 0; i < count; ++i) {
        const Draw d = randomDraw(rng, maxBytes);
        if (only >= 0 && i != only)
            continue;
        const std::string fault = runOne(tool, d, tally);
        if (!fault.empty()) {
            ++tally.failures;
            ADD_FAILURE() << fault << "\n" << describe(seed, i, d);
        }
    }
    std::printf("soak: %d scenarios from seed %llu: %d written, %d ended with -1, %d with a text that changed"
                " during the run, %d beyond Wine's message size, %d failed\n",
                count, (unsigned long long)seed, tally.written, tally.refused, tally.changing, tally.lost,
                tally.failures);
}

}  // namespace
