// Reading and writing scenario and state files of the host simulator.
#include "hostsim/HostScenario.h"

#include <cstdlib>
#include <initializer_list>
#include <sstream>

#include "hostsim/HostProtocol.h"

namespace hostsim {

namespace {

// One spelling of an enum value in the scenario file. The value is kept as int so that the same
// lookup templates serve both enums.
struct Name {
    const char* text;
    int value;
};

// The first entry is also what nameOf falls back to, so the order matters there.
const Name activeReplyNames[] = {
    {"active", int(ActiveReply::Active)}, {"first", int(ActiveReply::First)},
    {"second", int(ActiveReply::Second)}, {"zero", int(ActiveReply::Zero)},
    {"main", int(ActiveReply::Main)},     {"ignore", int(ActiveReply::Ignore)},
};

const Name exchangeNames[] = {
    {"off", int(Exchange::Off)},
    {"honest", int(Exchange::Honest)},
    {"zero", int(Exchange::Zero)},
    {"overwrite", int(Exchange::Overwrite)},
    {"shortget", int(Exchange::ShortGet)},
    {"shortput", int(Exchange::ShortPut)},
};

template <size_t N>
const char* nameOf(const Name (&names)[N], int value)
{
    for (const Name& n : names)
        if (n.value == value)
            return n.text;
    return names[0].text;
}

// The match is exact, including case; value keeps its old content when nothing matches.
template <size_t N>
bool valueOf(const Name (&names)[N], const std::string& text, int& value)
{
    for (const Name& n : names)
        if (text == n.text) {
            value = n.value;
            return true;
        }
    return false;
}

// Reads the leading number and ignores what follows: "12abc" gives 12 and text without a number
// gives 0. Nothing is reported, so a bad number does not make a parse fail.
int32_t toInt(const std::string& text)
{
    return int32_t(std::strtoll(text.c_str(), nullptr, 10));
}

// Gives at least one field, even for an empty value, and keeps empty ones: "a||b" has three.
// Callers can thus use the field count alone to detect a short line.
std::vector<std::string> splitFields(const std::string& value)
{
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        size_t bar = value.find('|', from);
        fields.push_back(value.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos)
            return fields;
        from = bar + 1;
    }
}

// Calls each(key, value) for every "key=value" line of the file.
template <typename Each>
void forEachLine(const std::string& file, Each each)
{
    size_t from = 0;
    while (from < file.size()) {
        size_t end = file.find('\n', from);
        if (end == std::string::npos)
            end = file.size();
        std::string line = file.substr(from, end - from);
        // Files with CRLF line ends read the same; a CR left in place would make the last hex
        // value malformed.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the first '=' splits, so "a=b=c" has the key "a" and the value "b=c". Lines without
        // one are skipped silently.
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            each(line.substr(0, eq), line.substr(eq + 1));
        from = end + 1;
    }
}

// Bad hex becomes an empty string and does not fail the parse; used for the fields inside log,
// dialog and control lines, unlike the state's "text", which does fail it.
std::string hexOrEmpty(const std::string& hex)
{
    std::string bytes;
    return fromHex(hex, bytes) ? bytes : std::string();
}

}  // namespace

// Hex keeps newlines, bars and arbitrary cp932 bytes out of the line format, where they would end
// a line or split a field.
std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // The unsigned type matters: a plain char may be negative for bytes from 0x80 up, and the
    // shift would then index before the table.
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// An odd length fails before bytes is touched; a bad digit fails midway and leaves the bytes
// decoded so far. An empty input succeeds with no bytes.
bool fromHex(const std::string& hex, std::string& bytes)
{
    if (hex.size() % 2)
        return false;
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    bytes.clear();
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // The shift binds tighter than the or: "4a" gives 4 * 16 + 10 = 74.
        bytes += char(hi << 4 | lo);
    }
    return true;
}

