// The filter run as a program, and the scratch files its tests need, on the
// system the tests run on: FilterProcess_posix.cpp runs the POSIX build,
// FilterProcess_win32.cpp runs quenwick-filter.exe under Wine. The tables
// that use only this run against both builds.
#pragma once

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

// A new empty folder of the test's own, and its removal with everything in it.
std::string makeScratchFolder();
void removeScratchFolder(const std::string& folder);

// The path of name inside folder, with the system's separator.
std::string joinPath(const std::string& folder, const std::string& name);

std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);
void makeFolder(const std::string& path);

// The names in a folder, in no particular order.
std::vector<std::string> namesIn(const std::string& folder);

// A file's modification time in whole seconds since 1970, and setting it.
long long modificationTime(const std::string& path);
void setModificationTime(const std::string& path, long long seconds);

// What tells one file from another (its inode, its file index): it stays
// the same while a file is only read, and changes when it is replaced.
std::string fileIdentity(const std::string& path);
