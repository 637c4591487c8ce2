// The conversion of a text that lives in a Win32 heap block: the block is
// grown to the size the in-place conversion needs and converted there.
#pragma once

#include <windows.h>

// Converts the NUL-terminated text in its block on heap; the block may move,
// and text then points to its new place. When the block cannot be grown
// (the size overflows 32 bits or the heap refuses), shows the memory message
// in a box owned by owner, sets text to null and returns false; the old
// block is left on the heap as it was.
bool escapeTextOnHeap(HANDLE heap, HWND owner, bool everywhere, char*& text);
