// The argument list of the running process: the splitter fed with the
// process command line and the process heap. The tool has one thread, so the
// heap is used without its lock.
#include "cmdline/ArgList_win32.h"

#include "cmdline/split.h"

namespace {

void* allocateBlock(void* context, size_t size)
{
    return HeapAlloc(static_cast<HANDLE>(context), HEAP_NO_SERIALIZE, size);
}

void* reallocateBlock(void* context, void* block, size_t size)
{
    return HeapReAlloc(static_cast<HANDLE>(context), HEAP_NO_SERIALIZE, block, size);
}

} // namespace

ArgList::ArgList() : count(0), items(nullptr), chars(nullptr), heap(GetProcessHeap())
{
    const char* line = GetCommandLineA();
    const int length = lstrlenA(line);
    const ArgHeap seam = {heap, allocateBlock, reallocateBlock};
    const SplitOutput out = splitArguments(line, static_cast<size_t>(length), seam);
    count = out.count;
    items = out.items;
    chars = out.chars;
}

ArgList::~ArgList()
{
    if (items) {
        HeapFree(heap, HEAP_NO_SERIALIZE, items);
        items = nullptr;
    }
    if (chars) {
        HeapFree(heap, HEAP_NO_SERIALIZE, chars);
        chars = nullptr;
    }
}
