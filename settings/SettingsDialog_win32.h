// The settings dialog's procedure and its two window helpers. The dialog
// itself is run by ToolRun::runSettingsDialog.
#pragma once

#include <windows.h>

class ToolRun;

// The run that the open dialog serves, from its WM_INITDIALOG on.
extern ToolRun* dialogRun;
// The settings file beside the tool; empty when the tool has no usable path.
extern char settingsFilePath[MAX_PATH];

INT_PTR CALLBACK settingsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Centres the window horizontally over the reference window (the work area
// when it is null) and puts it one half, or one third, of the free height
// down. Not kept on the screen.
void centerOverWindow(HWND window, HWND reference, BOOL oneThird);

// Runs AnimateWindow when this user32 has it; one animation at a time.
void animateIfAvailable(HWND window, DWORD milliseconds, DWORD flags);
