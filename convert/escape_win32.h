// The tool's conversion of a fetched text on Win32: made straight into the
// block that its write back chooses (the shared-memory block of a put, or a
// block of the run's heap), and the memory message for when no block can
// be had.
#pragma once

#include <windows.h>

// The most bytes the conversion of an n-byte text writes before its NUL:
// every added backslash follows a two-byte character.
DWORD convertedBound(DWORD n);

// Converts the n bytes at text into `into`, which has room for
// convertedBound(n) + 1 bytes and does not overlap the text, ends the
// result with a NUL and gives its length. Every byte value is text here,
// NUL included: n alone says where the text ends.
DWORD convertText(const char* text, DWORD n, bool everywhere, char* into);

// The message of a run that got no memory for its text, in a box owned by
// owner.
void showMemoryMessage(HWND owner);
