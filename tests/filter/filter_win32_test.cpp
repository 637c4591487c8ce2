// quenwick-filter.exe on Windows only: binary standard streams, its own
// wildcard expansion, folders whose names hold a 0x5C trail byte (表 is
// 95 5C, ソース 83 5C 81 5B 83 58), read-only and hidden files, a file another
// program holds without sharing, and an image that needs no C runtime DLL
// beyond msvcrt.dll.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "tests/filter/FilterExe_win32.h"
#include "tests/filter/FilterFixture.h"
#include "tests/filter/Owned_win32.h"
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

TEST_F(FilterTest, ReadOnlyFileIsRefusedHiddenFileKeepsItsAttribute)
{
    const std::string text = "'\x95\x5C'";
    const std::string locked = file("locked.c", text);
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    Outcome out = filter({"-i", locked});
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.err.find(locked), std::string::npos) << out.err;
    EXPECT_NE(out.err.find("read-only"), std::string::npos) << out.err;
    EXPECT_EQ(readBytes(locked), text);
    EXPECT_EQ(GetFileAttributesA(locked.c_str()) & FILE_ATTRIBUTE_READONLY,
              DWORD(FILE_ATTRIBUTE_READONLY));

    const std::string hidden = file("hidden.c", text);
    SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    out = filter({"-i", hidden});
    EXPECT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(showHex(readBytes(hidden)), showHex("'\x95\x5C\x5C'"));
    EXPECT_EQ(GetFileAttributesA(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(strays({"locked.c", "hidden.c"}), std::vector<std::string>{});
}

TEST_F(FilterTest, FileHeldWithoutSharing)
{
    const std::string text = "'\x95\x5C'";
    const std::string held = file("held.c", text);
    Handle holder(CreateFileA(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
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
    Handle errors(CreateFileW(wide(err).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa,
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
    const Handle process(pi.hProcess), thread(pi.hThread);
    errors.reset();
    WaitForSingleObject(process.get(), 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    EXPECT_EQ(code, 2u);
    const std::string said = readBytes(err);
    EXPECT_NE(said.find("outside code page 932"), std::string::npos) << said;
    EXPECT_EQ(said.find("\x95\x5C"), std::string::npos) << said;  // no file was converted
}

// The libraries the exe imports, read from its image mapped without running it.
TEST(FilterImage, ConsoleProgramWithoutCRuntimeDll)
{
    const LoadedImage image(LoadLibraryExA(filterExePath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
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
