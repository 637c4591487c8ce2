// Saving what the screen shows as a PNG file, from inside the Wine session:
// the screen (or one window's rectangle of it) is copied with GDI and
// written uncompressed-deflate PNG, so no image library is needed.
#pragma once

#include <windows.h>

#include <string>

namespace hostsim {

// Saves the window's screen rectangle (the whole screen for null) to `path`.
// Returns false when the capture or the file write fails.
bool saveScreenshot(const std::string& path, HWND window = nullptr);

}  // namespace hostsim
