// quenwick-filter on POSIX systems only: what it keeps of a file it
// rewrites in place (owner, permissions with setuid and setgid, extended
// attributes, ACLs, file capabilities, holes, symbolic links), what it
// refuses (FIFOs, attributes it cannot keep, files whose owner may not
// write them), permissions changed while it runs, what a signal or a pipe
// that nobody reads does, and failures that need a process limit, a second
// user or a device to provoke.
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "tests/filter/FilterFixture.h"
#include "tests/filter/FilterProcess_posix.h"
#include "tests/support/HexBytes.h"
#include "tests/support/ReferenceConversion.h"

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

// Standard output that cannot be written: --help and --version fail too,
// and --check names standard output, not a file called "-".
TEST_F(FilterTest, StandardOutputThatCannotBeWritten)
{
    for (const char* option : {"--help", "--version", "-h"}) {
        const Outcome out = filterWith({option}, {}, "/dev/full");
        EXPECT_EQ(out.exitCode, 2) << option;
        EXPECT_NE(out.err.find("cannot write standard output"), std::string::npos) << out.err;
    }
    const std::string dirty = file("dirty", "'\x95\x5C'\n");
    Outcome out = filterWith({"--check", dirty}, {}, "/dev/full");
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_EQ(out.err.rfind("quenwick-filter: cannot write standard output: ", 0), 0u) << out.err;
    out = filterWith({dirty}, {}, "/dev/full");
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.err.find("standard output"), std::string::npos) << out.err;
}

