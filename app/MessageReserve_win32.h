// What the box that tells a failure needs, had while memory is plentiful.
// A run that fails because its address space is full would have no room
// left for the box either: the first box of a process loads the display
// side of user32 and, for itself, libraries and fonts. Under Wine neither
// an early reserve nor the display side alone lets the box appear once the
// address space is full; the two together do. The reserve costs addresses
// only, no memory, and is given up just before a failure is shown.
#pragma once

#include <windows.h>

class MessageReserve {
public:
    // Twice the least that let the box appear over a full address space
    // under Wine once the display side was loaded, as one region, so that
    // each library the box maps finds room in it.
    static constexpr SIZE_T size = SIZE_T(32) << 20;

    MessageReserve() : base_(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS))
    {
        // The first call that needs the display loads its driver.
        GetDesktopWindow();
    }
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
