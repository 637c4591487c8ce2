// The main window's private messages: which pane is active, the selection
// mode, and the shared-memory exchange, which moves the text (or the
// selection) of the host's active pane through the block the caller made.
#include <algorithm>

#include "hostsim/HostProtocol.h"
#include "hostsim/Simulator_win32.h"

namespace hostsim {

namespace {

// Serves both directions: put reads the block into the document, otherwise the document is written
// to the block. A nonzero wParam limits either to the active pane's selection. Replies 0 when the
// block can't be opened or mapped, else 1, even if the text was cut.
LRESULT exchange(Simulator& sim, bool put, WPARAM wParam, LPARAM lParam)
{
    if (sim.scenario.exchange == Exchange::Zero)
        return 0;
    const std::string name = hostprotocol::blockName(uint32_t(UINT_PTR(sim.mainWindow)));
    const MappingHandle mapping(OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name.c_str()));
    if (!mapping.valid()) {
        sim.log.note(name + " not found");
        return 0;
    }
    const MappedView block(mapping, FILE_MAP_WRITE);
    if (!block.bytes()) {
        sim.log.note(name + " not mapped");
        return 0;
    }
    const size_t size = block.size();
    sim.log.note(name + " size=" + std::to_string(size));
    Document& doc = sim.doc;
    const int p = sim.hostActivePane();
    const Selection sel = doc.pane[p];
    const size_t extra = size_t(std::max(sim.scenario.exchangeExtra, 0));
    if (!put) {
        size_t from = wParam ? size_t(sel.start()) : 0;
        size_t length = wParam ? size_t(sel.end() - sel.start()) : doc.text().size();
        // Taking the smaller of the two keeps the unsigned length from wrapping: 5 bytes less an
        // extra of 8 gives 0.
        if (sim.scenario.exchange == Exchange::ShortGet)
            length -= std::min(length, extra);
        size_t n = std::min(length, size);
        doc.text().copy(from, n, block.bytes());
        // Padding stays inside the block: with a size of 100, 98 bytes of text and an extra of 5,
        // two '#' are added, and no room is left for the NUL.
        size_t padding = sim.scenario.exchange == Exchange::Overwrite ? std::min(extra, size - n) : 0;
        std::fill_n(block.bytes() + n, padding, '#');
        n += padding;
        if (n < size)
            block.bytes()[n] = 0;
    } else {
        std::string in(block.bytes(), std::min(size_t(DWORD(lParam)), size));
        if (sim.scenario.exchange == Exchange::ShortPut)
            in.resize(in.size() - std::min(in.size(), extra));
        // Bytes outside the selection stay and use up part of the text limit: 100 bytes with 30
        // selected keep 70. A put of the whole text keeps none.
        const size_t kept = wParam ? size_t(doc.length() - (sel.end() - sel.start())) : 0;
        in.resize(editTakes(in.data(), in.size(), 0, roomUnderLimit(kept, sim.scenario.textMax)));
        // Neither branch adds an undo record, but replaceAll also drops the existing ones.
        if (wParam)
            doc.replaceSelection(p, in, false);
        else
            doc.replaceAll(p, in);
        sim.repaintPanes();
    }
    return 1;
}

}  // namespace

// Returns true when the message was answered and reply is set; on false reply is left untouched.
bool privateMessage(Simulator& sim, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& reply)
{
    const Scenario& sc = sim.scenario;
    switch (msg) {
    case hostprotocol::activePaneMessage:
        switch (sc.activeReply) {
        case ActiveReply::Active: reply = LRESULT(sim.paneWindow[sim.hostActivePane()]); return true;
        case ActiveReply::First: reply = LRESULT(sim.paneWindow[0]); return true;
        case ActiveReply::Second: reply = LRESULT(sim.paneWindow[1]); return true;
        case ActiveReply::Zero: reply = 0; return true;
        case ActiveReply::Main: reply = LRESULT(sim.mainWindow); return true;
        case ActiveReply::Ignore: return false;
        }
        return false;
    case hostprotocol::selectionModeMessage:
        if (!sc.selModeOffered)
            return false;
        // A fixed mode wins even without a selection; after that an empty selection replies -1.
        reply = sc.selModeFixed ? *sc.selModeFixed : sim.doc.pane[sim.hostActivePane()].empty() ? -1 : sc.selModeSelected;
        return true;
    case hostprotocol::exchangeGetMessage:
    case hostprotocol::exchangePutMessage:
        // Off leaves the message unhandled, while Zero takes it and replies 0 from exchange().
        if (sc.exchange == Exchange::Off)
            return false;
        reply = exchange(sim, msg == hostprotocol::exchangePutMessage, wParam, lParam);
        return true;
    }
    return false;
}

}  // namespace hostsim
