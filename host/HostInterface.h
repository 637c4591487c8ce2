// What the host editor offers the tool: its window classes, its private
// messages, the name of its shared-memory block and the versions from which
// each feature is there. Portable, so the rules built on it test natively.
#pragma once

namespace host {

// Window classes.
constexpr const char* mainWindowClass = "TTeraPadMainForm";
constexpr const char* foregroundProxyClass = "oniwnd0";
constexpr const char* editorPaneClass = "TEditor";
constexpr const char* editedFileNameClass = "TEdit";
constexpr const char* exeNameClass = "TTeraPadExeName";
constexpr const char* iniPathClass = "TTeraPadIniFilePath";

// Private messages, sent to the main window.
constexpr unsigned activePaneMessage = 0x8192;     // reply: the active pane
constexpr unsigned selectionModeMessage = 0x8195;  // reply: -1 none, 0/1 selection
constexpr unsigned getTextMessage = 0x819A;        // wParam scope; host fills the block
constexpr unsigned putTextMessage = 0x819B;        // wParam scope, lParam length

// The shared-memory block: this prefix and the main window handle in decimal,
// sized to the text plus this much.
constexpr const char* blockNamePrefix = "TeraPad_Map_";
constexpr unsigned blockSlack = 257;

// HostVersion thresholds, compared unsigned.
constexpr unsigned selectionModeVersion = 0x00480006;
constexpr unsigned exchangeVersion = 0x00490001;

// Replies of the selection-mode query.
constexpr long noSelection = -1;
constexpr long unknownSelectionMode = -99999;

// Texts that stand in when the host's own cannot be had.
constexpr const char* fallbackExeName = "TeraPad.exe";
constexpr const char* fallbackIniName = "TeraPad.ini";

// The most the edit-control path asks of a pane in one WM_GETTEXT.
constexpr unsigned maxPiece = 32760;

}  // namespace host
