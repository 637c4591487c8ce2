// Switch groups are a slash followed by letters: an upper-case letter turns
// its option on, the lower-case one turns it off, and the last one wins.
#include "cmdline/switches.h"

SwitchChoice readSwitches(int count, const char* const* items, BadArgumentReport report, void* context)
{
    SwitchChoice choice = {0, 0};
    bool seenArgument = false;
    bool failed = false;
    for (int k = 1; k < count; ++k) {
        const char* item = items[k];
        if (item[0] == '\0')
            continue;
        seenArgument = true;
        if (item[0] != '/' || item[1] == '\0') {
            report(context, k);
            failed = true;
        }
        // The first byte is never a letter, even when it is not a slash.
        for (const char* p = item + 1; *p != '\0'; ++p) {
            switch (*p) {
            case 'D': choice.showDialog = 1; break;
            case 'd': choice.showDialog = 0; break;
            case 'O': choice.processOutOfQuote = 1; break;
            case 'o': choice.processOutOfQuote = 0; break;
            default:
                report(context, k);
                failed = true;
                break;
            }
        }
    }
    if (!seenArgument || failed)
        choice.showDialog = 1;
    return choice;
}
