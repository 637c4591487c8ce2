// quenwick-filter.exe on Windows only: binary standard streams, its own
// wildcard expansion, folders whose names hold a 0x5C trail byte (表 is
// 95 5C, ソース 83 5C 81 5B 83 58) in wildcards and walks, names outside code
// page 932, a diff of CR LF lines, read-only and hidden files, paths longer
// than MAX_PATH, devices, pipes that nobody reads, a file another program
// holds without sharing, and an image that needs no C runtime DLL beyond
// msvcrt.dll.
#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/filter/FilterExe_win32.h"
#include "tests/filter/FilterFixture.h"
#include "base/Handles_win32.h"
#include "tests/filter/FilterProcess_win32.h"
#include "tests/support/HexBytes.h"
#include "tests/support/ReferenceConversion.h"

namespace {

const std::string kHyo = "\x95\x5C";                    // 表
const std::string kSource = "\x83\x5C\x81\x5B\x83\x58";  // ソース

TEST_F(FilterTest, StandardStreamsAreBinary)
{
    // CR LF stays CR LF, a Ctrl-Z is one more byte, also at the very end.
    const std::string text = "a\r\n\x1A\"\x95\x5C\"\r\n\x1A\r\n\x1A";
    const std::string expected = "a\r\n\x1A\"\x95\x5C\x5C\"\r\n\x1A\r\n\x1A";
    ASSERT_EQ(reference::convert(text, false).text, expected);
    for (bool throughPipe : {false, true}) {
        SCOPED_TRACE(throughPipe ? "pipe" : "file");
        FilterRun run;
        run.input = text;
        run.inputThroughPipe = throughPipe;
        const Outcome out = runFilter(run);
        EXPECT_EQ(out.exitCode, 0) << out.err;
        EXPECT_EQ(showHex(out.out), showHex(expected));
    }
    const Outcome named = filter({file("crlf.txt", text)});
    EXPECT_EQ(showHex(named.out), showHex(expected));
    // The report lines end in LF alone, as in the POSIX build.
    const Outcome check = filter({"--check", "-"}, text);
    EXPECT_EQ(check.out, "-:2:3\n");
}

class FilterWildcards : public FilterTest {
protected:
    FilterWildcards()
    {
        file("b2.c", "'\x83\x5C'");
        file("a1.c", "'\x95\x5C'");
        file("B1.c", "\"\x94\x5C\"");
        file("a1.cpp", "x");
        file(kHyo + ".c", "1");
        file(kHyo + "\x8E\xA6.c", "2");  // 表示.c
        file(kHyo + "x.txt", "3");
        file("notes.txt", "y");
        makeFolder(path("folder.c"));
    }
};

TEST_F(FilterWildcards, ExpandInNameOrder)
{
    struct Row {
        std::vector<std::string> args;
        std::string out;
    };
    const Row rows[] = {
        // a1 B1 b2 表 表示; no folder, no .cpp
        {{"*.c"}, "'\x95\x5C\x5C'\"\x94\x5C\x5C\"'\x83\x5C\x5C'12"},
        {{kHyo + "*.c"}, "12"},  // a byte-wise split takes 表's trail for the separator
        {{kHyo + "?.c"}, "2"},
        {{"?1.c"}, "'\x95\x5C\x5C'\"\x94\x5C\x5C\""},
        {{"b*"}, "\"\x94\x5C\x5C\"'\x83\x5C\x5C'"},
        {{"a1.c", "notes.*"}, "'\x95\x5C\x5C'y"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0]);
        std::vector<std::string> args;
        for (const std::string& arg : row.args)
            args.push_back(path(arg));
        const Outcome out = filter(args);
        EXPECT_EQ(out.exitCode, 0) << out.err;
        EXPECT_EQ(showHex(out.out), showHex(row.out));
    }
    // A pattern relative to the working folder expands without a folder part.
    FilterRun run;
    run.args = {"--check", "*1.c"};
    run.folder = dir;
    const Outcome out = runFilter(run);
    EXPECT_EQ(out.exitCode, 1) << out.err;
    EXPECT_EQ(out.out, "a1.c:1:2\nB1.c:1:2\n");
}

TEST_F(FilterWildcards, PatternWithoutMatchIsAnErrorForItAlone)
{
    const std::string none = path("none*.c");
    const Outcome out = filter({none, path("a1.c")});
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.err.find(none), std::string::npos) << out.err;
    EXPECT_EQ(showHex(out.out), showHex("'\x95\x5C\x5C'"));  // the other file still converts

    const Outcome inPlace = filter({"-i", path("*.none"), path("b2.c")});
    EXPECT_EQ(inPlace.exitCode, 2);
    EXPECT_EQ(showHex(readBytes(path("b2.c"))), showHex("'\x83\x5C\x5C'"));
}

