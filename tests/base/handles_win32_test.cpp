// The handle owners of the house: each closes what it holds when its scope
// ends or it takes another, hands it over when asked, tells a failed open
// by its own call's failure value, and leaves the opening call's last error
// for the caller.
#include <gtest/gtest.h>
#include <windows.h>

#include <tlhelp32.h>

#include <string>

#include "base/Handles_win32.h"

namespace {

const char blockName[] = "QuenwickHandlesTestBlock";

// A name is free once the last handle to its mapping is closed.
bool nameFree()
{
    HANDLE h = OpenFileMappingA(FILE_MAP_READ, FALSE, blockName);
    if (h)
        CloseHandle(h);
    return h == nullptr;
}

HANDLE createBlock()
{
    return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, blockName);
}

TEST(MappingHandle, ClosedWhenItsScopeEnds)
{
    ASSERT_TRUE(nameFree());
    {
        const MappingHandle block(createBlock());
        ASSERT_TRUE(block.valid());
        EXPECT_FALSE(nameFree());
    }
    EXPECT_TRUE(nameFree());
}

TEST(MappingHandle, AlreadyExistsReachesTheCaller)
{
    const MappingHandle first(createBlock());
    ASSERT_TRUE(first.valid());
    {
        SetLastError(ERROR_SUCCESS);
        const MappingHandle second(createBlock());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        ASSERT_TRUE(second.valid());
    }
    // The second owner closed only its own handle.
    EXPECT_FALSE(nameFree());
}

TEST(MappingHandle, ResetReleaseAndClose)
{
    MappingHandle block(createBlock());
    ASSERT_TRUE(block.valid());
    // Taking another handle closes the one held.
    block.reset(OpenFileMappingA(FILE_MAP_READ, FALSE, "QuenwickHandlesTestNoSuchBlock"));
    EXPECT_FALSE(block.valid());
    EXPECT_TRUE(nameFree());
    // A released handle stays open for the caller.
    block.reset(createBlock());
    const HANDLE given = block.release();
    EXPECT_FALSE(block.valid());
    EXPECT_FALSE(nameFree());
    block.reset(given);
    // close() says how the close went, and false with nothing held.
    EXPECT_TRUE(block.close());
    EXPECT_TRUE(nameFree());
    EXPECT_FALSE(block.close());
}

TEST(HandleOwner, EachKindKnowsItsFailureValue)
{
    EXPECT_FALSE(MappingHandle(nullptr).valid());
    EXPECT_FALSE(ProcessHandle(nullptr).valid());
    EXPECT_FALSE(EventHandle(nullptr).valid());
    EXPECT_FALSE(ModuleHandle(nullptr).valid());
    EXPECT_FALSE(SnapshotHandle(INVALID_HANDLE_VALUE).valid());
    EXPECT_FALSE(FileHandle(INVALID_HANDLE_VALUE).valid());
    EXPECT_FALSE(FindHandle(INVALID_HANDLE_VALUE).valid());
    EXPECT_FALSE(FileHandle().valid());

    WIN32_FIND_DATAA found;
    char folder[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(sizeof folder, folder), 0u);
    const FindHandle nothing(FindFirstFileA((std::string(folder) + "QuenwickNoSuchFile*").c_str(), &found));
    EXPECT_FALSE(nothing.valid());
    const FindHandle search(FindFirstFileA((std::string(folder) + "*").c_str(), &found));
    EXPECT_TRUE(search.valid());

    const SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    ASSERT_TRUE(snapshot.valid());
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    EXPECT_TRUE(Process32First(snapshot.get(), &entry));

    const ProcessHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId()));
    ASSERT_TRUE(process.valid());
    EXPECT_EQ(GetProcessId(process.get()), GetCurrentProcessId());
}

TEST(MappedView, UnmappedWhenItsScopeEnds)
{
    const MappingHandle block(createBlock());
    ASSERT_TRUE(block.valid());
    char* bytes = nullptr;
    {
        const MappedView view(block, FILE_MAP_WRITE);
        bytes = view.bytes();
        ASSERT_NE(bytes, nullptr);
        bytes[0] = 'q';
        // A second view of the same block sees the write.
        const MappedView reader(block, FILE_MAP_READ);
        ASSERT_NE(reader.bytes(), nullptr);
        EXPECT_EQ(reader.bytes()[0], 'q');
    }
    MEMORY_BASIC_INFORMATION info = {};
    ASSERT_NE(VirtualQuery(bytes, &info, sizeof info), 0u);
    EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE));
}

TEST(MappedView, NoViewOfNoMapping)
{
    const MappingHandle none(nullptr);
    const MappedView view(none, FILE_MAP_READ);
    EXPECT_EQ(view.bytes(), nullptr);
}

}  // namespace