namespace {

// Every scenario field once: its key in the file, its member and its kind
// (the visitor's method). Formatting and parsing both walk this list; the
// defaults are the members' own. A new knob is one line here and its member.
template <typename S, typename Visit>
void eachField(S& s, Visit& v)
{
    // The order here is the order of lines written. Reading does not depend on it, because the
    // reader is taken through the whole list for one line and acts where the key matches.
    v.bytes("text", s.text);
    v.number("panes", s.panes);
    v.number("paneDelayMs", s.paneDelayMs);
    // The member order is the field order in the file, anchor|caret|topLine; swapping members
    // would still parse but exchange their meaning.
    v.numbers("pane1", {&s.pane[0].anchor, &s.pane[0].caret, &s.pane[0].topLine});
    v.numbers("pane2", {&s.pane[1].anchor, &s.pane[1].caret, &s.pane[1].topLine});
    v.number("activePane", s.activePane);
    v.choice("activeReply", s.activeReply, activeReplyNames);
    v.optional("selModeFixed", s.selModeFixed);
    v.number("selModeSelected", s.selModeSelected);
    v.flag("selModeOffered", s.selModeOffered);
    v.choice("exchange", s.exchange, exchangeNames);
    v.number("exchangeExtra", s.exchangeExtra);
    v.number("squatMappingSize", s.squatMappingSize);
    // The window class name doubles as the key, so a changed class constant also changes the file
    // format.
    v.info(hostprotocol::editedFileNameClass, s.editedFileName);
    v.info(hostprotocol::exeNameClass, s.exeName);
    v.info(hostprotocol::iniFilePathClass, s.iniFilePath);
    v.number("getTextMax", s.getTextMax);
    v.number("replaceSelMax", s.replaceSelMax);
    v.number("textMax", s.textMax);
    v.optional("getLimitFixed", s.getLimitFixed);
    v.number("lengthLie", s.lengthLie);
    v.number("getTextEmptyFrom", s.getTextEmptyFrom);
    v.number("changeAfter", s.changeAfter);
    v.bytes("changeText", s.changeText);
    v.number("pauseAfter", s.pauseAfter);
    v.flag("oniwnd", s.oniwnd);
    v.numbers("window", {&s.x, &s.y, &s.width, &s.height});
    v.bytes("title", s.title);
    // One "answer" line is written per entry, and reading appends them in file order, which is the
    // order DialogWatch uses them in.
    v.list("answer", s.answers);
    v.number("answerDelayMs", s.answerDelayMs);
    v.bytes("shotPrefix", s.shotPrefix);
    v.flag("logHidden", s.logHidden);
    v.flag("logText", s.logText);
    v.bytes("stateFile", s.stateFile);
    v.bytes("readyEvent", s.readyEvent);
    v.bytes("pauseEvent", s.pauseEvent);
    v.bytes("resumeEvent", s.resumeEvent);
    v.number("lifetimeMs", s.lifetimeMs);
}

// The writing visitor for eachField. Its methods have the same names and argument order as
// FieldReader's, which is what lets one template drive both; a new kind of field needs a method in
// each.
struct FieldWriter {
    std::ostringstream out;

    void line(const char* key, const std::string& value) { out << key << "=" << value << "\n"; }
    template <typename T>
    void number(const char* key, T value) { line(key, std::to_string(value)); }
    void numbers(const char* key, std::initializer_list<const int32_t*> values)
    {
        out << key << "=";
        const char* bar = "";
        for (const int32_t* v : values) {
            out << bar << *v;
            bar = "|";
        }
        out << "\n";
    }
    void flag(const char* key, bool value) { number(key, value ? 1 : 0); }
    void bytes(const char* key, const std::string& value) { line(key, toHex(value)); }
    template <typename E, size_t N>
    void choice(const char* key, E value, const Name (&names)[N]) { line(key, nameOf(names, int(value))); }
    void optional(const char* key, const std::optional<int32_t>& value)
    {
        // An unset value writes no line at all, so reading leaves the member at its default.
        if (value)
            number(key, *value);
    }
    void info(const char* key, const InfoWindow& w)
    {
        // A present window with empty text still gets its line, and that line alone marks it
        // present on reading; an absent window gets none.
        if (w.present)
            bytes(key, w.text);
    }
    void list(const char* key, const std::vector<std::string>& values)
    {
        // Entries are written as plain text, not hex, so one containing a newline would be broken
        // into two lines.
        for (const std::string& v : values)
            line(key, v);
    }
};

// Sets the field named `key` from `value`; ok turns false on a malformed one.
struct FieldReader {
    // Both are references to the strings of the current line, so a reader must not outlive the
    // callback that made it.
    const std::string& key;
    const std::string& value;
    bool ok = true;

