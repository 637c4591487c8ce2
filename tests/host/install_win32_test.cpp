// The installation details on Win32: version strings read through the
// run-time loaded version.dll from real version resources, the executable
// behind a window, file probes and the settings path on a heap.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "host/Install_win32.h"
#include "hostsim/driver/hostdriver_win32.h"

namespace {

using hostdriver::VersionFile;

// Each test takes something real, such as a file, a window of this process or a temporary folder,
// and compares the helper's answer with what Windows reports or what the test has just created.
// The version reader holds a heap, a path and loaded data, and loads when a string is asked for,
// not when the path is set. The settings-path test builds its folder tree in steps, asks again
// between them and takes the tree down at the end.
TEST(FileVersionReader, FileVersionOfEachFile)
{
    struct Row { VersionFile file; const char* expected; };
    const Row rows[] = {
        {VersionFile::V0_72_0_5, "0.72.0.5"},
        {VersionFile::V0_72_0_6, "0.72.0.6"},
        {VersionFile::V0_73_0_1, "0.73.0.1"},
        {VersionFile::V0_73_0_1_En, "0.73.0.1"},  // found under its own translation
        {VersionFile::None, nullptr},
    };
    for (const Row& row : rows) {
        const std::string path = hostdriver::versionFile(row.file);
        SCOPED_TRACE(path);
        FileVersionReader reader(path.c_str());
        ASSERT_NE(reader.heap, nullptr);
        const char* got = reader.getString(FileVersionReader::FileVersion);
        if (!row.expected) {
            EXPECT_EQ(got, nullptr);
            continue;
        }
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, row.expected);
        EXPECT_EQ(host::parseHostVersion(got), host::parseHostVersion(row.expected));
        // The data is loaded once and kept; every string lives on the heap.
        EXPECT_NE(reader.data, nullptr);
        const char* description = reader.getStringByName("FileDescription");
        ASSERT_NE(description, nullptr);
        // 0 is the position of the match, so the description must begin with these words.
        EXPECT_EQ(std::string(description).find("host simulator"), 0u);
        // HeapSize gives -1 when it fails, so another value shows that the string is a block of
        // the reader's heap.
        EXPECT_NE(HeapSize(reader.heap, 0, description), static_cast<SIZE_T>(-1));
        EXPECT_EQ(reader.getStringByName("NoSuchName"), nullptr);
    }
}

TEST(FileVersionReader, IndexesPathsAndRelease)
{
    FileVersionReader reader(hostdriver::versionFile(VersionFile::V0_73_0_1).c_str());
    EXPECT_EQ(reader.getString(-1), nullptr);
    EXPECT_EQ(reader.getString(12), nullptr);
    EXPECT_EQ(reader.getStringByName(nullptr), nullptr);
    ASSERT_STREQ(reader.getString(FileVersionReader::FileVersion), "0.73.0.1");
    // Another file drops what was loaded.
    reader.setFile(hostdriver::versionFile(VersionFile::V0_72_0_5).c_str());
    // setFile() drops the old data at once and loads nothing yet; the next getString() does that.
    EXPECT_EQ(reader.data, nullptr);
    EXPECT_STREQ(reader.getString(FileVersionReader::FileVersion), "0.72.0.5");
    reader.setFile("Z:\\no\\such\\file.exe");
    EXPECT_EQ(reader.getString(FileVersionReader::FileVersion), nullptr);
    // A null path is this program, which carries no version resource.
    reader.setFile(nullptr);
    char own[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, own, MAX_PATH);
    ASSERT_NE(reader.path, nullptr);
    EXPECT_STREQ(reader.path, own);
    EXPECT_EQ(reader.getString(FileVersionReader::FileVersion), nullptr);
    reader.release();
    // A released reader can still be called: setFile() and getString() have no effect on it, and a
    // second release() finds nothing left to free.
    EXPECT_EQ(reader.heap, nullptr);
    EXPECT_EQ(reader.path, nullptr);
    reader.setFile("x");  // no heap: nothing
    EXPECT_EQ(reader.path, nullptr);
    EXPECT_EQ(reader.getString(FileVersionReader::FileVersion), nullptr);
    reader.release();
}