// A folder whose name ends in a 0x5C trail byte: a byte-wise split takes
// that byte for the separator and looks for the wrong folder.
TEST_F(FilterTest, FoldersWithTrail5CInTheirNames)
{
    for (const std::string& folderName : {kHyo, kSource, "x" + kHyo + kSource}) {
        SCOPED_TRACE(showHex(folderName));
        const std::string folder = path(folderName);
        makeFolder(folder);
        const std::string code = joinPath(folder, kHyo + ".c");
        writeBytes(code, "s = \"\x95\x5C\";\n");

        Outcome out = filter({code});
        EXPECT_EQ(out.exitCode, 0) << out.err;
        EXPECT_EQ(showHex(out.out), showHex("s = \"\x95\x5C\x5C\";\n"));
        out = filter({"--check", joinPath(folder, "*.c")});
        EXPECT_EQ(out.exitCode, 1) << out.err;
        EXPECT_EQ(out.out, code + ":1:6\n");

        out = filter({"-i", joinPath(folder, "*")});
        EXPECT_EQ(out.exitCode, 0) << out.err;
        EXPECT_EQ(showHex(readBytes(code)), showHex("s = \"\x95\x5C\x5C\";\n"));
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{kHyo + ".c"});

        // A file that is missing is named as the user gave it.
        out = filter({joinPath(folder, "gone.c")});
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_NE(out.err.find(joinPath(folder, "gone.c")), std::string::npos) << out.err;
    }
}

TEST_F(FilterTest, HiddenFileKeepsItsAttribute)
{
    const std::string hidden = file("hidden.c", "'\x95\x5C'");
    SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    const Outcome out = filter({"-i", hidden});
    EXPECT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(showHex(readBytes(hidden)), showHex("'\x95\x5C\x5C'"));
    EXPECT_EQ(GetFileAttributesA(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(strays({"hidden.c"}), std::vector<std::string>{});
}

// Paths longer than MAX_PATH, full, relative to the working folder and
// with the \\?\ prefix: read, reported and rewritten in place.
TEST_F(FilterTest, PathsLongerThanMaxPath)
{
    std::string relative;
    for (char c : {'a', 'b', 'c'}) {
        relative += std::string(relative.empty() ? "" : "\\") + std::string(90, c);
        makeFolder(path(relative));
    }
    const std::string folder = path(relative);
    const std::string code = joinPath(folder, kHyo + ".c");
    ASSERT_GT(code.size(), size_t(MAX_PATH));
    struct Row {
        const char* what;
        std::string name;
    };
    const Row rows[] = {
        {"full", code},
        {"prefixed", "\\\\?\\" + code},
        {"relative", relative + "\\" + kHyo + ".c"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        writeBytes(code, kConvertible);
        FilterRun run;
        run.folder = dir;
        run.args = {row.name};
        Outcome out = runFilter(run);
        EXPECT_EQ(out.exitCode, 0) << out.err;
        EXPECT_EQ(showHex(out.out), showHex(kConverted));
        run.args = {"--check", row.name};
        out = runFilter(run);
        EXPECT_EQ(out.exitCode, 1) << out.err;
        EXPECT_EQ(out.out, row.name + ":1:6\n");
        run.args = {"-i", row.name};
        out = runFilter(run);
        EXPECT_EQ(out.exitCode, 0) << out.err;
        EXPECT_EQ(showHex(readBytes(code)), showHex(kConverted));
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{kHyo + ".c"});
    }
}

// A device is no file to rewrite: -i says so before it opens one, as it
// does for a folder.
TEST_F(FilterTest, InPlaceRefusesDevices)
{
    for (const char* device : {"CON", "NUL", "COM1", "\\\\.\\NUL", "con"}) {
        SCOPED_TRACE(device);
        const Outcome out = filter({"-i", device});
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_EQ(out.err, std::string("quenwick-filter: ") + device +
                               ": not a regular file; only regular files can be rewritten in place\n");
    }
}

// Standard output that nobody reads any more, as when it goes through
// head: whichever error the pipe gives, the filter says what the POSIX
// build says where SIGPIPE is ignored, with the same exit status.
TEST_F(FilterTest, StandardOutputThatNobodyReads)
{
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    struct Row {
        const char* what;
        std::function<HANDLE()> writeEnd;
    };
    const Row rows[] = {
        {"a pipe whose reader has closed it",
         [&] {
             HANDLE reader = nullptr, writer = nullptr;
             CreatePipe(&reader, &writer, &inherited, 4096);
             CloseHandle(reader);
             return writer;
         }},
        {"a named pipe that its server has disconnected",
         [&] {
             const std::string name = "\\\\.\\pipe\\quenwick-test-" + std::to_string(GetCurrentProcessId());
             const HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                                    1, 4096, 4096, 0, &inherited);
             const FileHandle client(CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
             ConnectNamedPipe(server, nullptr);
             DisconnectNamedPipe(server);
             return server;
         }},
    };
    const std::string text = file("text.c", kConvertible);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const FileHandle writeEnd(row.writeEnd());
        ASSERT_TRUE(writeEnd.valid());
        FilterRun run;
        run.args = {text};
        const Outcome out = runFilterInto(run, writeEnd.get());
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_EQ(out.err, "quenwick-filter: " + text + ": cannot write standard output: Broken pipe\n");
    }
}

TEST_F(FilterTest, FileHeldWithoutSharing)
{
    const std::string text = "'\x95\x5C'";
    const std::string held = file("held.c", text);
    FileHandle holder(CreateFileA(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder.valid());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{held}, {"-i", held}, {"--check", held}}) {
        SCOPED_TRACE(args[0]);
        const Outcome out = filter(args);
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_NE(out.err.find(held), std::string::npos) << out.err;
        EXPECT_NE(out.err.find("in use by another program"), std::string::npos) << out.err;
        EXPECT_EQ(out.out, "");
    }
    holder.reset();
    EXPECT_EQ(readBytes(held), text);
    EXPECT_EQ(strays({"held.c"}), std::vector<std::string>{});
}

