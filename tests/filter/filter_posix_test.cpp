// quenwick-filter on POSIX systems only: what it keeps of a file it
// rewrites in place (permissions, symbolic links), and failures that need a
// process limit or a device to provoke.
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/convert/HexBytes.h"
#include "tests/filter/FilterFixture.h"
#include "tests/filter/FilterProcess_posix.h"

namespace fs = std::filesystem;

namespace {

// Runs the filter with a hook in the child before exec.
Outcome filterWith(const std::vector<std::string>& args, const std::function<void()>& inChild,
                   const char* stdoutPath = nullptr)
{
    std::vector<std::string> argv = args;
    argv.insert(argv.begin(), QUENWICK_FILTER);
    return runProgram(argv, FilterRun(), inChild, stdoutPath);
}

TEST_F(FilterTest, InPlaceKeepsPermissionsAndFollowsLinks)
{
    const std::string code = file("code.c", "s = \"\x95\x5C\";\n");
    chmod(code.c_str(), 0640);
    EXPECT_EQ(filter({"-i", code}).exitCode, 0);
    struct stat after;
    stat(code.c_str(), &after);
    EXPECT_EQ(after.st_mode & 07777, 0640u);

    // Through a symbolic link the file behind it is rewritten.
    const std::string target = file("target.c", "x = '\x83\x5C';");
    fs::create_symlink(target, path("link.c"));
    EXPECT_EQ(filter({"--in-place", "-O", path("link.c")}).exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(path("link.c")));
    EXPECT_EQ(showHex(readBytes(target)), showHex("x = '\x83\x5C\x5C';"));
}

// The converted copy cannot be written in full (a file size limit that also
// binds root): the original stays as it was and no temporary file is left.
TEST_F(FilterTest, InPlaceFailureLeavesTheOriginal)
{
    std::string text;
    while (text.size() < 3 * kBuffer)
        text += "\"\x95\x5C\" ";
    const std::string large = file("large.txt", text);
    const Outcome out = filterWith({"-i", large}, [] {
        const rlimit limit = {kBuffer, kBuffer};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.err.find(large), std::string::npos) << out.err;
    EXPECT_NE(out.err.find("unchanged"), std::string::npos) << out.err;
    EXPECT_TRUE(readBytes(large) == text);
    EXPECT_EQ(strays({"large.txt"}), std::vector<std::string>{});
}

TEST_F(FilterTest, StandardOutputThatCannotBeWritten)
{
    const std::string good = file("good", "'\x95\x5C'");
    const Outcome out = filterWith({good}, {}, "/dev/full");
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.err.find("standard output"), std::string::npos) << out.err;
}

}  // namespace
