// The switch messages on Win32: every unreadable argument is shown at once in
// an error box of its own, over the window the caller names.
#pragma once

#include <windows.h>

#include "cmdline/switches.h"

// Formats the message for item k of the count items into message and shows
// it in a box owned by owner. wsprintfA writes at most 1,024 bytes, so a
// buffer of that size holds every message; a long item is cut short in the
// box. An index outside 0 .. count - 1 shows nothing.
void showBadArgument(char* message, HWND owner, int count, const char* const* items, int k);

// The switches of the items, as readSwitches decides them; every report is
// shown by showBadArgument as soon as it is found.
SwitchChoice readSwitchesShowingErrors(char* message, HWND owner, int count, const char* const* items);
