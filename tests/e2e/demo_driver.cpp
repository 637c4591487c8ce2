// The engine of `make demo`: inside the Wine session it opens a Shift-JIS
// sample in the host simulator, selects some lines, runs quenwick.exe on
// them in quote mode through its settings dialog, then once more with /O on
// the whole text, and prints the text before and after each run with the
// inserted backslashes marked. Screenshots of the dialog and of the host
// window before and after are saved as PNG files.
// Usage: quenwick_demo.exe SAMPLE [FIRST-LINE LAST-LINE]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/driver/hostdriver.h"

namespace {

std::string toUtf8(const std::string& bytes)
{
    if (bytes.empty())
        return bytes;
    int n = MultiByteToWideChar(932, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(932, 0, bytes.data(), int(bytes.size()), &wide[0], n);
    int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(m), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, &out[0], m, nullptr, nullptr);
    return out;
}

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

// The converted text as UTF-8, every backslash that the tool added (bytes
// the input lacks) marked. The conversion only inserts, so a walk that
// matches the two texts byte by byte finds the insertions.
std::string markInsertions(const std::string& before, const std::string& after, int* added)
{
    const bool colour = !std::getenv("NO_COLOR");
    const std::string open = colour ? "\x1b[1;7;33m" : "[", close = colour ? "\x1b[0m" : "]";
    std::string out, span;
    size_t i = 0;
    *added = 0;
    for (size_t j = 0; j < after.size(); ++j) {
        if (i < before.size() && before[i] == after[j]) {
            span += after[j];
            ++i;
            continue;
        }
        out += toUtf8(span);
        span.clear();
        out += open + std::string(1, after[j]) + close;
        ++*added;
    }
    return out + toUtf8(span);
}

// Line ends shown as plain newlines; the console adds its own CR.
void show(const char* heading, const std::string& given)
{
    std::string text;
    for (char c : given) {
        if (c != '\r')
            text += c;
    }
    std::printf("---- %s ----\n%s", heading, text.c_str());
    if (!text.empty() && text.back() != '\n')
        std::printf("\n");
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
    if (argc < 2)
        return fail("usage: quenwick_demo.exe SAMPLE [FIRST-LINE LAST-LINE]");
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
        return fail(std::string("cannot read ") + argv[1]);
    const std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int firstLine = argc > 3 ? std::atoi(argv[2]) : 2;
    const int lastLine = argc > 3 ? std::atoi(argv[3]) : 6;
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
    sc.height = 640;
    sc.exchange = hostdriver::Exchange::Honest;
    const int32_t selStart = int32_t(lineStart(sample, firstLine));
    const int32_t selEnd = int32_t(lineStart(sample, lastLine + 1));
    sc.pane[0] = {selStart, selEnd, 0};
    // The settings dialog: the box cleared and OK, so the first run converts
    // inside quotes only.
    sc.answers = {"untick+ok"};
    sc.answerDelayMs = 600;
    sc.shotPrefix = hostdriver::screenshotDir() + "\\demo-settings-dialog";

    hostdriver::Session host(sc);
    if (!host.ready())
        return fail("the host simulator did not start: " + host.error());
    Sleep(300);
    const std::string shotBefore = hostdriver::saveScreenshot("demo-host-before", host.mainWindow());

    int added = 0;
    show("sample as loaded (Shift-JIS shown as UTF-8)", toUtf8(sample));
    std::printf("\nselected: lines %d to %d (bytes %d to %d)\n\n", firstLine, lastLine, selStart, selEnd);

    // Run 1: no arguments, so the settings dialog opens; quote mode.
    hostdriver::ProgramResult first = host.run(tool, "quenwick.exe");
    hostdriver::HostState afterFirst = host.state();
    if (!first.started || !afterFirst.valid)
        return fail("the first run did not complete");
    const std::string firstText = afterFirst.text;
    const std::string marked1 = markInsertions(sample, firstText, &added);
    show("after `quenwick.exe` (dialog, OK; selection, inside quotes only)", marked1);
    std::printf("\nexit code %ld, %d backslash(es) inserted\n", long(first.exitCode), added);
    Sleep(300);
    const std::string shotMiddle = hostdriver::saveScreenshot("demo-host-after-quote-mode", host.mainWindow());

    // Run 2: /O on the whole text: nothing selected, no dialog.
    SendMessageA(host.pane(0), EM_SETSEL, 0, 0);
    bringToFront(host.mainWindow());
    hostdriver::ProgramResult second = host.run(tool, "quenwick.exe /O");
    hostdriver::HostState afterSecond = host.state();
    if (!second.started || !afterSecond.valid)
        return fail("the second run did not complete");
    Sleep(300);
    const std::string shotAfter = hostdriver::saveScreenshot("demo-host-after", host.mainWindow());
    const std::string marked2 = markInsertions(firstText, afterSecond.text, &added);
    std::printf("\n");
    show("after `quenwick.exe /O` (whole text, outside quotes too)", marked2);
    std::printf("\nexit code %ld, %d more backslash(es) inserted\n", long(second.exitCode), added);

    hostdriver::HostState last = host.finish();
    std::string dialogShot;
    for (const hostdriver::DialogRecord& d : last.dialogs.empty() ? afterSecond.dialogs : last.dialogs) {
        if (!d.shot.empty() && dialogShot.empty())
            dialogShot = d.shot;
    }
    std::printf("\nscreenshots:\n");
    std::printf("  settings dialog:       %s\n", unixPath(dialogShot).c_str());
    std::printf("  host before:           %s\n", unixPath(shotBefore).c_str());
    std::printf("  host after quote mode: %s\n", unixPath(shotMiddle).c_str());
    std::printf("  host after /O:         %s\n", unixPath(shotAfter).c_str());
    const bool ok = first.exitCode == 0 && second.exitCode == 0 && !dialogShot.empty();
    return ok ? 0 : 1;
}
