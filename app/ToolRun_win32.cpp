// One run of the tool: capture, switches, dialog, fetch, conversion, write
// back and release, in that fixed order.
#include "app/ToolRun_win32.h"

#include "app/MessageReserve_win32.h"
#include "cmdline/switches_win32.h"
#include "convert/escape_win32.h"
#include "res/Caption.h"

namespace {

void showError(HWND owner, const char* text)
{
    MessageBoxA(owner, text, toolCaption, MB_OK | MB_ICONERROR);
}

// What the user is told when a write back did not end with the whole text
// written; nothing for a write that did.
const struct {
    host::WriteResult result;
    const char* text;
} writeMessages[] = {
    {host::WriteResult::restored, "テキストの書き戻しに失敗しました。元のテキストに戻しました。"},
    {host::WriteResult::cut, "テキストの書き戻しに失敗しました。元に戻すこともできず、テキストが途中で切れています。"},
    {host::WriteResult::tooLong, "変換後のテキストが TeraPad の上限を超えるため、書き戻しませんでした。"},
};

// Every failure returns -1 from here, after its one message; the ToolRun is
// released by the caller on every way out. The reserve is given up before
// each message, so that a full address space leaves room for the box.
int runSteps(ToolRun& run, MessageReserve& reserve, HINSTANCE instance)
{
    if (run.link.captureFailed()) {
        reserve.release();
        // mainWindow is null after a failed capture, so the box has no owner.
        showError(run.link.mainWindow, "TeraPad の捕捉に失敗しました。");
        return -1;
    }
    if (!run.parseSwitches())
        return -1;
    if (run.showDialog && run.runSettingsDialog(instance) == 2)
        return -1;
    if (!run.fetchText()) {
        reserve.release();
        showError(run.link.mainWindow, "テキストの取得に失敗しました。");
        return -1;
    }
    const host::WriteResult result = run.writeBack(run.escapeTrailBackslashes());
    if (result == host::WriteResult::written)
        return 0;
    reserve.release();
    if (result == host::WriteResult::noMemory)
        showMemoryMessage(run.link.mainWindow);
    for (const auto& message : writeMessages)
        if (message.result == result)
            showError(run.link.mainWindow, message.text);
    return -1;
}

// The conversion as the write back makes it: from the fetched text straight
// into the block it writes from.
std::uint32_t makeConverted(void* context, char* into)
{
    const ToolRun& run = *static_cast<const ToolRun*>(context);
    return convertText(run.fetched, run.fetchedLength, run.processOutOfQuote != 0, into);
}

} // namespace

host::WriteText ToolRun::escapeTrailBackslashes()
{
    return {nullptr, convertedBound(fetchedLength), this, makeConverted};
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
    char* text = selectionMode ? link.readSelection(&fetchedLength) : link.readWholeText(&fetchedLength);
    fetched = text;
    return text;
}

host::WriteResult ToolRun::writeBack(const host::WriteText& converted)
{
    const host::WriteText before = host::readyText(fetched, fetchedLength);
    // What the pane holds of the text written is left selected.
    if (selectionMode)
        return link.replaceSelection(converted, before);
    const host::WriteResult result = link.replaceWholeText(converted, before);
    // Nothing to move when nothing was written.
    if (result != host::WriteResult::tooLong && result != host::WriteResult::noMemory)
        link.setCaret(0, host::PaneRole::active);
    return result;
}

int WINAPI runTool(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)previous;
    (void)commandLine;
    (void)show;
    // Had before anything else of the run takes address space.
    MessageReserve reserve;
    // Constructing the run captures the host and then splits the command
    // line; leaving this scope releases the arguments and then the link.
    ToolRun run;
    return runSteps(run, reserve, instance);
}