// A name with a newline would split its report line: such names are quoted
// as GNU tools quote them for the shell; other names stay as they are.
TEST_F(FilterTest, ReportQuotesNamesWithControlBytes)
{
    struct Row {
        const char* name;
        const char* shown;
    };
    const Row rows[] = {
        {"two\nlines", "'two'$'\\n''lines'"},
        {"tab\there", "'tab'$'\\t''here'"},
        {"it's\x01", "'it'\\''s'$'\\001'''"},
        {"plain name", "plain name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        const std::string path = file(row.name, "'\x95\x5C'\n");
        FilterRun run;
        run.args = {"--check", row.name};
        run.folder = dir;
        const Outcome out = runFilter(run);
        EXPECT_EQ(out.exitCode, 1) << out.err;
        EXPECT_EQ(out.out, std::string(row.shown) + ":1:2\n");
        unlink(path.c_str());
    }
}

// Little-endian bytes of a 32-bit and a 16-bit value, for attribute blobs.
std::string le32(uint32_t v)
{
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string le16(uint16_t v)
{
    return {char(v), char(v >> 8)};
}

// A POSIX access ACL as the kernel stores it in system.posix_acl_access:
// version 2, then (tag, permissions, id) entries in tag order.
std::string accessAcl(uid_t extraUser)
{
    const uint32_t none = 0xFFFFFFFF;
    return le32(2) + le16(0x01) + le16(6) + le32(none)  // owner rw
           + le16(0x02) + le16(4) + le32(extraUser)     // one more user r
           + le16(0x04) + le16(4) + le32(none)          // group r
           + le16(0x10) + le16(4) + le32(none)          // mask r
           + le16(0x20) + le16(0) + le32(none);         // others nothing
}

// A version 2 file capability: CAP_NET_BIND_SERVICE (10) permitted.
std::string netBindCapability()
{
    return le32(0x02000000) + le32(1u << 10) + le32(0) + le32(0) + le32(0);
}

struct Kept {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    std::vector<std::pair<std::string, std::string>> attributes;
};

void give(const std::string& file, const Kept& kept)
{
    ASSERT_EQ(chown(file.c_str(), kept.uid, kept.gid), 0);
    ASSERT_EQ(chmod(file.c_str(), kept.mode), 0);
    for (const auto& a : kept.attributes)
        ASSERT_EQ(setxattr(file.c_str(), a.first.c_str(), a.second.data(), a.second.size(), 0), 0)
            << a.first << ": " << std::strerror(errno);
}

std::string attribute(const std::string& file, const std::string& name)
{
    char value[4096];
    const ssize_t n = getxattr(file.c_str(), name.c_str(), value, sizeof value);
    return n < 0 ? "(none)" : std::string(value, static_cast<size_t>(n));
}

// Owner, permissions and extended attributes come through a rewrite whole;
// the owner differs from the one running the filter, which is where a
// change of owner after the permissions clears setuid, setgid and the
// capabilities.
TEST_F(FilterTest, InPlaceKeepsOwnerPermissionsAndAttributes)
{
    const struct {
        const char* what;
        Kept kept;
    } rows[] = {
        {"setuid and setgid", {12345, 23456, 06755, {}}},
        {"setgid alone", {12345, 23456, 02750, {}}},
        {"user attributes", {0, 0, 0644, {{"user.origin", std::string("a\0b", 3)}, {"user.x", ""}}}},
        {"access ACL", {0, 0, 0640, {{"system.posix_acl_access", accessAcl(12345)}}}},
        {"file capability", {12345, 12345, 0755, {{"security.capability", netBindCapability()}}}},
        {"all of them", {12345, 23456, 06750,
                         {{"security.capability", netBindCapability()},
                          {"system.posix_acl_access", accessAcl(777)},
                          {"user.origin", "x"}}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string code = file("code.c", kConvertible);
        give(code, row.kept);
        struct stat before;
        ASSERT_EQ(stat(code.c_str(), &before), 0);
        const Outcome out = filter({"-i", code});
        EXPECT_EQ(out.exitCode, 0) << out.err;
        EXPECT_EQ(out.err, "");
        EXPECT_EQ(showHex(readBytes(code)), showHex(kConverted));
        struct stat after;
        ASSERT_EQ(stat(code.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, row.kept.uid);
        EXPECT_EQ(after.st_gid, row.kept.gid);
        // An ACL sets the owner's and the group's bits (as its mask).
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << std::oct << after.st_mode;
        EXPECT_EQ(before.st_mode & 06000, row.kept.mode & 06000);
        for (const auto& a : row.kept.attributes)
            EXPECT_EQ(showHex(attribute(code, a.first)), showHex(a.second)) << a.first;
        EXPECT_EQ(strays({"code.c"}), std::vector<std::string>{});
        unlink(code.c_str());
    }
}

// Runs the filter as an ordinary user (12345, in no group but 12345), who
// cannot set file capabilities or give a file to a group of others.
void becomeOrdinaryUser()
{
    const gid_t own = 12345;
    if (setgroups(1, &own) != 0 || setgid(12345) != 0 || setuid(12345) != 0)
        _exit(125);
}

TEST_F(FilterTest, AttributesThatCannotBeKeptLeaveTheOriginalUnlessDropped)
{
    ASSERT_EQ(chown(dir.c_str(), 12345, 12345), 0);
    const struct {
        const char* what;
        Kept kept;
        const char* mentions;
    } rows[] = {
        {"file capability", {12345, 12345, 0755, {{"security.capability", netBindCapability()}}},
         "security.capability"},
        {"group of others", {12345, 0, 0644, {}}, "owner 12345:0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string code = file("code.c", kConvertible);
        give(code, row.kept);
        Outcome out = filterWith({"-i", code}, becomeOrdinaryUser);
        EXPECT_EQ(out.exitCode, 2) << out.err;
        EXPECT_NE(out.err.find(row.mentions), std::string::npos) << out.err;
        EXPECT_NE(out.err.find("unchanged"), std::string::npos) << out.err;
        EXPECT_EQ(readBytes(code), kConvertible);
        for (const auto& a : row.kept.attributes)
            EXPECT_EQ(attribute(code, a.first), a.second);
        EXPECT_EQ(strays({"code.c"}), std::vector<std::string>{});

        out = filterWith({"-i", "--drop-attributes", code}, becomeOrdinaryUser);
        EXPECT_EQ(out.exitCode, 0) << out.err;
        EXPECT_NE(out.err.find("rewritten without"), std::string::npos) << out.err;
        EXPECT_NE(out.err.find(row.mentions), std::string::npos) << out.err;
        EXPECT_EQ(showHex(readBytes(code)), showHex(kConverted));
        EXPECT_EQ(strays({"code.c"}), std::vector<std::string>{});
        unlink(code.c_str());
    }
}

// The owner's write permission is the mark -i goes by, for root as for the
// owner, whatever the group's and others' bits say.
TEST_F(FilterTest, InPlaceGoesByTheOwnersWritePermission)
{
    ASSERT_EQ(chown(dir.c_str(), 12345, 12345), 0);
    const struct {
        mode_t mode;
        bool asOwner;  // else as root
        bool rewritten;
    } rows[] = {
        {0444, false, false}, {0555, false, false}, {0464, false, false}, {0466, false, false},
        {0444, true, false},  {0644, false, true},  {0200, false, true},  {0600, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode) + (row.asOwner ? " as the owner" : " as root"));
        const std::string code = file("code.c", kConvertible);
        give(code, {12345, 12345, row.mode, {}});
        const Outcome out = filterWith({"-i", code}, row.asOwner ? becomeOrdinaryUser : std::function<void()>());
        struct stat after;
        ASSERT_EQ(stat(code.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, row.mode);
        if (row.rewritten) {
            EXPECT_EQ(out.exitCode, 0) << out.err;
            EXPECT_EQ(showHex(readBytes(code)), showHex(kConverted));
        } else {
            EXPECT_EQ(out.exitCode, 2);
            EXPECT_EQ(out.err, "quenwick-filter: " + code +
                                   ": the file is read-only; make it writable (chmod u+w) to rewrite it in place\n");
            EXPECT_EQ(readBytes(code), kConvertible);
        }
        EXPECT_EQ(strays({"code.c"}), std::vector<std::string>{});
        unlink(code.c_str());
    }
}

// The system stamps changes with a clock that moves in steps of some
// milliseconds. Waits for the step after the file's change time, so that
// any change from now on bears a later one.
void awaitLaterChangeTime(const std::string& path)
{
    struct stat file, probe;
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    const std::string clock = path + ".clock";
    writeBytes(clock, "");
    auto later = [&] {
        return probe.st_ctim.tv_sec > file.st_ctim.tv_sec ||
               (probe.st_ctim.tv_sec == file.st_ctim.tv_sec && probe.st_ctim.tv_nsec > file.st_ctim.tv_nsec);
    };
    do {
        const struct timespec pause = {0, 100000};
        nanosleep(&pause, nullptr);
        ASSERT_EQ(chmod(clock.c_str(), 0600), 0);
        ASSERT_EQ(stat(clock.c_str(), &probe), 0);
    } while (!later());
    unlink(clock.c_str());
}

// Another program changes only the file's permissions while -i converts
// it: its change time tells, and the file keeps the new permissions.
TEST_F(FilterTest, InPlaceSeesPermissionsChangedMeanwhile)
{
    const std::string changing = file("changing.c", kConvertible);
    ASSERT_EQ(chmod(changing.c_str(), 0644), 0);
    awaitLaterChangeTime(changing);
    FilterRun run;
    run.args = {"-i", changing};
    const HeldOutcome out = runFilterHeld(run, changing, [&] { chmod(changing.c_str(), 0600); });
    EXPECT_TRUE(out.held);
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.err.find(changing + ": changed by another program"), std::string::npos) << out.err;
    EXPECT_EQ(readBytes(changing), kConvertible);
    struct stat after;
    ASSERT_EQ(stat(changing.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(strays({"changing.c"}), std::vector<std::string>{});
}

// Standard output that nobody reads: SIGPIPE ends the filter, as it ends
// other programs, without a word; where SIGPIPE is ignored the filter says
// that the pipe is broken and exits with 2.
TEST_F(FilterTest, StandardOutputThatNobodyReads)
{
    const std::string text = file("text.c", kConvertible);
    const struct {
        bool ignored;
        int exitCode;
        std::string said;
    } rows[] = {
        {false, 128 + SIGPIPE, ""},
        {true, 2, "quenwick-filter: " + text + ": cannot write standard output: Broken pipe\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ignored ? "SIGPIPE ignored" : "SIGPIPE as it comes");
        const Outcome out = filterWith({text}, [&] {
            int ends[2];
            if (pipe(ends) != 0)
                _exit(124);
            close(ends[0]);
            dup2(ends[1], 1);
            close(ends[1]);
            if (row.ignored)
                signal(SIGPIPE, SIG_IGN);
        });
        EXPECT_EQ(out.exitCode, row.exitCode);
        EXPECT_EQ(out.err, row.said);
    }
}

// Makes open(O_TMPFILE) fail as on a file system without it.
void withoutUnnamedFiles()
{
    struct sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {sizeof code / sizeof code[0], code};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        _exit(124);
}

// Whether the process has a file open in folder other than the one named.
bool writesInto(pid_t pid, const std::string& folder, const std::string& original)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(fds, ignored)) {
        const std::string target = fs::read_symlink(entry.path(), ignored).string();
        if (target.rfind(folder + "/", 0) == 0 && target != original)
            return true;
    }
    return false;
}

// A signal while the converted copy is being written ends the filter and
// leaves the original and no temporary file, with unnamed temporary files
// and without them.
TEST_F(FilterTest, SignalDuringRewriteLeavesNothing)
{
    std::string text = "'\x95\x5C' abcdefghijklmnopqrstuvwxyz\n";
    while (text.size() < (96u << 20))
        text += text;
    const std::string large = file("large.txt", text);
    for (bool unnamed : {true, false}) {
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(unnamed ? "O_TMPFILE " : "named ") + strsignal(signal));
            const pid_t pid = fork();
            if (pid == 0) {
                if (!unnamed)
                    withoutUnnamedFiles();
                execl(QUENWICK_FILTER, QUENWICK_FILTER, "-i", large.c_str(), nullptr);
                _exit(127);
            }
            // Until the copy is open, or the filter has ended without one.
            bool seen = false;
            int status = 0;
            pid_t ended = 0;
            while (!seen && ended == 0) {
                seen = writesInto(pid, dir, large);
                ended = waitpid(pid, &status, WNOHANG);
            }
            kill(pid, signal);
            if (ended == 0)
                waitpid(pid, &status, 0);
            EXPECT_TRUE(seen);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_TRUE(readBytes(large) == text);
            EXPECT_EQ(strays({"large.txt"}), std::vector<std::string>{});
        }
    }
}

// Nothing to change: nothing is written, so a file system with no room (a
// file size limit of 0 stands in for it, and binds root too) is no error.
TEST_F(FilterTest, UnchangedFileCostsNoWrites)
{
    const std::string clean = file("clean.c", "\"ok\" \x95\x5C\n");
    const std::string converted = file("converted.c", "\"\x95\x5C\x5C\"\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-i", clean}, {"-i", converted}, {"-i", "--undo", clean}}) {
        SCOPED_TRACE(args.back());
        const std::string before = fileIdentity(args.back());
        const Outcome out = filterWith(args, [] {
            const rlimit none = {0, 0};
            setrlimit(RLIMIT_FSIZE, &none);
        });
        EXPECT_EQ(out.exitCode, 0) << out.err;
        EXPECT_EQ(fileIdentity(args.back()), before);
    }
    EXPECT_EQ(strays({"clean.c", "converted.c"}), std::vector<std::string>{});
}

TEST_F(FilterTest, SparseFileStaysSparse)
{
    const std::string sparse = path("sparse.c");
    const off_t size = 256 << 20;
    {
        const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, kConvertible, sizeof kConvertible - 1, 0), off_t(sizeof kConvertible - 1));
        ASSERT_EQ(pwrite(fd, kConvertible, sizeof kConvertible - 1, size / 2), off_t(sizeof kConvertible - 1));
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
    }
    // Its holes read as NUL bytes, which make it binary.
    const Outcome out = filter({"-i", "--force", sparse});
    EXPECT_EQ(out.exitCode, 0) << out.err;
    struct stat after;
    ASSERT_EQ(stat(sparse.c_str(), &after), 0);
    const off_t grown = 2;  // one backslash in each copy of the line
    EXPECT_EQ(after.st_size, size + grown);
    EXPECT_LT(after.st_blocks * 512, 1 << 20);
    const std::string bytes = readBytes(sparse);
    EXPECT_EQ(bytes.substr(0, sizeof kConverted - 1), kConverted);
    EXPECT_EQ(bytes.substr(size / 2 + 1, sizeof kConverted - 1), kConverted);
    EXPECT_EQ(bytes.find_first_not_of('\0', sizeof kConverted - 1), size_t(size / 2 + 1));
}

