// The switches of one run: the decision comes from the portable reader, and
// every unreadable argument is shown at once in its own message box, owned by
// the host main window.
#include "app/ToolRun_win32.h"
#include "cmdline/switches.h"

namespace {

void showBadArgument(void* context, int k)
{
    static_cast<ToolRun*>(context)->reportBadArgument(k);
}

} // namespace

bool ToolRun::parseSwitches()
{
    const SwitchChoice choice = readSwitches(args.count, args.items, showBadArgument, this);
    showDialog = choice.showDialog;
    processOutOfQuote = choice.processOutOfQuote;
    return true;
}

// wsprintfA stops at 1,024 bytes, so even the longest command line fits the
// message buffer; a long argument is cut short in the box.
void ToolRun::reportBadArgument(int k)
{
    if (k < 0 || k >= args.count)
        return;
    wsprintfA(message, "%d 番目の引数が認識できません： '%s'", k, args.items[k]);
    MessageBoxA(link.mainWindow, message, "Quenwick", MB_OK | MB_ICONERROR);
}
