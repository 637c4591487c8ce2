// The handle owners of the link: each closes what it holds when its scope
// ends, tells a failed open by its own call's failure value, and leaves the
// opening call's last error for the caller.
#include <gtest/gtest.h>
#include <windows.h>

#include <tlhelp32.h>

#include "host/Handles_win32.h"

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
        ASSERT_TRUE(block.opened());
        EXPECT_FALSE(nameFree());
    }
    EXPECT_TRUE(nameFree());
}

TEST(MappingHandle, AlreadyExistsReachesTheCaller)
{
    const MappingHandle first(createBlock());
    ASSERT_TRUE(first.opened());
    {
        SetLastError(ERROR_SUCCESS);
        const MappingHandle second(createBlock());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        ASSERT_TRUE(second.opened());
    }
    // The second owner closed only its own handle.
    EXPECT_FALSE(nameFree());
}

TEST(KernelHandle, EachKindKnowsItsFailureValue)
{
    EXPECT_FALSE(MappingHandle(nullptr).opened());
    EXPECT_FALSE(ProcessHandle(nullptr).opened());
    EXPECT_FALSE(SnapshotHandle(INVALID_HANDLE_VALUE).opened());

    const SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    ASSERT_TRUE(snapshot.opened());
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    EXPECT_TRUE(Process32First(snapshot.get(), &entry));

    const ProcessHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId()));
    ASSERT_TRUE(process.opened());
    EXPECT_EQ(GetProcessId(process.get()), GetCurrentProcessId());
}

TEST(MappedView, UnmappedWhenItsScopeEnds)
{
    const MappingHandle block(createBlock());
    ASSERT_TRUE(block.opened());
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