// Only regular files are rewritten, and nothing is read from anything else:
// a FIFO keeps what was written into it, and none without a writer blocks.
TEST_F(FilterTest, InPlaceRefusesFifosBeforeReadingThem)
{
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const auto guard = [] { alarm(10); };  // the old way blocked for ever
    Outcome out = filterWith({"-i", fifo}, guard);
    EXPECT_EQ(out.exitCode, 2) << out.err;
    EXPECT_NE(out.err.find("not a regular file"), std::string::npos) << out.err;

    // With data waiting in it, and a writer holding it open.
    const int held = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    ASSERT_EQ(write(held, kConvertible, sizeof kConvertible - 1), ssize_t(sizeof kConvertible - 1));
    out = filterWith({"-i", fifo}, guard);
    EXPECT_EQ(out.exitCode, 2) << out.err;
    EXPECT_NE(out.err.find("not a regular file"), std::string::npos) << out.err;
    char back[64];
    EXPECT_EQ(read(held, back, sizeof back), ssize_t(sizeof kConvertible - 1));
    close(held);
    EXPECT_EQ(strays({"fifo"}), std::vector<std::string>{});
}

// Regular files are mapped a window at a time: a character across the end
// of a window; and a file that says it is empty but is not (those of /proc)
// is read instead.
TEST_F(FilterTest, MappedFilesAndFilesThatCannotBeMapped)
{
    const size_t window = 64 << 20;
    std::string text = "\"" + std::string(window - 2, 'a') + "\x95\x5C\\n\x83\x5C\" \x94\x5C";
    const std::string large = file("large.txt", text);
    for (bool everywhere : {false, true}) {
        const Outcome out = filter({everywhere ? "-O" : "--", large});
        EXPECT_EQ(out.exitCode, 0);
        EXPECT_TRUE(out.out == reference::convert(text, everywhere).text);
    }
    // NUL bytes separate the arguments, so it takes --force.
    const Outcome proc = filter({"--force", "/proc/self/cmdline"});
    EXPECT_EQ(proc.exitCode, 0) << proc.err;
    EXPECT_EQ(proc.out, std::string(QUENWICK_FILTER) + '\0' + "--force" + '\0' + "/proc/self/cmdline" + '\0');
}

