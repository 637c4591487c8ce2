// Finding, reading and answering dialogs and message boxes of another
// process: used by the simulator for the boxes over its main window and by
// the test driver for the ones that have no such owner.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "hostsim/HostScenario.h"

namespace hostsim {

// Visible top-level "#32770" windows, in Z order.
std::vector<HWND> findDialogWindows();

// Reads title, controls, check boxes, message box text and icon, and the
// position relative to `reference` (screen coordinates when it is null).
// `owner` is how the owner is named in the record.
DialogRecord readDialog(HWND dialog, HWND reference, const std::string& owner);

// Applies an answer ("tick+ok", "cancel", "close", "leave", ...); returns
// false for an unknown step (the steps before it are applied).
bool answerDialog(HWND dialog, const std::string& answer);

}  // namespace hostsim
