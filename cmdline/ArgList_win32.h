// The tool's command line split into arguments, once per run. Both blocks
// live on the process heap and are freed by the destructor.
#pragma once

#include <windows.h>

#include <cstddef>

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

// The record as documented: four 32-bit fields in this order.
static_assert(offsetof(ArgList, count) == 0 && offsetof(ArgList, items) == 4 &&
                  offsetof(ArgList, chars) == 8 && offsetof(ArgList, heap) == 12 && sizeof(ArgList) == 16,
              "ArgList is count, items, chars, heap");
