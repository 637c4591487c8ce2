// The engine of `make demo`: inside the Wine session it opens a Shift-JIS
// sample in the host simulator, selects some lines, runs quenwick.exe on
// them in quote mode through its settings dialog, then once more with /O on
// the whole text. The host's text before and after each run goes to files
// for the demo script to show, and screenshots of the dialog and of the host
// window before and after are saved as PNG files.
// Usage: quenwick_demo.exe SAMPLE OUTDIR FIRST-LINE LAST-LINE
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "hostsim/driver/hostdriver_win32.h"

namespace {

// The Unix path behind a Wine Z: path, which is what the user can open.
std::string unixPath(std::string path)
{
    if (path.size() > 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':')
        path.erase(0, 2);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

bool writeText(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out);
}

// Offset of the start of line `line` (1-based), or the text's end.
size_t lineStart(const std::string& text, int line)
{
    size_t at = 0;
    for (int k = 1; k < line && at < text.size(); ++k) {
        size_t nl = text.find('\n', at);
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return at;
}

bool bringToFront(HWND window)
{
    for (int i = 0; i < 40; ++i) {
        SetForegroundWindow(window);
        if (GetForegroundWindow() == window)
            return true;
        Sleep(50);
    }
    return false;
}

int fail(const std::string& what)
{
    std::fprintf(stderr, "demo: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return fail("usage: quenwick_demo.exe SAMPLE OUTDIR FIRST-LINE LAST-LINE");
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
        return fail(std::string("cannot read ") + argv[1]);
    const std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string outDir = argv[2];
    const int firstLine = std::atoi(argv[3]);
    const int lastLine = std::atoi(argv[4]);
    const std::string tool = hostdriver::toolExe();
    if (tool.empty())
        return fail("this build has no quenwick.exe");

    hostdriver::Scenario sc;
    sc.text = sample;
    std::string name = argv[1];
    name = name.substr(name.find_last_of("\\/") + 1);
    sc.title = name + " - hostsim";
    sc.x = 40;
    sc.y = 30;
    sc.width = 900;
    sc.height = 560;
    sc.exchange = hostdriver::Exchange::Honest;
    const int32_t selStart = int32_t(lineStart(sample, firstLine));
    const int32_t selEnd = int32_t(lineStart(sample, lastLine + 1));
    sc.pane[0] = {selStart, selEnd, 0};
    // The settings dialog: the box cleared and OK, so the first run converts
    // inside quotes only. It stays a moment so that it can be seen.
    sc.answers = {"untick+ok"};
    sc.answerDelayMs = 700;
    sc.shotPrefix = hostdriver::screenshotDir() + "\\demo-settings-dialog";

    hostdriver::Session host(sc);
    if (!host.ready())
        return fail("the host simulator did not start: " + host.error());
    Sleep(300);
    const std::string shotBefore = hostdriver::saveScreenshot("demo-host-before", host.mainWindow());
    writeText(outDir + "\\before.txt", sample);

    // Run 1: no arguments, so the settings dialog opens; the selection, in
    // quote mode.
    hostdriver::ProgramResult first = host.run(tool, "quenwick.exe");
    hostdriver::HostState afterFirst = host.state();
    if (!first.started || !afterFirst.valid)
        return fail("the first run did not complete");
    writeText(outDir + "\\after-quote-mode.txt", afterFirst.text);
    std::string dialogShot;
    for (const hostdriver::DialogRecord& d : afterFirst.dialogs) {
        if (!d.shot.empty() && dialogShot.empty())
            dialogShot = d.shot;
    }
    Sleep(300);
    const std::string shotMiddle = hostdriver::saveScreenshot("demo-host-after-quote-mode", host.mainWindow());

    // Run 2: /O on the whole text: nothing selected, no dialog.
    SendMessageA(host.pane(0), EM_SETSEL, 0, 0);
    bringToFront(host.mainWindow());
    hostdriver::ProgramResult second = host.run(tool, "quenwick.exe /O");
    hostdriver::HostState afterSecond = host.state();
    if (!second.started || !afterSecond.valid)
        return fail("the second run did not complete");
    writeText(outDir + "\\after-everywhere.txt", afterSecond.text);
    Sleep(300);
    const std::string shotAfter = hostdriver::saveScreenshot("demo-host-after", host.mainWindow());
    host.finish();

    std::printf("run 1: quenwick.exe      selection lines %d-%d, dialog answered OK   exit code %ld\n",
                firstLine, lastLine, long(first.exitCode));
    std::printf("run 2: quenwick.exe /O   whole text, no dialog                    exit code %ld\n",
                long(second.exitCode));
    std::printf("screenshot.dialog=%s\n", unixPath(dialogShot).c_str());
    std::printf("screenshot.before=%s\n", unixPath(shotBefore).c_str());
    std::printf("screenshot.quote-mode=%s\n", unixPath(shotMiddle).c_str());
    std::printf("screenshot.after=%s\n", unixPath(shotAfter).c_str());
    const bool ok = first.exitCode == 0 && second.exitCode == 0 && !dialogShot.empty();
    return ok ? 0 : 1;
}
