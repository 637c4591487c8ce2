// Address space kept free for the box that tells a failure. A run that
// fails because the address space is full would have no room left for the
// box either: the first message box of a process loads libraries and fonts,
// about 18 MB of address space under Wine. The reserve costs addresses
// only, no memory, and is given up just before a failure is shown.
#pragma once

#include <windows.h>

class MessageReserve {
public:
    // Twice what the first box was measured to take, as one region, so
    // that each library and font file it maps finds room in it.
    static constexpr SIZE_T size = SIZE_T(36) << 20;

    MessageReserve() : base_(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) {}
    ~MessageReserve() { release(); }
    MessageReserve(const MessageReserve&) = delete;
    MessageReserve& operator=(const MessageReserve&) = delete;

    void release()
    {
        if (base_)
            VirtualFree(base_, 0, MEM_RELEASE);
        base_ = nullptr;
    }

private:
    void* base_;
};
