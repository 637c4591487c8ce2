// The tool's command line split into arguments, once per run. Both blocks
// live on the process heap and are freed by the destructor.
#pragma once

#include <windows.h>

class ArgList {
public:
    int count;
    char** items;
    char* chars;
    HANDLE heap;

    // Splits GetCommandLineA(); a failed allocation leaves count 0.
    ArgList();
    // Frees the item array, then the characters; count keeps its value.
    ~ArgList();
    ArgList(const ArgList&) = delete;
    ArgList& operator=(const ArgList&) = delete;
};
