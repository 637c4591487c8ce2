// The filter run as a program, and the scratch files its tests need, on the
// system the tests run on: FilterProcess_posix.cpp runs the POSIX build,
// FilterProcess_win32.cpp runs quenwick-filter.exe under Wine. The tables
// that use only this run against both builds.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

struct FilterRun {
    std::vector<std::string> args;
    std::string input;              // standard input
    bool inputThroughPipe = false;  // else from a file
    std::string folder;             // working folder; empty: the test's own
};

Outcome runFilter(const FilterRun& run);

struct HeldOutcome : Outcome {
    bool held = false;  // the run reached the point it was to be held at
};

// Runs the filter, which rewrites file in place, and holds it once the
// converted copy is complete and before it takes the file's place, at the
// last point where another program may still change the file (on Windows,
// where the filter denies others the right to write while it reads, once
// it has let go of the file). There whileHeld runs; then the filter goes on.
HeldOutcome runFilterHeld(const FilterRun& run, const std::string& file,
                          const std::function<void()>& whileHeld);

// A new empty folder of the test's own, and its removal with everything in it.
std::string makeScratchFolder();
void removeScratchFolder(const std::string& folder);

// The path of name inside folder, with the system's separator.
std::string joinPath(const std::string& folder, const std::string& name);

std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);
void makeFolder(const std::string& path);
void removeFile(const std::string& path);

// What other programs do to a file: add to its end; give it a modification
// time long past, so that any later write shows in it; put a new file in
// its place by a rename, as editors save.
void appendBytes(const std::string& path, const std::string& bytes);
void setOldModificationTime(const std::string& path);
void replaceFile(const std::string& path, const std::string& bytes);

// A second name for a file (a hard link), and a symbolic link to target, a
// path relative to the link's folder with / between its names. False where
// the system cannot make the link.
bool makeHardLink(const std::string& link, const std::string& target);
bool makeSymbolicLink(const std::string& link, const std::string& target);

// Marks a file read-only the way its owner would on the system: its
// owner's write permission taken away, or its read-only attribute set.
void markReadOnly(const std::string& path);

// The command the filter names for taking that mark away again.
extern const char kClearReadOnly[];

// The names in a folder, in no particular order.
std::vector<std::string> namesIn(const std::string& folder);

// A file's modification time in whole seconds since 1970, and setting it.
long long modificationTime(const std::string& path);
void setModificationTime(const std::string& path, long long seconds);

// What tells one file from another (its inode, its file index): it stays
// the same while a file is only read, and changes when it is replaced.
std::string fileIdentity(const std::string& path);
