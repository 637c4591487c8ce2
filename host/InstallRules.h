// The pure rules behind the host's installation details: where a path's file
// name starts, how a "FileVersion" text packs into a HostVersion, and where
// the host keeps its settings file. No platform calls: the file probes, the
// profile read, the user name and the allocation come in through
// HostIniProbes, so the Win32 side and the tests supply their own.
#pragma once

#include "convert/ShiftJis.h"

namespace host {

// The buffers the settings-path rule composes in: 259 bytes and the NUL.
constexpr unsigned pathBufferSize = 260;
constexpr unsigned userNameSize = 257;

// The position just after the last backslash that is a character of its own
// (not the trail byte of a double-byte character), or path itself.
const char* findFileNamePart(const char* path);

// major<<24 | minor<<16 | build<<8 | revision from up to four dot-separated
// decimal fields; each field contributes its low 8 bits, a missing one 0.
unsigned parseHostVersion(const char* text);

// What the settings-path rule asks of its surroundings.
struct HostIniProbes {
    void* context;
    // An existing file that is not a directory.
    bool (*isExistingFile)(void* context, const char* path);
    // The integer of key in section of file, or fallback.
    int (*readProfileInt)(void* context, const char* section, const char* key,
                          int fallback, const char* file);
    // Fills name (size bytes, zero-filled by the caller); false on failure.
    bool (*readUserName)(void* context, char* name, unsigned size);
    // A zero-filled block, or null; blocks are released only on the paths
    // that drop them.
    char* (*allocate)(void* context, unsigned size);
    void (*release)(void* context, char* block);
};

// The host's settings file for the executable exePath, composed from what
// the probes report: the per-user file when the host is set up for one, else
// the executable's own name ending in "ini". The result is a block from probes.allocate, or the constant
// "TeraPad.ini" when no block can be had or the default path would not fit
// its buffer. A composed path that does not fit is never cut: the rule goes
// on as if that file were missing.
const char* composeHostIniPath(const HostIniProbes& probes, const char* exePath);

}  // namespace host