std::wstring wide(const std::string& ansi)
{
    std::wstring w(ansi.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &w[0], int(w.size()));
    w.resize(n > 0 ? size_t(n - 1) : 0);
    return w;
}

// An argument typed with a character that code page 932 lacks: converted
// to the code page it would become '?', a wildcard that matches other files.
TEST_F(FilterTest, ArgumentOutsideTheCodePageIsRefused)
{
    file("cafe1.txt", "'\x95\x5C'");
    file("cafe2.txt", "'\x95\x5C'");
    const std::string err = path("err.txt");
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    FileHandle errors(CreateFileW(wide(err).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                              CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(errors.valid());
    std::wstring line = L"\"" + wide(filterExePath()) + L"\" \"" + wide(dir) + L"\\caf\u00e9?.txt\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = errors.get();
    si.hStdError = errors.get();
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    const ProcessHandle process(pi.hProcess);
    const ThreadHandle thread(pi.hThread);
    errors.reset();
    WaitForSingleObject(process.get(), 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    EXPECT_EQ(code, 2u);
    const std::string said = readBytes(err);
    EXPECT_NE(said.find("outside code page 932"), std::string::npos) << said;
    EXPECT_EQ(said.find("\x95\x5C"), std::string::npos) << said;  // no file was converted
}

// A walk into folders whose names end in a 0x5C trail byte, which a
// byte-wise join or split would take for a separator; the names of Windows
// match whatever the case of their letters.
TEST_F(FilterTest, WalkIntoFoldersWithTrail5CInTheirNames)
{
    const std::string top = path(kHyo);
    const std::string inner = joinPath(top, kSource);
    makeFolder(top);
    makeFolder(inner);
    const std::string first = joinPath(top, kHyo + ".c");
    const std::string second = joinPath(inner, "x" + kHyo + ".PL");
    writeBytes(first, "s = \"" + kHyo + "\";\n");
    writeBytes(second, "print '" + kSource + "';\n");
    writeBytes(joinPath(inner, "notes.md"), "'" + kHyo + "'");
    Outcome out = filter({"--check", "-r", top});
    EXPECT_EQ(out.exitCode, 1) << out.err;
    EXPECT_EQ(out.out, second + ":1:8\n" + first + ":1:6\n");  // ソ (83 5C) before 表 (95 5C)
    out = filter({"-l", "-r", "--include", "*.MD", top + "\\"});
    EXPECT_EQ(out.out, top + "\\" + kSource + "\\notes.md\n");
    out = filter({"-l", "-r", "--exclude", kSource, top});
    EXPECT_EQ(out.out, first + "\n");
    out = filter({"-i", "-r", top});
    EXPECT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(showHex(readBytes(first)), showHex("s = \"" + kHyo + "\\\";\n"));
    EXPECT_EQ(showHex(readBytes(second)), showHex("print '\x83\x5C\x5C\x81\x5B\x83\x58';\n"));
    EXPECT_EQ(namesIn(inner).size(), 2u);  // no temporary file left
}

TEST_F(FilterTest, DiffOfACrLfFile)
{
    file("crlf.c", "int a;\r\nchar* s = \"" + kHyo + "\";\r\nint b;\r\n");
    FilterRun run;
    run.args = {"--diff", "crlf.c"};
    run.folder = dir;
    const Outcome out = runFilter(run);
    EXPECT_EQ(out.exitCode, 1) << out.err;
    EXPECT_EQ(showHex(out.out), showHex("--- a/crlf.c\n+++ b/crlf.c\n@@ -1,3 +1,3 @@\n int a;\r\n-char* s = \"" + kHyo +
                                        "\";\r\n+char* s = \"" + kHyo + "\\\";\r\n int b;\r\n"));
}

// Files made and read by their UTF-16 names.
void writeWide(const std::wstring& name, const std::string& bytes)
{
    const FileHandle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD put = 0;
    WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &put, nullptr);
}

std::string readWide(const std::wstring& name)
{
    const FileHandle file(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    char buffer[256];
    DWORD got = 0;
    if (!file.valid() || !ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
        return std::string();
    return std::string(buffer, got);
}

// Names that code page 932 lacks characters for are listed through the
// wide calls and refused as an argument with such characters is: a best-fit
// name (cafe for café) would convert another file, twice here, and a '?'
// for 한 would be a wildcard.
TEST_F(FilterTest, ListedNamesOutsideTheCodePageAreRefused)
{
    const std::string text = "'" + kHyo + "'";
    const std::wstring folder = wide(dir) + L"\\";
    writeWide(folder + L"cafe.txt", text);
    writeWide(folder + L"caf\u00e9.txt", text);
    writeWide(folder + L"\ud55c.txt", text);
    FilterRun run;
    run.args = {"--unconverted", "-i", "*.txt"};
    run.folder = dir;
    Outcome out = runFilter(run);
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_EQ(showHex(readWide(folder + L"cafe.txt")), showHex("'" + kHyo + "\\'"));
    EXPECT_EQ(readWide(folder + L"caf\u00e9.txt"), text);
    EXPECT_EQ(readWide(folder + L"\ud55c.txt"), text);
    // In name order: '?' comes before the letters.
    EXPECT_EQ(out.err, "quenwick-filter: ?.txt: the name has characters outside code page 932\n"
                       "quenwick-filter: caf?.txt: the name has characters outside code page 932\n");

    // A walk says the same of the files it would take.
    makeFolder(path("tree"));
    writeWide(wide(path("tree")) + L"\\caf\u00e9.c", text);
    writeBytes(joinPath(path("tree"), "plain.c"), text);
    writeWide(wide(path("tree")) + L"\\caf\u00e9.md", text);
    out = filter({"--check", "-r", path("tree")});
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_EQ(out.out, joinPath(path("tree"), "plain.c") + ":1:2\n");
    EXPECT_EQ(out.err, "quenwick-filter: " + joinPath(path("tree"), "caf?.c") +
                           ": the name has characters outside code page 932\n");
}

// The libraries the exe imports, read from its image mapped without running it.
TEST(FilterImage, ConsoleProgramWithoutCRuntimeDll)
{
    const ModuleHandle image(LoadLibraryExA(filterExePath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
    ASSERT_NE(image.get(), nullptr) << filterExePath();
    const auto base = reinterpret_cast<const unsigned char*>(image.get());
    const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_CUI);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::set<std::string> dlls;
    for (auto d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         d->Name; ++d) {
        std::string dll = reinterpret_cast<const char*>(base + d->Name);
        for (char& c : dll)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        dlls.insert(dll);
    }
    // Parts of every NT system; no libstdc++, libgcc, winpthread, msvcr*.dll or ucrt.
    const std::set<std::string> allowed = {"kernel32.dll", "msvcrt.dll", "shell32.dll"};
    for (const std::string& dll : dlls)
        EXPECT_TRUE(allowed.count(dll)) << "imports " << dll;
    EXPECT_TRUE(dlls.count("kernel32.dll"));
}

}  // namespace
