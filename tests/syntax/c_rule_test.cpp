// The C and C++ rule: a table of snippets with what the conversion makes of
// them and the classes --classify gives, and each class against gcc, where
// it is installed: the converted snippet compiled and run prints the bytes
// its author meant, the places left alone compile as they stand, and a
// reported line splice joins the lines with or without a backslash added.
#include "tests/syntax/SyntaxFixture.h"
#include "tests/support/HexBytes.h"
#include "tests/support/Sjis.h"

namespace {

using syntaxtest::classes;
using syntaxtest::converted;

using syntaxtest::Snippet;

const Snippet kSnippets[] = {
    {"a string", R"T(s = "表";)T", R"T(s = "表\";)T", "1:6: in a C string\n"},
    {"a character constant", R"T(c = '表';)T", R"T(c = '表\';)T", "1:6: in a C character constant\n"},
    {"every prefix", R"T(L"表" u"ソ" U"十" u8"表" L'表' u8'表')T", R"T(L"表\" u"ソ\" U"十\" u8"表\" L'表\' u8'表\')T",
     "1:3: in a C string\n1:9: in a C string\n1:15: in a C string\n1:22: in a C string\n"
     "1:28: in a C character constant\n1:35: in a C character constant\n"},
    {"an escaped quote does not end the string", R"T("\"表" "a")T", R"T("\"表\" "a")T", "1:4: in a C string\n"},
    {"an escaped backslash ends its escape", R"T("\\"表;)T", R"T("\\"表;)T", "1:5: in C code: left alone\n"},
    {"the author's escape right after the character", R"T("表\n")T", R"T("表\\n")T",
     "1:2: in a C string, backslash follows, never converted\n"},
    {"a raw string", R"T(R"(表)" LR"(表)" u8R"(表)" uR"(表)" UR"(表)")T", R"T(R"(表)" LR"(表)" u8R"(表)" uR"(表)" UR"(表)")T",
     "1:4: in a C++ raw string: left alone\n1:13: in a C++ raw string: left alone\n"
     "1:23: in a C++ raw string: left alone\n1:32: in a C++ raw string: left alone\n"
     "1:41: in a C++ raw string: left alone\n"},
    {"a raw string ends only at its delimiter", R"T(R"x(表)" 表)x" "表")T", R"T(R"x(表)" 表)x" "表\")T",
     "1:5: in a C++ raw string: left alone\n1:10: in a C++ raw string: left alone\n1:17: in a C string\n"},
    {"R ending a longer name opens no raw string", R"T(xR"(表)")T", R"T(xR"(表\)")T", "1:5: in a C string\n"},
    {"a raw string keeps its line end", "R\"(表\n)\"", "R\"(表\n)\"", "1:4: in a C++ raw string: left alone\n"},
    {"#include names", "#include \"表.h\"\n  #  include <表.h>\n#include_next \"表\"", "#include \"表.h\"\n  #  include <表.h>\n#include_next \"表\"",
     "1:11: in an #include name: left alone\n2:15: in an #include name: left alone\n"
     "3:16: in an #include name: left alone\n"},
    {"other directives hold strings", "#define S \"表\"\n#error \"表\"", "#define S \"表\\\"\n#error \"表\\\"",
     "1:12: in a C string\n2:9: in a C string\n"},
    {"comments", "/* 表示 */ // it's 表示\nx = '表';", "/* 表示 */ // it's 表示\nx = '表\\';",
     "1:4: in a C /* */ comment: left alone\n1:20: in a C // comment: left alone\n2:6: in a C character constant\n"},
    {"a block comment ends at */ only", R"T(/* * / "表" */ "表")T", R"T(/* * / "表" */ "表\")T",
     "1:9: in a C /* */ comment: left alone\n1:17: in a C string\n"},
    {"a line comment that ends in 表 splices the next line", "// 表\nx = \"表\";\ny = \"表\";",
     "// 表\nx = \"表\";\ny = \"表\\\";",
     "1:4: in a C // comment, C line splice\n2:6: in a C // comment: left alone\n3:6: in a C string\n"},
    {"blanks and a CR LF before the line end still splice", "// 表 \t\r\nx = \"表\";\r\n",
     "// 表 \t\r\nx = \"表\";\r\n", "1:4: in a C // comment, C line splice\n2:6: in a C // comment: left alone\n"},
    {"a block comment line that ends in 表", "/* 表\n */ \"表\"", "/* 表\n */ \"表\\\"",
     "1:4: in a C /* */ comment, C line splice\n2:6: in a C string\n"},
    // The line spliced on opens its string.
    {"code that ends in 表", "x = 1; 表\n\"表\"", "x = 1; 表\n\"表\\\"",
     "1:8: in C code, C line splice\n2:2: in a C string\n"},
    {"a string line that ends in 表 splices too", "s = \"a表\nb表\";", "s = \"a表\nb表\\\";",
     "1:7: in a C string, C line splice\n2:2: in a C string\n"},
    {"an unterminated string ends at its line end", "s = \"a\nt = '表';", "s = \"a\nt = '表\\';",
     "2:6: in a C character constant\n"},
    {"a backslash at the end of a line in a string splices", "s = \"a\\\n表\";", "s = \"a\\\n表\\\";",
     "2:1: in a C string\n"},
    {"a spliced // comment goes on", "// a \\\n\"表\"", "// a \\\n\"表\"", "2:2: in a C // comment: left alone\n"},
    {"a digit separator opens no character constant", "x = 1'0; // 表示\ny = 0x1'F'; s = \"表\";",
     "x = 1'0; // 表示\ny = 0x1'F'; s = \"表\\\";",
     "1:13: in a C // comment: left alone\n2:18: in a C string\n"},
    {"an apostrophe in skipped code ends at its line", "#if 0\ndon't\n#endif\ns = \"表\";",
     "#if 0\ndon't\n#endif\ns = \"表\\\";", "4:6: in a C string\n"},
    {"a quote in a character constant", R"T(c = '"'; s = "表";)T", R"T(c = '"'; s = "表\";)T", "1:15: in a C string\n"},
    {"a division is no comment", R"T(a = b / 2; s = "表";)T", R"T(a = b / 2; s = "表\";)T", "1:17: in a C string\n"},
};

