// What the filter reports, without the program: file names as the report
// lines show them, the lines of --check and --classify for given findings,
// their large writes and a failing output, and the form of a message.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filter/Report.h"

namespace {

// A name with control bytes is quoted for a POSIX shell: each run of
// ordinary bytes in single quotes, each control byte as $'\X' between them.
TEST(Report, NamesWithControlBytesAreQuotedForTheShell)
{
    struct Row {
        std::string name;
        const char* shown;
    };
    const Row rows[] = {
        {"plain name.c", "plain name.c"},
        {"", ""},
        {"it's", "it's"},                          // a quote alone needs nothing
        {"\x95\x5C\x83\x5C.pl", "\x95\x5C\x83\x5C.pl"},  // 表ソ.pl: bytes above 0x7F are no controls
        {"two\nlines", "'two'$'\\n''lines'"},
        {"tab\there", "'tab'$'\\t''here'"},
        {"end\r", "'end'$'\\r'''"},
        {"\x01start", "''$'\\001''start'"},
        {"it's\x01", "'it'\\''s'$'\\001'''"},
        {"del\x7F", "'del'$'\\177'''"},
        {"esc\x1B[m", "'esc'$'\\033''[m'"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(reportedName(row.name), row.shown) << testing::PrintToString(row.name);
}

TEST(Report, MessagesNameTheProgramAndTheFile)
{
    EXPECT_EQ(messageLine("notes.py", "refused"), "quenwick-filter: notes.py: refused\n");
    EXPECT_EQ(messageLine("cannot write standard output: Broken pipe"),
              "quenwick-filter: cannot write standard output: Broken pipe\n");
}

// Keeps what is written; fails every write once told to.
class MemorySink : public ByteSink {
public:
    bool write(const unsigned char* data, size_t size, SystemError& error) override
    {
        if (failing) {
            error = 32;
            return false;
        }
        text.append(reinterpret_cast<const char*>(data), size);
        writes.push_back(size);
        return true;
    }
    std::string text;
    std::vector<size_t> writes;
    bool failing = false;
};

Finding finding(uint64_t line, uint64_t column, bool quoted, bool lineEnd, bool backslashFollows)
{
    Finding f;
    f.line = line;
    f.column = column;
    f.context = quoted ? "in quotes" : "outside quotes";
    f.lineEnd = lineEnd;
    f.backslashFollows = backslashFollows;
    // The default conversion adds nothing where a backslash follows.
    f.changes = !backslashFollows;
    return f;
}

struct FileFindings {
    std::string name;
    std::vector<Finding> findings;
};

struct LinesRow {
    const char* what;
    Report form;
    std::vector<FileFindings> files;
    const char* lines;
};

TEST(Report, LinesOfCheckAndClassify)
{
    const Finding quoted = finding(1, 2, true, false, false);
    const Finding atLineEnd = finding(3, 7, true, true, false);
    const Finding outside = finding(3, 9, false, false, false);
    const Finding followed = finding(4, 1, true, false, true);
    Finding forced = followed;  // under --unconverted it changes
    forced.changes = true;

    const LinesRow rows[] = {
        {"a file without findings", Report::positions, {{"a", {}}}, ""},
        {"--check: each change", Report::positions, {{"a", {quoted, atLineEnd, outside}}},
         "a:1:2\na:3:7\na:3:9\n"},
        {"--check leaves out what changes nothing", Report::positions,
         {{"a", {quoted, followed}}}, "a:1:2\n"},
        {"--check lists it where it changes", Report::positions, {{"a", {forced}}}, "a:4:1\n"},
        {"--classify: every finding with its classes", Report::classes,
         {{"a", {quoted, atLineEnd, outside, followed}}},
         "a:1:2: in quotes\n"
         "a:3:7: in quotes, line end\n"
         "a:3:9: outside quotes\n"
         "a:4:1: in quotes, backslash follows\n"},
        {"the same line number in two files", Report::classes,
         {{"first", {quoted}}, {"second", {quoted}}},
         "first:1:2: in quotes\nsecond:1:2: in quotes\n"},
        {"a file without findings between two", Report::positions,
         {{"first", {quoted}}, {"empty", {}}, {"third", {quoted}}}, "first:1:2\nthird:1:2\n"},
        {"a name with a newline keeps to its line", Report::positions, {{"x\ny", {quoted}}},
         "'x'$'\\n''y':1:2\n"},
        {"large numbers", Report::positions,
         {{"big", {finding(UINT64_MAX, 4294967296u, true, false, false)}}},
         "big:18446744073709551615:4294967296\n"},
    };
    for (const LinesRow& row : rows) {
        SCOPED_TRACE(row.what);
        MemorySink sink;
        ReportLines lines(sink);
        for (const FileFindings& file : row.files) {
            lines.startFile(file.name, row.form);
            for (const Finding& f : file.findings)
                lines.add(f);
        }
        EXPECT_TRUE(lines.flush());
        EXPECT_EQ(sink.text, row.lines);
    }
}

// Millions of findings must not cost a write each: the lines go out in
// writes of the read buffer's size, and together they are every line.
TEST(Report, LinesGoOutInLargeWrites)
{
    MemorySink sink;
    ReportLines lines(sink);
    lines.startFile("f", Report::positions);
    std::string expected;
    for (uint64_t column = 1; column <= 100000; ++column) {
        const uint64_t line = 1 + column / 1000;
        lines.add(finding(line, column, true, false, false));
        expected += "f:" + std::to_string(line) + ":" + std::to_string(column) + "\n";
    }
    EXPECT_TRUE(lines.flush());
    EXPECT_TRUE(sink.text == expected);
    ASSERT_GT(sink.writes.size(), 1u);
    for (size_t k = 0; k + 1 < sink.writes.size(); ++k)
        EXPECT_GE(sink.writes[k], kReadBufferSize);
}

TEST(Report, AFailedWriteStopsTheLines)
{
    MemorySink sink;
    ReportLines lines(sink);
    lines.startFile("f", Report::positions);
    lines.add(finding(1, 1, true, false, false));
    sink.failing = true;
    EXPECT_FALSE(lines.flush());
    EXPECT_EQ(lines.error(), 32);
    sink.failing = false;
    lines.add(finding(2, 1, true, false, false));
    EXPECT_FALSE(lines.flush());
    EXPECT_EQ(sink.text, "");
}

}  // namespace
