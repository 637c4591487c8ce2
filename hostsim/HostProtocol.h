// The host editor's identifiers as the host defines them: its window
// classes, its private messages and its shared-memory block, for the host
// simulator, the driver that runs it and the tests that talk to either.
//
// The tool keeps its own copy in host/HostInterface.h on purpose. The test
// side is written from the host's definition; if it shared the tool's
// constants, a wrong constant in the tool would be mirrored by the simulator
// and every test would still pass. Two independent spellings make such a
// mistake show up as a failed end-to-end run.
#pragma once

#include <cstdint>
#include <string>

namespace hostprotocol {

// Window classes. The main window owns the panes and the information windows
// as children; "oniwnd0" is a top-level window the host may put in front.
constexpr const char* mainWindowClass = "TTeraPadMainForm";
constexpr const char* paneClass = "TEditor";
constexpr const char* foregroundClass = "oniwnd0";

// Information windows: hidden children whose window text is the
// information. "TEdit" carries the file name being edited.
constexpr const char* editedFileNameClass = "TEdit";
constexpr const char* exeNameClass = "TTeraPadExeName";
constexpr const char* iniFilePathClass = "TTeraPadIniFilePath";

// Private messages, sent to the main window; wParam and lParam are values.
constexpr unsigned activePaneMessage = 0x8192;     // reply: the active pane's handle
constexpr unsigned selectionModeMessage = 0x8195;  // reply: -1 no selection, else the mode
constexpr unsigned exchangeGetMessage = 0x819A;    // wParam 1: the selection; the host fills the block
constexpr unsigned exchangePutMessage = 0x819B;    // wParam 1: the selection; lParam the byte count

// The shared-memory block of the exchange, created by the caller before the
// message: this prefix and the main window's handle in unsigned decimal. The
// caller sizes it to the text plus blockSlack bytes; the host writes the
// text from the block's first byte, NUL-terminated when it fits.
constexpr const char* blockNamePrefix = "TeraPad_Map_";
constexpr unsigned blockSlack = 257;

inline std::string blockName(uint32_t mainWindow)
{
    return blockNamePrefix + std::to_string(mainWindow);
}

}  // namespace hostprotocol