class CSnippet : public testing::TestWithParam<Snippet> {};

TEST_P(CSnippet, ConvertsAndClassifiesAsCReadsIt)
{
    syntaxtest::expectSnippet("c", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, CSnippet, testing::ValuesIn(kSnippets));

// Read as converted before, a backslash after a character is the added one:
// the text is left as it is, and the quote after it closes the string.
TEST(CRule, AConvertedTextStaysAsItIs)
{
    const std::string once = converted("c", sjis(R"(s = "表"; t = "表\n"; c = '十';)"), true);
    EXPECT_EQ(once, sjis(R"(s = "表\"; t = "表\\n"; c = '十\';)"));
    EXPECT_EQ(converted("c", once, false), once);
    EXPECT_EQ(classes("c", once, false),
              "1:6: in a C string, backslash follows\n1:17: in a C string, backslash follows\n"
              "1:30: in a C character constant, backslash follows\n");
}

TEST(CRule, EverywhereTreatsEveryCharacter)
{
    EXPECT_EQ(converted("c", sjis("/* 表 */ R\"(ソ)\" // 十\n"), true, true),
              sjis("/* 表\\ */ R\"(ソ\\)\" // 十\\\n"));
}

// --- against gcc

using syntaxtest::installed;
using syntaxtest::run;
using syntaxtest::ScratchFolder;
using syntaxtest::writeFile;

// gcc reads the source bytes as Latin-1 and writes strings so: every byte
// stands for itself, as a compiler that does not decode Shift-JIS sees it.
const std::string kByteCharset = " -finput-charset=ISO-8859-1 -fexec-charset=ISO-8859-1 -w ";

struct Program {
    const char* what;
    const char* language;  // gcc's -x
    const char* body;      // defines v and puts its bytes to standard output
    const char* printed;   // what its author meant it to print, in hexadecimal
};

// Each prints the value of v: the bytes of a string, the code units of a
// wide one, the value of a character constant.
const Program kPrograms[] = {
    {"a string", "c", R"T(const char v[] = "表示\n表"; int main(void) { fwrite(v, 1, sizeof v - 1, stdout); })T",
     "95 5C 8E A6 0A 95 5C"},
    {"a string in C++", "c++", R"T(const char v[] = "ソ\"表"; int main() { fwrite(v, 1, sizeof v - 1, stdout); })T",
     "83 5C 22 95 5C"},
    {"L", "c", R"T(const wchar_t v[] = L"表ソ"; int main(void) { for (int i = 0; v[i]; ++i) putchar(v[i]); })T",
     "95 5C 83 5C"},
    {"u", "c", R"T(const char16_t v[] = u"表"; int main(void) { for (int i = 0; v[i]; ++i) putchar(v[i]); })T",
     "95 5C"},
    {"U", "c", R"T(const char32_t v[] = U"十"; int main(void) { for (int i = 0; v[i]; ++i) putchar(v[i]); })T",
     "8F 5C"},
    // u8 writes UTF-8: the Latin-1 character U+0095 as C2 95.
    {"u8", "c", R"T(const char v[] = u8"表"; int main(void) { fwrite(v, 1, sizeof v - 1, stdout); })T", "C2 95 5C"},
    {"a character constant", "c", R"T(int main(void) { int v = '表'; putchar(v >> 8); putchar(v & 255); })T",
     "95 5C"},
    {"a raw string", "c++", R"T(const char v[] = R"x(表")x"; int main() { fwrite(v, 1, sizeof v - 1, stdout); })T",
     "95 5C 22"},
    {"a raw string in GNU C", "c", R"T(const char v[] = u8R"(ソ)"; int main(void) { fwrite(v, 1, sizeof v - 1, stdout); })T",
     "C2 83 5C"},
    {"comments", "c",
     "/* 表 */ const char v[] = \"表\"; // 表示\nint main(void) { fwrite(v, 1, sizeof v - 1, stdout); }", "95 5C"},
    {"a digit separator", "c++",
     "int n = 1'0; // 表示\nconst char v[] = \"表\"; int main() { fwrite(v, 1, sizeof v - 1, stdout); }", "95 5C"},
    {"a spliced string", "c",
     "const char v[] = \"a\\\n表\"; int main(void) { fwrite(v, 1, sizeof v - 1, stdout); }", "61 95 5C"},
};

