// Reading and writing scenario and state files of the host simulator.
#include "hostsim/HostScenario.h"

#include <cstdlib>
#include <sstream>

namespace hostsim {

namespace {

struct Name {
    const char* text;
    int value;
};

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
};

template <size_t N>
const char* nameOf(const Name (&names)[N], int value)
{
    for (const Name& n : names)
        if (n.value == value)
            return n.text;
    return names[0].text;
}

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

int32_t toInt(const std::string& text)
{
    return int32_t(std::strtoll(text.c_str(), nullptr, 10));
}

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
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            each(line.substr(0, eq), line.substr(eq + 1));
        from = end + 1;
    }
}

std::string hexOrEmpty(const std::string& hex)
{
    std::string bytes;
    return fromHex(hex, bytes) ? bytes : std::string();
}

}  // namespace

std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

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
        bytes += char(hi << 4 | lo);
    }
    return true;
}

std::string formatScenario(const Scenario& s)
{
    std::ostringstream o;
    o << "text=" << toHex(s.text) << "\n";
    o << "panes=" << s.panes << "\n";
    o << "paneDelayMs=" << s.paneDelayMs << "\n";
    for (int i = 0; i < 2; ++i)
        o << "pane" << (i + 1) << "=" << s.pane[i].anchor << "|" << s.pane[i].caret << "|"
          << s.pane[i].topLine << "\n";
    o << "activePane=" << s.activePane << "\n";
    o << "activeReply=" << nameOf(activeReplyNames, int(s.activeReply)) << "\n";
    if (s.selModeFixed)
        o << "selModeFixed=" << s.selModeValue << "\n";
    o << "selModeSelected=" << s.selModeSelected << "\n";
    o << "selModeOffered=" << (s.selModeOffered ? 1 : 0) << "\n";
    o << "exchange=" << nameOf(exchangeNames, int(s.exchange)) << "\n";
    o << "exchangeExtra=" << s.exchangeExtra << "\n";
    o << "squatMappingSize=" << s.squatMappingSize << "\n";
    if (s.tedit.present)
        o << "TEdit=" << toHex(s.tedit.text) << "\n";
    if (s.exeName.present)
        o << "TTeraPadExeName=" << toHex(s.exeName.text) << "\n";
    if (s.iniFilePath.present)
        o << "TTeraPadIniFilePath=" << toHex(s.iniFilePath.text) << "\n";
    o << "getTextMax=" << s.getTextMax << "\n";
    o << "replaceSelMax=" << s.replaceSelMax << "\n";
    o << "lengthLie=" << s.lengthLie << "\n";
    o << "getTextEmptyFrom=" << s.getTextEmptyFrom << "\n";
    o << "changeAfter=" << s.changeAfter << "\n";
    o << "changeText=" << toHex(s.changeText) << "\n";
    o << "oniwnd=" << (s.oniwnd ? 1 : 0) << "\n";
    o << "window=" << s.x << "|" << s.y << "|" << s.width << "|" << s.height << "\n";
    o << "title=" << toHex(s.title) << "\n";
    for (const std::string& a : s.answers)
        o << "answer=" << a << "\n";
    o << "answerDelayMs=" << s.answerDelayMs << "\n";
    o << "shotPrefix=" << toHex(s.shotPrefix) << "\n";
    o << "logHidden=" << (s.logHidden ? 1 : 0) << "\n";
    o << "stateFile=" << toHex(s.stateFile) << "\n";
    o << "readyEvent=" << toHex(s.readyEvent) << "\n";
    o << "lifetimeMs=" << s.lifetimeMs << "\n";
    return o.str();
}

