// The built exe as a file: a GUI program whose import table names only
// kernel32, user32 and advapi32. The optional system DLLs are looked up at
// run time and must never appear here, or the tool would not start where
// they are missing.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/app/ToolExe_win32.h"

namespace {

class ToolImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream in(toolExePath(), std::ios::binary);
        ASSERT_TRUE(in) << toolExePath();
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), sizeof(IMAGE_DOS_HEADER));
        auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
        ASSERT_EQ(dos->e_magic, IMAGE_DOS_SIGNATURE);
        ASSERT_LT(size_t(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32), bytes.size());
        nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(bytes.data() + dos->e_lfanew);
        ASSERT_EQ(nt->Signature, IMAGE_NT_SIGNATURE);
        ASSERT_EQ(nt->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    }

    // The file offset of a relative virtual address, through the section table.
    size_t offsetOf(DWORD rva) const
    {
        auto section = IMAGE_FIRST_SECTION(nt);
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
            DWORD size = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
            if (rva >= section->VirtualAddress && rva < section->VirtualAddress + size)
                return rva - section->VirtualAddress + section->PointerToRawData;
        }
        ADD_FAILURE() << "address " << rva << " outside every section";
        return 0;
    }

    std::string stringAt(DWORD rva) const
    {
        size_t at = offsetOf(rva);
        std::string s;
        while (at < bytes.size() && bytes[at])
            s += bytes[at++];
        return s;
    }

    static std::string lower(std::string s)
    {
        for (char& c : s)
            c = char(tolower(static_cast<unsigned char>(c)));
        return s;
    }

    std::vector<char> bytes;
    const IMAGE_NT_HEADERS32* nt = nullptr;
};

TEST_F(ToolImage, ImportsOnlyTheThreeSystemLibraries)
{
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    std::set<std::string> dlls;
    std::set<std::string> functions;
    auto desc = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(bytes.data() + offsetOf(dir.VirtualAddress));
    for (; desc->Name; ++desc) {
        std::string dll = lower(stringAt(desc->Name));
        dlls.insert(dll);
        DWORD thunks = desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk;
        auto thunk = reinterpret_cast<const IMAGE_THUNK_DATA32*>(bytes.data() + offsetOf(thunks));
        for (; thunk->u1.AddressOfData; ++thunk) {
            if (!(thunk->u1.Ordinal & IMAGE_ORDINAL_FLAG32))
                functions.insert(stringAt(thunk->u1.AddressOfData + 2));
        }
    }
    const std::set<std::string> allowed = {"kernel32.dll", "user32.dll", "advapi32.dll"};
    for (const std::string& dll : dlls)
        EXPECT_TRUE(allowed.count(dll)) << "imports " << dll;
    EXPECT_TRUE(dlls.count("kernel32.dll"));
    EXPECT_TRUE(dlls.count("user32.dll"));
    // The functions the tool may only look up by name.
    for (const char* late : {"AnimateWindow", "GetFileVersionInfoA", "GetFileVersionInfoSizeA",
                             "VerQueryValueA", "GetModuleFileNameExA", "CreateToolhelp32Snapshot",
                             "Process32First", "Module32First"})
        EXPECT_FALSE(functions.count(late)) << late << " is imported";
    EXPECT_TRUE(functions.count("ExitProcess"));
}

TEST_F(ToolImage, GuiProgramWithoutThreadLocalStorage)
{
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    // A C runtime start-up would bring TLS callbacks with it.
    EXPECT_EQ(nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS].VirtualAddress, 0u);
    EXPECT_NE(nt->OptionalHeader.AddressOfEntryPoint, 0u);
}

} // namespace
