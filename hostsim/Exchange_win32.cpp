// The main window's private messages: which pane is active, the selection
// mode, and the shared-memory exchange, which moves the text (or the
// selection) of the host's active pane through the block the caller made.
#include <algorithm>

#include "hostsim/HostProtocol.h"
#include "hostsim/Simulator_win32.h"

namespace hostsim {

namespace {

// A view of the caller's block, open for the one message.
class BlockView {
public:
    explicit BlockView(const std::string& name)
        : mapping_(OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name.c_str()))
    {
        if (mapping_)
            view_ = static_cast<char*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 0));
        if (view_) {
            MEMORY_BASIC_INFORMATION info{};
            VirtualQuery(view_, &info, sizeof info);
            size_ = info.RegionSize;
        }
    }
    ~BlockView()
    {
        if (view_)
            UnmapViewOfFile(view_);
        if (mapping_)
            CloseHandle(mapping_);
    }
    BlockView(const BlockView&) = delete;
    BlockView& operator=(const BlockView&) = delete;

    bool opened() const { return mapping_ != nullptr; }
    char* data() const { return view_; }
    // What the view covers: the block's size rounded up to whole pages.
    size_t size() const { return size_; }

private:
    HANDLE mapping_;
    char* view_ = nullptr;
    size_t size_ = 0;
};

LRESULT exchange(Simulator& sim, bool put, WPARAM wParam, LPARAM lParam)
{
    if (sim.scenario.exchange == Exchange::Zero)
        return 0;
    const std::string name = hostprotocol::blockName(uint32_t(UINT_PTR(sim.mainWindow)));
    BlockView block(name);
    if (!block.opened()) {
        sim.log.note(name + " not found");
        return 0;
    }
    if (!block.data()) {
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
        if (sim.scenario.exchange == Exchange::ShortGet)
            length -= std::min(length, extra);
        size_t n = std::min(length, size);
        doc.text().copy(from, n, block.data());
        size_t padding = sim.scenario.exchange == Exchange::Overwrite ? std::min(extra, size - n) : 0;
        std::fill_n(block.data() + n, padding, '#');
        n += padding;
        if (n < size)
            block.data()[n] = 0;
    } else {
        std::string in(block.data(), std::min(size_t(DWORD(lParam)), size));
        if (sim.scenario.exchange == Exchange::ShortPut)
            in.resize(in.size() - std::min(in.size(), extra));
        const size_t kept = wParam ? size_t(doc.length() - (sel.end() - sel.start())) : 0;
        in.resize(editTakes(in.data(), in.size(), 0, roomUnderLimit(kept, sim.scenario.textMax)));
        if (wParam)
            doc.replaceSelection(p, in, false);
        else
            doc.replaceAll(p, in);
        sim.repaintPanes();
    }
    return 1;
}

}  // namespace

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
        reply = sc.selModeFixed ? *sc.selModeFixed : sim.doc.pane[sim.hostActivePane()].empty() ? -1 : sc.selModeSelected;
        return true;
    case hostprotocol::exchangeGetMessage:
    case hostprotocol::exchangePutMessage:
        if (sc.exchange == Exchange::Off)
            return false;
        reply = exchange(sim, msg == hostprotocol::exchangePutMessage, wParam, lParam);
        return true;
    }
    return false;
}

}  // namespace hostsim