bool parseScenario(const std::string& file, Scenario& s)
{
    s = Scenario();
    bool ok = true;
    forEachLine(file, [&](const std::string& key, const std::string& value) {
        auto hex = [&](std::string& out) { ok = fromHex(value, out) && ok; };
        if (key == "text") hex(s.text);
        else if (key == "panes") s.panes = toInt(value);
        else if (key == "paneDelayMs") s.paneDelayMs = toInt(value);
        else if (key == "pane1" || key == "pane2") {
            std::vector<std::string> f = splitFields(value);
            PaneSetup& p = s.pane[key == "pane1" ? 0 : 1];
            if (f.size() >= 3) {
                p.anchor = toInt(f[0]);
                p.caret = toInt(f[1]);
                p.topLine = toInt(f[2]);
            } else {
                ok = false;
            }
        } else if (key == "activePane") s.activePane = toInt(value);
        else if (key == "activeReply") {
            int v = 0;
            ok = valueOf(activeReplyNames, value, v) && ok;
            s.activeReply = ActiveReply(v);
        } else if (key == "selModeFixed") {
            s.selModeFixed = true;
            s.selModeValue = toInt(value);
        } else if (key == "selModeSelected") s.selModeSelected = toInt(value);
        else if (key == "selModeOffered") s.selModeOffered = toInt(value) != 0;
        else if (key == "exchange") {
            int v = 0;
            ok = valueOf(exchangeNames, value, v) && ok;
            s.exchange = Exchange(v);
        } else if (key == "exchangeExtra") s.exchangeExtra = toInt(value);
        else if (key == "squatMappingSize") s.squatMappingSize = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "TEdit") { s.tedit.present = true; hex(s.tedit.text); }
        else if (key == "TTeraPadExeName") { s.exeName.present = true; hex(s.exeName.text); }
        else if (key == "TTeraPadIniFilePath") { s.iniFilePath.present = true; hex(s.iniFilePath.text); }
        else if (key == "getTextMax") s.getTextMax = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "replaceSelMax") s.replaceSelMax = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "lengthLie") s.lengthLie = toInt(value);
        else if (key == "getTextEmptyFrom") s.getTextEmptyFrom = toInt(value);
        else if (key == "changeAfter") s.changeAfter = toInt(value);
        else if (key == "changeText") hex(s.changeText);
        else if (key == "oniwnd") s.oniwnd = toInt(value) != 0;
        else if (key == "window") {
            std::vector<std::string> f = splitFields(value);
            if (f.size() >= 4) {
                s.x = toInt(f[0]);
                s.y = toInt(f[1]);
                s.width = toInt(f[2]);
                s.height = toInt(f[3]);
            } else {
                ok = false;
            }
        } else if (key == "title") hex(s.title);
        else if (key == "answer") s.answers.push_back(value);
        else if (key == "answerDelayMs") s.answerDelayMs = toInt(value);
        else if (key == "shotPrefix") hex(s.shotPrefix);
        else if (key == "logHidden") s.logHidden = toInt(value) != 0;
        else if (key == "stateFile") hex(s.stateFile);
        else if (key == "readyEvent") hex(s.readyEvent);
        else if (key == "lifetimeMs") s.lifetimeMs = toInt(value);
    });
    return ok;
}

std::string formatState(const HostState& s)
{
    std::ostringstream o;
    o << "text=" << toHex(s.text) << "\n";
    for (int i = 0; i < 2; ++i)
        if (s.pane[i].present)
            o << "pane" << (i + 1) << "=" << s.pane[i].anchor << "|" << s.pane[i].caret << "\n";
    o << "undoDepth=" << s.undoDepth << "\n";
    o << "lostMessages=" << s.lostMessages << "\n";
    o << "handlerUs=" << s.handlerUs << "\n";
    for (const LogEntry& e : s.log)
        o << "log=" << e.window << "|" << e.msg << "|" << e.wParam << "|" << e.lParam << "|"
          << e.result << "|" << (e.hasText ? 1 : 0) << "|" << toHex(e.text) << "|" << toHex(e.note)
          << "|" << e.enteredUs << "|" << e.returnedUs << "\n";
    for (const DialogRecord& d : s.dialogs) {
        o << "dialog=" << d.kind << "|" << d.owner << "|" << toHex(d.title) << "|" << toHex(d.text)
          << "|" << d.icon << "|" << d.x << "|" << d.y << "|" << d.width << "|" << d.height << "|"
          << toHex(d.answer) << "|" << d.logIndex << "|" << toHex(d.shot) << "\n";
        for (const ControlRecord& c : d.controls)
            o << "control=" << c.id << "|" << toHex(c.className) << "|" << toHex(c.text) << "|"
              << c.style << "|" << c.check << "\n";
    }
    o << "end=1\n";
    return o.str();
}

bool parseState(const std::string& file, HostState& s)
{
    s = HostState();
    bool ok = true, ended = false;
    forEachLine(file, [&](const std::string& key, const std::string& value) {
        std::vector<std::string> f = splitFields(value);
        if (key == "text") ok = fromHex(value, s.text) && ok;
        else if (key == "pane1" || key == "pane2") {
            PaneState& p = s.pane[key == "pane1" ? 0 : 1];
            if (f.size() < 2) { ok = false; return; }
            p.present = true;
            p.anchor = toInt(f[0]);
            p.caret = toInt(f[1]);
        } else if (key == "undoDepth") s.undoDepth = toInt(value);
        else if (key == "lostMessages") s.lostMessages = toInt(value);
        else if (key == "handlerUs") s.handlerUs = std::strtoll(value.c_str(), nullptr, 10);
        else if (key == "log") {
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
    s.valid = ok && ended;
    return s.valid;
}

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

bool operator==(const DialogRecord& a, const DialogRecord& b)
{
    return a.kind == b.kind && a.owner == b.owner && a.title == b.title && a.text == b.text &&
           a.icon == b.icon && a.x == b.x && a.y == b.y && a.width == b.width &&
           a.height == b.height && a.controls == b.controls && a.answer == b.answer &&
           a.logIndex == b.logIndex;
}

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