// The diff of a walk, applied by patch -p1 to a copy of the tree, gives
// what -i makes of the tree: lines with CRs, a last line without a newline,
// hunks far apart and near, names with a blank, a newline and quotes.
TEST_F(FilterTest, DiffAppliesWithPatch)
{
    const std::string hyo = "\x95\x5C";
    std::string many;
    for (int k = 0; k < 40; ++k)
        many += k % 9 == 0 ? "s = \"" + hyo + "\";\n" : "line " + std::to_string(k) + "\n";
    const std::pair<const char*, std::string> files[] = {
        {"src/many.c", many},
        {"src/crlf.pl", "print \"" + hyo + "\";\r\nprint 1;\r\n"},
        {"src/sub/end.sh", "echo 1\necho \"" + hyo + "\""},
        {"src/sub/with blank.c", "x = '" + hyo + "';\n"},
        {"src/sub/two\nlines \"quoted\".c", "x = '" + hyo + "';\n"},
        {"src/same.c", "nothing\n"},
    };
    for (const char* base : {"", "copy"}) {
        for (const auto& f : files) {
            const fs::path at = fs::path(dir) / base / f.first;
            fs::create_directories(at.parent_path());
            writeBytes(at.string(), f.second);
        }
    }
    FilterRun run;
    run.args = {"--diff", "-r", "src"};
    run.folder = dir;
    const Outcome diff = runFilter(run);
    ASSERT_EQ(diff.exitCode, 1) << diff.err;
    // Its names start with src/, which patch finds in the copy.
    writeBytes(path("changes.diff"), diff.out);
    FilterRun patch;
    patch.folder = path("copy");
    const Outcome applied = runProgram({"/usr/bin/patch", "-p1", "-s", "-i", path("changes.diff")}, patch);
    ASSERT_EQ(applied.exitCode, 0) << applied.out << applied.err;
    run.args = {"-i", "-r", "src"};
    ASSERT_EQ(runFilter(run).exitCode, 0);
    for (const auto& f : files) {
        SCOPED_TRACE(f.first);
        EXPECT_EQ(showHex(readBytes(joinPath(path("copy"), f.first))), showHex(readBytes(path(f.first))));
        EXPECT_EQ(readBytes(path(f.first)) == f.second, std::string(f.first) == "src/same.c");
    }
}