class CByGcc : public testing::TestWithParam<Program> {};

TEST_P(CByGcc, TheConvertedProgramPrintsWhatItsAuthorMeant)
{
    if (!installed("gcc"))
        GTEST_SKIP() << "gcc is not installed";
    const Program& p = GetParam();
    const ScratchFolder folder;
    const std::string source = std::string("#include <stdio.h>\n#include <wchar.h>\n#include <uchar.h>\n") + p.body + "\n";
    writeFile(folder / "v.src", converted("c", sjis(source), true));
    const std::string built = "gcc -x " + std::string(p.language) + kByteCharset + "-o " + folder / "v " + folder / "v.src";
    ASSERT_EQ(run(built + " 2>&1").status, 0) << run(built + " 2>&1").out;
    EXPECT_EQ(showHex(run(folder / "v").out), p.printed);
}

INSTANTIATE_TEST_SUITE_P(Classes, CByGcc, testing::ValuesIn(kPrograms));

void PrintTo(const Program& p, std::ostream* os)
{
    *os << p.what;
}

// An #include name is a file name, not a literal: the file named with the
// bytes of 表 is found as the conversion leaves the line.
TEST(CByGcc, AnIncludeNameNamesTheFileAsItStands)
{
    if (!installed("gcc"))
        GTEST_SKIP() << "gcc is not installed";
    const ScratchFolder folder;
    writeFile(folder / sjis("表.h"), "int included_here;\n");
    const std::string source = sjis("#include \"表.h\"\n#include <表.h>\n");
    ASSERT_EQ(converted("c", source, true), source);
    writeFile(folder / "i.c", source);
    const syntaxtest::Run out = run("gcc -E -I " + folder.path() + " " + folder / "i.c 2>&1");
    EXPECT_EQ(out.status, 0) << out.out;
    EXPECT_NE(out.out.find("int included_here;"), std::string::npos) << out.out;
}

// Where the conversion reports a line splice, gcc joins the lines, and a
// backslash added after the character would not keep them apart: it is
// itself a backslash before the line end.
TEST(CByGcc, AReportedSpliceJoinsTheLinesWhateverIsAdded)
{
    if (!installed("gcc"))
        GTEST_SKIP() << "gcc is not installed";
    const char* const lines[] = {
        "// 表\nint next_line;\n",     "// 表 \t\r\nint next_line;\r\n", "/* 表\nint next_line; */\n",
        "int a; 表\nint next_line;\n", "char *s = \"表\nint next_line;\";\n",
    };
    const ScratchFolder folder;
    // Without a 0x5C before it the line stands, comments kept.
    writeFile(folder / "s.c", sjis("// 表示\nint next_line;\n"));
    ASSERT_NE(run("gcc -E -C -P" + kByteCharset + folder / "s.c").out.find("\nint next_line;"), std::string::npos);
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const std::string source = sjis(line);
        const std::string found = classes("c", source, true);
        ASSERT_NE(found.find("C line splice"), std::string::npos) << found;
        EXPECT_EQ(converted("c", source, true), source);
        std::string added = source;
        added.insert(added.find(sjis("表")) + 2, "\\");
        for (const std::string& text : {source, added}) {
            writeFile(folder / "s.c", text);
            const syntaxtest::Run out = run("gcc -E -C -P" + kByteCharset + folder / "s.c 2>/dev/null");
            // The line that follows no longer starts a line of its own.
            EXPECT_EQ(out.out.find("\nint next_line;"), std::string::npos) << out.out;
            EXPECT_EQ(out.out.rfind("int next_line;", 0), std::string::npos) << out.out;
        }
    }
}

}  // namespace
