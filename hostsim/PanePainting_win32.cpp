// What a pane shows: the lines from its first visible line down to its
// bottom edge, with the selection highlighted and the caret as a bar. Only
// those lines are read from the document, so a repaint costs the same for
// any length of text.
#include <algorithm>

#include "hostsim/Simulator_win32.h"

namespace hostsim {

namespace {

// No line shows more than this many bytes.
const int32_t shownPerLine = 400;

}  // namespace

void paintPane(const Simulator& sim, int p, HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, HBRUSH(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldFont = SelectObject(dc, sim.font);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    const int lineHeight = tm.tmHeight + tm.tmExternalLeading;
    const Document& doc = sim.doc;
    const Selection& sel = doc.pane[p];
    std::string bytes;
    int y = 2;
    for (int32_t line = std::max(sim.scenario.pane[p].topLine, 0); line < doc.lineCount() && y < client.bottom;
         ++line) {
        const int32_t from = doc.lineStart(line);
        const int32_t next = doc.lineStart(line + 1);
        int32_t to = next < 0 ? doc.length() : next;
        while (to > from && (doc.text().at(size_t(to - 1)) == '\n' || doc.text().at(size_t(to - 1)) == '\r'))
            --to;
        to = std::min(to, from + shownPerLine);
        bytes = doc.text().substr(size_t(from), size_t(to - from));
        const int32_t cuts[4] = {from, std::max(from, std::min(sel.start(), to)), std::max(from, std::min(sel.end(), to)),
                                 to};
        int x = 4;
        for (int part = 0; part < 3; ++part) {
            const int32_t a = cuts[part], b = std::max(cuts[part], cuts[part + 1]);
            const bool selected = part == 1;
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
            if (b > a) {
                TextOutA(dc, x, y, bytes.data() + (a - from), b - a);
                SIZE size;
                GetTextExtentPoint32A(dc, bytes.data() + (a - from), b - a, &size);
                x += size.cx;
            }
        }
        if (sel.empty() && sel.caret >= from && sel.caret <= to) {
            SIZE size{};
            GetTextExtentPoint32A(dc, bytes.data(), sel.caret - from, &size);
            RECT caret = {4 + size.cx, y, 5 + size.cx, y + lineHeight};
            FillRect(dc, &caret, HBRUSH(GetStockObject(BLACK_BRUSH)));
        }
        y += lineHeight;
    }
    SelectObject(dc, oldFont);
    EndPaint(window, &ps);
}

}  // namespace hostsim
