// The pure rules of the settings dialog, kept free of <windows.h> so they are
// tested natively: where the settings file lives, and where the dialog stands.
#pragma once

// Turns the tool's own path, as the module-path query left it in a buffer
// of `capacity` bytes with `length` bytes written, into the settings-file
// path: the last three bytes become "ini". Returns false, and leaves an
// empty string, when there is no usable path: none at all, fewer than three
// bytes, or a path the query had to cut (length reaching the capacity).
bool settingsPathFromModulePath(char* path, unsigned long length, unsigned long capacity);

// The top-left corner that centres a w x h window horizontally over the
// reference rectangle and places it one half (or, with oneThird, one third)
// of the free height from its top. Signed division, cut toward zero; no
// clamping to any screen.
struct WindowOrigin {
    long x;
    long y;
};
WindowOrigin centeredOrigin(long refLeft, long refTop, long refRight, long refBottom,
                            long width, long height, bool oneThird);
