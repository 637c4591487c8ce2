// The command-line splitter without the platform: it turns one NUL-terminated
// byte string into an argument vector, taking its two blocks from whatever
// allocator the caller passes in.
#pragma once

#include <stddef.h>

// Where the splitter gets its memory. `allocate` returns an uninitialised
// block or null; `reallocate` returns the resized (possibly moved) block, or
// null and leaves the old block as it was. The caller frees both blocks.
struct ArgHeap {
    void* context;
    void* (*allocate)(void* context, size_t size);
    void* (*reallocate)(void* context, void* block, size_t size);
};

// The split line. `chars` holds every argument followed by its NUL;
// items[0..count) point into it and items[count] is null. A failed
// allocation leaves count 0 and the block that failed null.
struct SplitOutput {
    int count;
    char** items;
    char* chars;
};

// Entries the item array starts with and grows by.
constexpr int argItemStep = 32;

// Splits the first `length` bytes of `line` (stopping early at a NUL).
// `chars` is allocated once with 2 * length + 1 bytes, which is the most the
// split can write.
SplitOutput splitArguments(const char* line, size_t length, const ArgHeap& heap);
