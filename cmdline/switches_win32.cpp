// The switches of one run on Win32: the decision comes from the portable
// reader, and each unreadable argument is shown the moment it is found.
#include "cmdline/switches_win32.h"

#include "res/Caption.h"

namespace {

// Where the reports of one reading go.
struct ReportTarget {
    char* message;
    HWND owner;
    int count;
    const char* const* items;
};

void showReport(void* context, int k)
{
    const ReportTarget& target = *static_cast<const ReportTarget*>(context);
    showBadArgument(target.message, target.owner, target.count, target.items, k);
}

} // namespace

void showBadArgument(char* message, HWND owner, int count, const char* const* items, int k)
{
    if (k < 0 || k >= count)
        return;
    wsprintfA(message, "%d 番目の引数が認識できません： '%s'", k, items[k]);
    MessageBoxA(owner, message, toolCaption, MB_OK | MB_ICONERROR);
}

SwitchChoice readSwitchesShowingErrors(char* message, HWND owner, int count, const char* const* items)
{
    ReportTarget target = {message, owner, count, items};
    return readSwitches(count, items, showReport, &target);
}