TEST(WindowProcessPath, OwnWindowAndBadArguments)
{
    // STATIC is a predefined class and needs no registration; without WS_VISIBLE the window stays
    // hidden.
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    char own[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, own, MAX_PATH);
    char buffer[262];
    // Filled with a non-zero byte, so that a missing terminator would make the comparison below
    // fail.
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_TRUE(getWindowProcessPath(window, buffer, sizeof buffer));
    EXPECT_EQ(lstrcmpiA(buffer, own), 0) << buffer;
    // Twice: the lookup is cached.
    ASSERT_TRUE(getWindowProcessPath(window, buffer, sizeof buffer));
    EXPECT_EQ(lstrcmpiA(buffer, own), 0);
    EXPECT_FALSE(getWindowProcessPath(nullptr, buffer, sizeof buffer));
    EXPECT_FALSE(getWindowProcessPath(window, nullptr, sizeof buffer));
    EXPECT_FALSE(getWindowProcessPath(window, buffer, 0));
    // A buffer too small for the path gives no cut path.
    char small[6];
    EXPECT_FALSE(getWindowProcessPath(window, small, sizeof small));
    DestroyWindow(window);
    // The handle no longer names a window, so the call must fail although it succeeded twice for
    // the same value.
    EXPECT_FALSE(getWindowProcessPath(window, buffer, sizeof buffer));
}

TEST(IsExistingFile, FilesFoldersAndNothing)
{
    // None stands for a file without version data, which still exists as a file; the temporary
    // folder below exists too but does not count.
    EXPECT_TRUE(isExistingFile(hostdriver::versionFile(VersionFile::None).c_str()));
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    EXPECT_FALSE(isExistingFile(folder));
    EXPECT_FALSE(isExistingFile("Z:\\no\\such\\file.exe"));
    EXPECT_FALSE(isExistingFile(""));
}

TEST(ResolveHostIniPath, RealFilesOnTheLinkHeap)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    char dir[MAX_PATH];
    // The process id keeps the folders of test runs that overlap apart.
    wsprintfA(dir, "%squenwick-ini-%lu\\", temp, GetCurrentProcessId());
    CreateDirectoryA(dir, nullptr);
    const std::string exe = std::string(dir) + "TeraPad.exe";
    char user[257] = {};
    DWORD size = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &size));
    const std::string perUserDir = std::string(dir) + "usr\\" + user;
    const std::string perUser = perUserDir + "\\TeraPad.ini";
    HANDLE heap = HeapCreate(0, 0, 0);

    // No TeraPad.ini has been created either: the default is returned without having to exist.
    EXPECT_STREQ(resolveHostIniPath(heap, exe.c_str()), (std::string(dir) + "TeraPad.ini").c_str());
    // Outer folder first, since CreateDirectoryA makes one level at a time.
    CreateDirectoryA((std::string(dir) + "usr").c_str(), nullptr);
    CreateDirectoryA(perUserDir.c_str(), nullptr);
    // An empty file is enough, because its existence is what decides.
    HANDLE f = CreateFileA(perUser.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(f);
    const char* got = resolveHostIniPath(heap, exe.c_str());
    EXPECT_STREQ(got, perUser.c_str());
    EXPECT_EQ(HeapSize(heap, 0, got), perUser.size() + 5);
    // "UserIni" 0 in usr.ini turns the per-user file off.
    const std::string switchFile = std::string(dir) + "usr.ini";
    WritePrivateProfileStringA("INI", "UserIni", "0", switchFile.c_str());
    EXPECT_STREQ(resolveHostIniPath(heap, exe.c_str()), (std::string(dir) + "TeraPad.ini").c_str());
    // Without a heap there is nowhere to compose a path, so the constant comes back.
    EXPECT_STREQ(resolveHostIniPath(nullptr, exe.c_str()), "TeraPad.ini");

    // Files go before folders and inner folders before outer ones, because RemoveDirectoryA
    // removes empty folders only.
    DeleteFileA(switchFile.c_str());
    DeleteFileA(perUser.c_str());
    RemoveDirectoryA(perUserDir.c_str());
    RemoveDirectoryA((std::string(dir) + "usr").c_str());
    RemoveDirectoryA(dir);
    // Frees all the composed paths together, so got must not be used after this.
    HeapDestroy(heap);
}

}  // namespace
