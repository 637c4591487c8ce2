// The settings dialog: its procedure, the answer to each of its messages, and
// the placement and animation it uses. The run opens it through
// ToolRun::runSettingsDialog.
#pragma once

#include <windows.h>

class ToolRun;

// The run that the open dialog serves, from its WM_INITDIALOG on.
extern ToolRun* dialogRun;
// The settings file beside the tool; empty when the tool has no usable path.
extern char settingsFilePath[MAX_PATH];

// Runs dialog 101 of instance, owned by owner, for run. 1 after OK, 2 after
// Cancel or closing; when the dialog cannot be created, shows that in a box
// owned by owner and returns 2. Any other result of the dialog is passed on.
INT_PTR showSettingsDialog(HINSTANCE instance, HWND owner, ToolRun* run);

INT_PTR CALLBACK settingsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What the dialog does with one message, for a run whose dialog is owned by
// owner and whose option is processOutOfQuote: 0 goes on, 1 ends the dialog
// with OK, 2 with Cancel. The option changes at WM_INITDIALOG (to the stored
// setting) and at OK (to the check box).
INT_PTR answerSettingsMessage(HWND window, UINT code, WPARAM wParam, HWND owner,
                              BYTE& processOutOfQuote);

// Centres the window horizontally over the reference window (the work area
// when it is null) and puts it one half, or one third, of the free height
// down. Not kept on the screen.
void centerOverWindow(HWND window, HWND reference, BOOL oneThird);

// Runs AnimateWindow when this user32 has it; one animation at a time.
void animateIfAvailable(HWND window, DWORD milliseconds, DWORD flags);