// A walk follows no symbolic link it finds and reads nothing that is not a
// regular file; a link named on the command line is followed.
TEST_F(FilterTest, WalkPassesOverLinksAndSpecialFiles)
{
    const std::string changes = "s = \"\x95\x5C\";\n";
    makeFolder(path("tree"));
    makeFolder(path("elsewhere"));
    file("elsewhere/far.c", changes);
    file("tree/own.c", changes);
    fs::create_symlink(path("elsewhere"), path("tree/folder-link"));
    fs::create_symlink(path("elsewhere/far.c"), path("tree/file-link.c"));
    ASSERT_EQ(mkfifo(path("tree/fifo.c").c_str(), 0644), 0);
    const auto guard = [] { alarm(10); };  // a FIFO read would wait for a writer
    Outcome out = filterWith({"--check", "-r", "-v", "--syntax=quotes", path("tree")}, guard);
    EXPECT_EQ(out.exitCode, 1) << out.err;
    EXPECT_EQ(out.out, path("tree/own.c") + ":1:6\n");
    EXPECT_EQ(out.err, "quenwick-filter: " + path("tree/fifo.c") + ": not a regular file, passed over\n" +
                           "quenwick-filter: " + path("tree/file-link.c") + ": symbolic link, not followed\n" +
                           "quenwick-filter: " + path("tree/folder-link") + ": symbolic link, not followed\n" +
                           "quenwick-filter: " + path("tree/own.c") + ": the quote rule\n");
    out = filter({"--check", "-r", path("tree/folder-link")});
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_EQ(out.out, path("tree/folder-link/far.c") + ":1:6\n");
}

}  // namespace