    // The member's type picks between this overload and the unsigned one below, so eachField can
    // name both kinds alike.
    void number(const char* k, int32_t& field)
    {
        if (key == k)
            field = toInt(value);
    }
    void number(const char* k, uint32_t& field)
    {
        if (key == k)
            field = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
    }
    void numbers(const char* k, std::initializer_list<int32_t*> fields)
    {
        if (key != k)
            return;
        std::vector<std::string> f = splitFields(value);
        // Checked before the first assignment, so a short line leaves all its members as they
        // were; surplus fields are ignored.
        if (f.size() < fields.size()) {
            ok = false;
            return;
        }
        size_t i = 0;
        for (int32_t* field : fields)
            *field = toInt(f[i++]);
    }
    void flag(const char* k, bool& field)
    {
        if (key == k)
            field = toInt(value) != 0;
    }
    void bytes(const char* k, std::string& field)
    {
        // fromHex stands first so that the field is decoded even when ok is already false, and the
        // and keeps an earlier failure.
        if (key == k)
            ok = fromHex(value, field) && ok;
    }
    template <typename E, size_t N>
    void choice(const char* k, E& field, const Name (&names)[N])
    {
        if (key != k)
            return;
        int v = 0;
        // An unknown name fails the parse, and the field is then set from the 0 above instead of
        // keeping its default.
        ok = valueOf(names, value, v) && ok;
        field = E(v);
    }
    void optional(const char* k, std::optional<int32_t>& field)
    {
        if (key == k)
            field = toInt(value);
    }
    void info(const char* k, InfoWindow& w)
    {
        if (key != k)
            return;
        w.present = true;
        // The key is compared again inside bytes and matches, so this decodes the text and records
        // malformed hex in ok.
        bytes(k, w.text);
    }
    void list(const char* k, std::vector<std::string>& values)
    {
        if (key == k)
            values.push_back(value);
    }
};

}  // namespace

std::string formatScenario(const Scenario& s)
{
    FieldWriter writer;
    eachField(s, writer);
    return writer.out.str();
}

// Returns false if one of the lines was malformed, but still reads the others. Keys that eachField
// doesn't name are ignored without failing.
bool parseScenario(const std::string& file, Scenario& s)
{
    // Starting from the defaults is what gives omitted lines their meaning, and it keeps entries
    // of a reused Scenario's lists from piling up.
    s = Scenario();
    bool ok = true;
    forEachLine(file, [&](const std::string& key, const std::string& value) {
        FieldReader reader{key, value};
        eachField(s, reader);
        ok = reader.ok && ok;
    });
    return ok;
}

// Writes the state line by line. The order of the fields joined by bars is the contract with
// parseState, which reads them by index, so both must change together.
std::string formatState(const HostState& s)
{
    std::ostringstream o;
    o << "text=" << toHex(s.text) << "\n";
    // Panes are numbered from 1 in the file, and a pane that is not present has no line, which is
    // how the reader tells.
    for (int i = 0; i < 2; ++i)
        if (s.pane[i].present)
            o << "pane" << (i + 1) << "=" << s.pane[i].anchor << "|" << s.pane[i].caret << "\n";
    o << "undoDepth=" << s.undoDepth << "\n";
    o << "lostMessages=" << s.lostMessages << "\n";
    o << "handlerUs=" << s.handlerUs << "\n";
    o << "paints=" << s.paints << "\n";
    o << "paintUs=" << s.paintUs << "\n";
    for (const LogEntry& e : s.log)
        o << "log=" << e.window << "|" << e.msg << "|" << e.wParam << "|" << e.lParam << "|"
          << e.result << "|" << (e.hasText ? 1 : 0) << "|" << toHex(e.text) << "|" << toHex(e.note)
          << "|" << e.enteredUs << "|" << e.returnedUs << "\n";
    for (const DialogRecord& d : s.dialogs) {
        o << "dialog=" << d.kind << "|" << d.owner << "|" << toHex(d.title) << "|" << toHex(d.text)
          << "|" << d.icon << "|" << d.x << "|" << d.y << "|" << d.width << "|" << d.height << "|"
          << toHex(d.answer) << "|" << d.logIndex << "|" << toHex(d.shot) << "\n";
        // The controls follow their dialog's line directly, because a control line doesn't name
        // its dialog.
        for (const ControlRecord& c : d.controls)
            o << "control=" << c.id << "|" << toHex(c.className) << "|" << toHex(c.text) << "|"
              << c.style << "|" << c.check << "\n";
    }
    // Has to stay the last line: its absence tells parseState that the file was cut short.
    o << "end=1\n";
    return o.str();
}

