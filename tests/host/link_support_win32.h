// Shared pieces of the link's end-to-end tests: a simulator session with a
// HostLink of this process pointed at it, cp932 sample texts whose piece
// boundaries never split a character, and log queries.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/HostLink_win32.h"
#include "hostsim/driver/hostdriver_win32.h"

namespace linktest {

using hostdriver::HostState;
using hostdriver::LogEntry;
using hostdriver::Scenario;
using hostdriver::Session;

// n bytes of ASCII and double-byte characters (some with a 0x5C trail byte)
// with every double-byte character at an even offset, so caps of even sizes
// fall between characters. Lines end in "\r\n".
inline std::string sampleText(size_t n, unsigned seed = 1)
{
    static const char* const units[] = {"ab", "\x95\x5C", "cd", "\x83\x5C", "e ", "\x82\xA0", "\r\n", "xy"};
    std::string s;
    s.reserve(n + 1);
    unsigned k = seed;
    while (s.size() + 2 <= n) {
        k = k * 1103515245u + 12345u;
        s += units[(k >> 16) % 8];
    }
    if (s.size() < n)
        s += 'z';
    return s;
}

// Points link at the session's panes as a capture would, without the
// capture's own messages: activePane is pane activeIndex (0 or 1).
inline void pointAt(HostLink& link, Session& host, HostVersion version, int panes = 1, int activeIndex = 0)
{
    link.mainWindow = host.mainWindow();
    link.version = version;
    link.captureIncomplete = 0;
    link.firstPane = host.pane(0);
    link.secondPane = panes == 2 ? host.pane(1) : link.firstPane;
    link.activePane = activeIndex == 1 ? link.secondPane : link.firstPane;
    link.otherPane = activeIndex == 1 ? link.firstPane : link.secondPane;
}

// The log entries that are not private messages to the main window.
inline std::vector<LogEntry> paneMessages(const HostState& st, const std::string& window)
{
    std::vector<LogEntry> out;
    for (const LogEntry& e : st.log)
        if (e.window == window)
            out.push_back(e);
    return out;
}

inline std::vector<int32_t> results(const std::vector<LogEntry>& entries)
{
    std::vector<int32_t> out;
    for (const LogEntry& e : entries)
        out.push_back(e.result);
    return out;
}

inline std::vector<int32_t> wParams(const std::vector<LogEntry>& entries)
{
    std::vector<int32_t> out;
    for (const LogEntry& e : entries)
        out.push_back(e.wParam);
    return out;
}

// Compares two byte strings without printing megabytes when they differ.
inline ::testing::AssertionResult sameBytes(const std::string& got, const std::string& expected)
{
    if (got == expected)
        return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < got.size() && i < expected.size() && got[i] == expected[i])
        ++i;
    return ::testing::AssertionFailure() << "lengths " << got.size() << " and " << expected.size()
                                         << ", first difference at byte " << i;
}

}  // namespace linktest
