// One run of the tool: capture, switches, dialog, fetch, conversion, write
// back and release, in that fixed order.
#include "app/ToolRun_win32.h"

#include "cmdline/switches_win32.h"
#include "convert/escape_win32.h"
#include "res/Caption.h"

namespace {

void showError(HWND owner, const char* text)
{
    MessageBoxA(owner, text, toolCaption, MB_OK | MB_ICONERROR);
}

// Every failure returns -1 from here; the ToolRun is released by the caller
// on every way out.
int runSteps(ToolRun& run, HINSTANCE instance)
{
    if (run.link.captureFailed()) {
        // mainWindow is null after a failed capture, so the box has no owner.
        showError(run.link.mainWindow, "TeraPad の捕捉に失敗しました。");
        return -1;
    }
    if (!run.parseSwitches())
        return -1;
    if (run.showDialog && run.runSettingsDialog(instance) == 2)
        return -1;
    char* text = run.fetchText();
    if (!text) {
        showError(run.link.mainWindow, "テキストの取得に失敗しました。");
        return -1;
    }
    // On failure the conversion has shown its own message.
    if (!run.escapeTrailBackslashes(text))
        return -1;
    if (!run.writeBack(text)) {
        showError(run.link.mainWindow, "テキストの書き戻しに失敗しました。");
        return -1;
    }
    return 0;
}

} // namespace

bool ToolRun::escapeTrailBackslashes(char*& text)
{
    return escapeTextOnHeap(link.heap, link.mainWindow, processOutOfQuote != 0, text);
}

bool ToolRun::parseSwitches()
{
    const SwitchChoice choice = readSwitchesShowingErrors(message, link.mainWindow, args.count, args.items);
    showDialog = choice.showDialog;
    processOutOfQuote = choice.processOutOfQuote;
    return true;
}

void ToolRun::reportBadArgument(int k)
{
    showBadArgument(message, link.mainWindow, args.count, args.items, k);
}

INT_PTR ToolRun::runSettingsDialog(HINSTANCE instance)
{
    return showSettingsDialog(instance, link.mainWindow, this);
}

char* ToolRun::fetchText()
{
    // Any answer but -1, even one outside the host's range, means the
    // selection.
    selectionMode = link.querySelectionMode() != -1 ? 1 : 0;
    return selectionMode ? link.readSelection() : link.readWholeText();
}

bool ToolRun::writeBack(char* text)
{
    // The host leaves the new text selected.
    if (selectionMode)
        return link.replaceSelection(text);
    const bool written = link.replaceWholeText(text);
    link.setCaret(0, host::PaneRole::active);
    return written;
}

int WINAPI runTool(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)previous;
    (void)commandLine;
    (void)show;
    // Constructing the run captures the host and then splits the command
    // line; leaving this scope releases the arguments and then the link.
    ToolRun run;
    return runSteps(run, instance);
}
