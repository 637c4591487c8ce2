// The switch decisions without the platform: which option flags the
// arguments ask for, and which items are reported as unreadable.
#pragma once

// The two flags that the switches set.
struct SwitchChoice {
    unsigned char showDialog;
    unsigned char processOutOfQuote;
};

// Called once per unreadable argument or letter, in the order found, with
// the item index (1 is the first argument after the program path).
typedef void (*BadArgumentReport)(void* context, int k);

// Reads items 1 .. count - 1; item 0, the program path, is never read.
// The dialog is forced open when no argument was given or anything was
// reported.
SwitchChoice readSwitches(int count, const char* const* items, BadArgumentReport report, void* context);
