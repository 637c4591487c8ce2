// The PHP rule: a table of snippets with what the conversion makes of them
// and the classes --classify gives, and each class against php-cli where it
// is installed: the converted script prints the bytes its author meant.
#include "tests/syntax/SyntaxFixture.h"
#include "tests/support/HexBytes.h"
#include "tests/support/Sjis.h"

namespace {

using syntaxtest::classes;
using syntaxtest::converted;

using syntaxtest::Snippet;

const Snippet kSnippets[] = {
    {"single quotes", R"T(<?php $s = '表';)T", R"T(<?php $s = '表\';)T", "1:13: in a PHP '...' string\n"},
    {"double quotes", R"T(<?php $s = "表$x";)T", R"T(<?php $s = "表\$x";)T", "1:13: in a PHP \"...\" string\n"},
    {"backticks", R"T(<?php $s = `echo 表`;)T", R"T(<?php $s = `echo 表\`;)T", "1:18: in a PHP `...` command\n"},
    {"a heredoc", "<?php $s = <<<EOF\n表\nEOF;\n", "<?php $s = <<<EOF\n表\\\nEOF;\n", "2:1: in a PHP heredoc, line end\n"},
    {"a heredoc with its label in quotes", "<?php $s = <<< \"EOF\"\n表\nEOF;\n", "<?php $s = <<< \"EOF\"\n表\\\nEOF;\n",
     "2:1: in a PHP heredoc, line end\n"},
    {"a nowdoc", "<?php $s = <<<'EOF'\n表$x\nEOF;\n$t = '表';", "<?php $s = <<<'EOF'\n表$x\nEOF;\n$t = '表\\';",
     "2:1: in a PHP nowdoc: left alone\n4:7: in a PHP '...' string\n"},
    {"an indented closing label", "<?php $s = <<<EOF\n  表\n  EOF . '表';", "<?php $s = <<<EOF\n  表\\\n  EOF . '表\\';",
     "2:3: in a PHP heredoc, line end\n3:10: in a PHP '...' string\n"},
    {"a line that starts with more than the label", "<?php $s = <<<EOF\nEOFX 表\nEOF;",
     "<?php $s = <<<EOF\nEOFX 表\\\nEOF;", "2:6: in a PHP heredoc, line end\n"},
    {"inline HTML around the code", R"T(<p>表<?php echo '表'; ?>表</p>)T", R"T(<p>表<?php echo '表\'; ?>表</p>)T",
     "1:4: in PHP's inline HTML: left alone\n1:18: in a PHP '...' string\n1:25: in PHP's inline HTML: left alone\n"},
    {"<?= opens code too", R"T(<p><?= "表" ?>表</p>)T", R"T(<p><?= "表\" ?>表</p>)T",
     "1:9: in a PHP \"...\" string\n1:15: in PHP's inline HTML: left alone\n"},
    {"an open tag in any case", R"T(<?PHP echo "表";)T", R"T(<?PHP echo "表\";)T", "1:13: in a PHP \"...\" string\n"},
    {"<?xml and <?phpx are no open tags", R"T(<?xml "表" ?><?phpx "表")T", R"T(<?xml "表" ?><?phpx "表")T",
     "1:8: in PHP's inline HTML: left alone\n1:22: in PHP's inline HTML: left alone\n"},
    {"comments", "<?php # it's 表\n// don't 表\n/* 表 */ $s = '表';",
     "<?php # it's 表\n// don't 表\n/* 表 */ $s = '表\\';",
     "1:14: in a PHP comment: left alone\n2:10: in a PHP comment: left alone\n3:4: in a PHP comment: left alone\n"
     "3:16: in a PHP '...' string\n"},
    {"?> ends a // and a # comment", "<?php // x ?>表<?php # y ?>表", "<?php // x ?>表<?php # y ?>表",
     "1:14: in PHP's inline HTML: left alone\n1:28: in PHP's inline HTML: left alone\n"},
    {"?> in a /* */ comment ends nothing", "<?php /* ?> */ echo '表';", "<?php /* ?> */ echo '表\\';",
     "1:22: in a PHP '...' string\n"},
    {"#[ opens an attribute", "<?php #[Attr] $s = '表';", "<?php #[Attr] $s = '表\\';",
     "1:21: in a PHP '...' string\n"},
    {"strings in code inside a string", R"T(<?php echo "{$a['表']}表${b}表";)T", R"T(<?php echo "{$a['表\']}表\${b}表\";)T",
     "1:18: in a PHP '...' string\n1:23: in a PHP \"...\" string\n1:29: in a PHP \"...\" string\n"},
    {"an escaped { opens no code", R"T(<?php echo "\{$a['表']}";)T", R"T(<?php echo "\{$a['表\']}";)T",
     "1:19: in a PHP \"...\" string\n"},
    {"an escaped quote", R"T(<?php echo '\'表', '\\'; 表)T", R"T(<?php echo '\'表\', '\\'; 表)T",
     "1:15: in a PHP '...' string\n1:26: in PHP code: left alone\n"},
    {"the author's escape right after the character", R"T(<?php echo "表\n";)T", R"T(<?php echo "表\\n";)T",
     "1:13: in a PHP \"...\" string, backslash follows, never converted\n"},
};

class PhpSnippet : public testing::TestWithParam<Snippet> {};

TEST_P(PhpSnippet, ConvertsAndClassifiesAsPhpReadsIt)
{
    syntaxtest::expectSnippet("php", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, PhpSnippet, testing::ValuesIn(kSnippets));

TEST(PhpRule, AConvertedTextStaysAsItIs)
{
    const std::string once = converted("php", sjis(R"T(<?php echo '表', "表\n", <<<E
ソ
E;)T"),
                                       true);
    EXPECT_EQ(once, sjis(R"T(<?php echo '表\', "表\\n", <<<E
ソ\
E;)T"));
    EXPECT_EQ(converted("php", once, false), once);
}

// --- against php-cli

using syntaxtest::installed;
using syntaxtest::run;
using syntaxtest::ScratchFolder;
using syntaxtest::writeFile;

struct Script {
    const char* what;
    const char* source;
    const char* printed;  // what its author meant it to print, in hexadecimal
};

const Script kScripts[] = {
    {"single quotes", R"T(<?php echo '表', 'ソ\'';)T", "95 5C 83 5C 27"},
    {"double quotes", R"T(<?php $x = 'V'; echo "表$x", "十{$x}";)T", "95 5C 56 8F 5C 56"},
    {"backticks", R"T(<?php $x = 'V'; echo `printf '%s' '表$x'`;)T", "95 5C 56"},
    {"a heredoc", "<?php $x = 'V';\necho <<<EOF\n  表$x\n  EOF;\n", "95 5C 56"},
    {"a nowdoc", "<?php\necho <<<'EOF'\n表$x\nEOF;\n", "95 5C 24 78"},
    {"inline HTML", "表<?php echo 'ソ'; ?>十", "95 5C 83 5C 8F 5C"},
    {"<?=", "<?= \"表\" ?>", "95 5C"},
    {"a comment that ?> ends", "<?php // 表 ?>ソ<?php # 十 ?>能", "83 5C 94 5C"},
    {"strings in code inside a string", R"T(<?php $a = ['表' => 'V']; echo "{$a['表']}";)T", "56"},
};

class PhpByPhp : public testing::TestWithParam<Script> {};

TEST_P(PhpByPhp, TheConvertedScriptPrintsWhatItsAuthorMeant)
{
    if (!installed("php"))
        GTEST_SKIP() << "php-cli is not installed";
    const Script& s = GetParam();
    const ScratchFolder folder;
    writeFile(folder / "s.php", converted("php", sjis(s.source), true));
    const syntaxtest::Run out = run("php " + folder / "s.php 2>&1");
    EXPECT_EQ(out.status, 0) << out.out;
    EXPECT_EQ(showHex(out.out), s.printed);
}

INSTANTIATE_TEST_SUITE_P(Classes, PhpByPhp, testing::ValuesIn(kScripts));

void PrintTo(const Script& s, std::ostream* os)
{
    *os << s.what;
}

}  // namespace