// Fills s as far as the lines allow, even when the result is false. Unknown keys are skipped; a
// line with too few fields is dropped and makes the state invalid.
bool parseState(const std::string& file, HostState& s)
{
    s = HostState();
    bool ok = true, ended = false;
    forEachLine(file, [&](const std::string& key, const std::string& value) {
        std::vector<std::string> f = splitFields(value);
        if (key == "text") ok = fromHex(value, s.text) && ok;
        else if (key == "pane1" || key == "pane2") {
            PaneState& p = s.pane[key == "pane1" ? 0 : 1];
            // The return leaves only the callback for this line; the following lines are still
            // read.
            if (f.size() < 2) { ok = false; return; }
            p.present = true;
            p.anchor = toInt(f[0]);
            p.caret = toInt(f[1]);
        } else if (key == "undoDepth") s.undoDepth = toInt(value);
        else if (key == "lostMessages") s.lostMessages = toInt(value);
        else if (key == "handlerUs") s.handlerUs = std::strtoll(value.c_str(), nullptr, 10);
        else if (key == "paints") s.paints = toInt(value);
        else if (key == "paintUs") s.paintUs = std::strtoll(value.c_str(), nullptr, 10);
        else if (key == "log") {
            // Eight fields are required; the two times at the end are optional and are read only
            // when both are there.
            if (f.size() < 8) { ok = false; return; }
            LogEntry e;
            e.window = f[0];
            e.msg = uint32_t(std::strtoul(f[1].c_str(), nullptr, 10));
            e.wParam = toInt(f[2]);
            e.lParam = toInt(f[3]);
            e.result = toInt(f[4]);
            e.hasText = f[5] == "1";
            e.text = hexOrEmpty(f[6]);
            e.note = hexOrEmpty(f[7]);
            if (f.size() >= 10) {
                e.enteredUs = std::strtoll(f[8].c_str(), nullptr, 10);
                e.returnedUs = std::strtoll(f[9].c_str(), nullptr, 10);
            }
            s.log.push_back(e);
        } else if (key == "dialog") {
            if (f.size() < 12) { ok = false; return; }
            DialogRecord d;
            d.kind = f[0];
            d.owner = f[1];
            d.title = hexOrEmpty(f[2]);
            d.text = hexOrEmpty(f[3]);
            d.icon = f[4];
            d.x = toInt(f[5]);
            d.y = toInt(f[6]);
            d.width = toInt(f[7]);
            d.height = toInt(f[8]);
            d.answer = hexOrEmpty(f[9]);
            d.logIndex = toInt(f[10]);
            d.shot = hexOrEmpty(f[11]);
            s.dialogs.push_back(d);
        } else if (key == "control") {
            // A control belongs to the latest dialog read, so one before the first dialog is
            // malformed.
            if (f.size() < 5 || s.dialogs.empty()) { ok = false; return; }
            ControlRecord c;
            c.id = toInt(f[0]);
            c.className = hexOrEmpty(f[1]);
            c.text = hexOrEmpty(f[2]);
            c.style = uint32_t(std::strtoul(f[3].c_str(), nullptr, 10));
            c.check = toInt(f[4]);
            s.dialogs.back().controls.push_back(c);
        } else if (key == "end") ended = true;
    });
    // Both are needed: well-formed lines alone would also be found in a file that stops between
    // two lines.
    s.valid = ok && ended;
    return s.valid;
}

// An empty window name matches entries of all windows. The result holds copies in log order, so it
// stays usable after the state changes.
std::vector<LogEntry> HostState::messages(uint32_t msg, const std::string& window) const
{
    std::vector<LogEntry> found;
    for (const LogEntry& e : log)
        if (e.msg == msg && (window.empty() || e.window == window))
            found.push_back(e);
    return found;
}

size_t HostState::count(uint32_t msg, const std::string& window) const
{
    return messages(msg, window).size();
}

// The entered and returned times are left out, so two runs with the same messages compare equal
// despite different timing.
bool operator==(const LogEntry& a, const LogEntry& b)
{
    return a.window == b.window && a.msg == b.msg && a.wParam == b.wParam && a.lParam == b.lParam &&
           a.result == b.result && a.hasText == b.hasText && a.text == b.text && a.note == b.note;
}

bool operator==(const ControlRecord& a, const ControlRecord& b)
{
    return a.id == b.id && a.className == b.className && a.text == b.text && a.style == b.style &&
           a.check == b.check;
}

// The screenshot's name is not compared, so a run with pictures can equal one without.
bool operator==(const DialogRecord& a, const DialogRecord& b)
{
    return a.kind == b.kind && a.owner == b.owner && a.title == b.title && a.text == b.text &&
           a.icon == b.icon && a.x == b.x && a.y == b.y && a.width == b.width &&
           a.height == b.height && a.controls == b.controls && a.answer == b.answer &&
           a.logIndex == b.logIndex;
}

// Compares the outcome, not the cost: handlerUs, paints and paintUs are left out. The logs and
// dialogs are compared element by element with the operators above, so their order counts.
bool operator==(const HostState& a, const HostState& b)
{
    for (int i = 0; i < 2; ++i)
        if (a.pane[i].present != b.pane[i].present || a.pane[i].anchor != b.pane[i].anchor ||
            a.pane[i].caret != b.pane[i].caret)
            return false;
    return a.valid == b.valid && a.text == b.text && a.undoDepth == b.undoDepth &&
           a.lostMessages == b.lostMessages && a.log == b.log &&
           a.dialogs == b.dialogs;
}

}  // namespace hostsim
