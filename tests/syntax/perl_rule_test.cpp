// The Perl rule: a table of snippets with what the conversion makes of them
// and the classes --classify gives; each class against perl, where it is
// installed: the converted script prints the text its author meant, and
// the same script as it stands and with a backslash everywhere show where
// one is needed, where it is harmless and where it damages the text; and
// the lexer's runs taken in bulk against the same bytes one by one.
#include <random>

#include "tests/syntax/SyntaxFixture.h"
#include "tests/support/HexBytes.h"
#include "tests/support/PerlByteByByte.h"
#include "tests/support/Sjis.h"

namespace {

using syntaxtest::classes;
using syntaxtest::converted;

using syntaxtest::Snippet;

// Each row gives a name, the text before, the text expected after and the report expected for it.
// Columns in the report start at 1 and count Shift-JIS bytes of the text before: in "my @w = qw(表
// ソ);" 表 takes columns 12 and 13 and the blank 14, so ソ is at 15. Many rows plant an apostrophe or
// a slash where perl opens no string or regex (it's in POD, $a / 2); a rule that opened one there
// would misplace the class of a later character. bulkTexts feeds the same inputs to both lexers,
// so a new row is tested there too.
const Snippet kSnippets[] = {
    {"single quotes",
     "print '表', 'ソa', 'it\\'s 十';",
     "print '表\\', 'ソ\\a', 'it\\'s 十\\';",
     "1:8: in a Perl '...' or q string\n1:14: in a Perl '...' or q string\n1:27: in a Perl '...' or q string\n"},
    {"double quotes",
     "print \"表$x\";",
     "print \"表\\$x\";",
     "1:8: in a Perl \"...\" or qq string\n"},
    {"q with brackets, which nest",
     "print q(a (表) b), q{表}, q<ソ>, q[十];",
     "print q(a (表\\) b), q{表\\}, q<ソ\\>, q[十\\];",
     "1:12: in a Perl '...' or q string\n1:22: in a Perl '...' or q string\n1:29: in a Perl '...' or q string\n1:36: in a Perl '...' or q string\n"},
    {"qq with any delimiter",
     "print qq{表}, qq|ソ|, qq'十';",
     "print qq{表\\}, qq|ソ\\|, qq'十\\';",
     "1:10: in a Perl \"...\" or qq string\n1:18: in a Perl \"...\" or qq string\n1:26: in a Perl \"...\" or qq string\n"},
    {"qw",
     "my @w = qw(表 ソ);",
     "my @w = qw(表\\ ソ\\);",
     "1:12: in a Perl qw list\n1:15: in a Perl qw list\n"},
    {"m with its delimiters",
     "$x =~ m!表!; $x =~ m{ソ}x; $x =~ m'十';",
     "$x =~ m!表\\!; $x =~ m{ソ\\}x; $x =~ m'十\\';",
     "1:9: in a Perl regex\n1:22: in a Perl regex\n1:36: in a Perl regex\n"},
    {"a bare regex",
     "if ($x =~ /表/) { print 1 }",
     "if ($x =~ /表\\/) { print 1 }",
     "1:12: in a Perl regex\n"},
    {"qr",
     "my $re = qr/表/i;",
     "my $re = qr/表\\/i;",
     "1:13: in a Perl regex\n"},
    {"s with one delimiter",
     "$x =~ s/表/ソ/g;",
     "$x =~ s/表\\/ソ\\/g;",
     "1:9: in a Perl regex\n1:12: in a Perl s/// replacement\n"},
    {"s with two pairs, a comment between them",
     "$x =~ s{表} # it's 十\n  {ソ}g;",
     "$x =~ s{表\\} # it's 十\n  {ソ\\}g;",
     "1:9: in a Perl regex\n1:20: in a Perl comment: left alone\n2:4: in a Perl s/// replacement\n"},
    {"s with a pair and then slashes",
     "$x =~ s{表}/ソ/;",
     "$x =~ s{表\\}/ソ\\/;",
     "1:9: in a Perl regex\n1:13: in a Perl s/// replacement\n"},
    {"s with other pairs",
     "$x =~ s(表)[ソ];",
     "$x =~ s(表\\)[ソ\\];",
     "1:9: in a Perl regex\n1:13: in a Perl s/// replacement\n"},
    {"tr and y",
     "$x =~ tr/表/ソ/; $x =~ y/十/a/; $x =~ tr[表] [b];",
     "$x =~ tr/表\\/ソ\\/; $x =~ y/十\\/a/; $x =~ tr[表\\] [b];",
     "1:10: in a Perl tr/// list\n1:13: in a Perl tr/// list\n1:26: in a Perl tr/// list\n1:42: in a Perl tr/// list\n"},
    {"backticks and qx",
     "my $o = `echo 表`; my $p = qx{echo ソ}; my $q = qx'echo 十';",
     "my $o = `echo 表\\`; my $p = qx{echo ソ\\}; my $q = qx'echo 十\\';",
     "1:15: in a Perl `...` or qx command\n1:36: in a Perl `...` or qx command\n1:57: in a Perl `...` or qx command\n"},
    {"a here-document in double quotes",
     "print <<\"EOF\";\n表\nEOF\nprint 'ソ';",
     "print <<\"EOF\";\n表\\\nEOF\nprint 'ソ\\';",
     "2:1: in a Perl here-document, line end\n4:8: in a Perl '...' or q string\n"},
    {"a bare here-document",
     "print <<EOF;\n表$x\nEOF\n",
     "print <<EOF;\n表\\$x\nEOF\n",
     "2:1: in a Perl here-document\n"},
    {"an indented here-document",
     "print <<~EOF;\n    表\n    EOF\n",
     "print <<~EOF;\n    表\\\n    EOF\n",
     "2:5: in a Perl here-document, line end\n"},
    {"a literal here-document",
     "print <<'EOF', <<\\END;\n表\nEOF\nソ\nEND\nprint '十';",
     "print <<'EOF', <<\\END;\n表\nEOF\nソ\nEND\nprint '十\\';",
     "2:1: in a Perl <<'EOF' here-document: left alone\n4:1: in a Perl <<'EOF' here-document: left alone\n6:8: in a Perl '...' or q string\n"},
    {"here-documents on one line",
     "print <<A, <<'B', \"表\";\nソ\nA\n十\nB\n",
     "print <<A, <<'B', \"表\\\";\nソ\\\nA\n十\nB\n",
     "1:20: in a Perl \"...\" or qq string\n2:1: in a Perl here-document, line end\n4:1: in a Perl <<'EOF' here-document: left alone\n"},
    {"a here-document in a call over lines",
     "foo(<<EOF, 'a');\n表\nEOF\nprint 'ソ';",
     "foo(<<EOF, 'a');\n表\\\nEOF\nprint 'ソ\\';",
     "2:1: in a Perl here-document, line end\n4:8: in a Perl '...' or q string\n"},
    {"a here-document with CR LF lines",
     "print <<EOF;\r\n表\r\nEOF\r\nprint 'ソ';",
     "print <<EOF;\r\n表\\\r\nEOF\r\nprint 'ソ\\';",
     "2:1: in a Perl here-document, line end\n4:8: in a Perl '...' or q string\n"},
    {"a terminator with blanks after it is none",
     "print <<EOF;\nEOF \n表\nEOF\n",
     "print <<EOF;\nEOF \n表\\\nEOF\n",
     "3:1: in a Perl here-document, line end\n"},
    {"POD",
     "=pod\n\nit's 表\n\n=cut\nprint 'ソ';",
     "=pod\n\nit's 表\n\n=cut\nprint 'ソ\\';",
     "3:6: in Perl POD: left alone\n6:8: in a Perl '...' or q string\n"},
    {"=begin and =end, up to =cut",
     "my $x = 1;\n=begin comment\n\nit's 表\n\n=end comment\n\n=cut\nprint \"ソ\";",
     "my $x = 1;\n=begin comment\n\nit's 表\n\n=end comment\n\n=cut\nprint \"ソ\\\";",
     "4:6: in Perl POD: left alone\n9:8: in a Perl \"...\" or qq string\n"},
    {"POD after a block",
     "sub f { 1 }\n=head1 NAME\n\n表\n\n=cut\n",
     "sub f { 1 }\n=head1 NAME\n\n表\n\n=cut\n",
     "4:1: in Perl POD: left alone\n"},
    {"= after a term at the start of a line",
     "my $x\n= '表';",
     "my $x\n= '表\\';",
     "2:4: in a Perl '...' or q string\n"},
    {"__END__",
     "print \"表\";\n__END__\nit's ソ\n",
     "print \"表\\\";\n__END__\nit's ソ\n",
     "1:8: in a Perl \"...\" or qq string\n3:6: in the Perl data after __END__ or __DATA__: left alone\n"},
    {"__DATA__",
     "print <DATA>;\n__DATA__\n表\n",
     "print <DATA>;\n__DATA__\n表\n",
     "3:1: in the Perl data after __END__ or __DATA__: left alone\n"},
    {"comments",
     "# it's 表\nprint 'a'; # don't ソ\nprint '十';",
     "# it's 表\nprint 'a'; # don't ソ\nprint '十\\';",
     "1:8: in a Perl comment: left alone\n2:20: in a Perl comment: left alone\n3:8: in a Perl '...' or q string\n"},
    {"# as a delimiter, and a comment after a blank",
     "print q#表#, q #it's ソ\n(十);",
     "print q#表\\#, q #it's ソ\n(十\\);",
     "1:9: in a Perl '...' or q string\n1:22: in a Perl comment: left alone\n2:2: in a Perl '...' or q string\n"},
    {"divisions are no regexes",
     "my $r = $a / 2; my $s = $b / 3; print \"表\", 10 / 5;",
     "my $r = $a / 2; my $s = $b / 3; print \"表\\\", 10 / 5;",
     "1:40: in a Perl \"...\" or qq string\n"},
    {"a regex after a block",
     "if ($x) { 1 }\n/表/ and print;",
     "if ($x) { 1 }\n/表\\/ and print;",
     "2:2: in a Perl regex\n"},
    {"a division after an anonymous hash and a subscript",
     "my $h = { a => 1 } / 2 + $h{s} / 2; print '表';",
     "my $h = { a => 1 } / 2 + $h{s} / 2; print '表\\';",
     "1:44: in a Perl '...' or q string\n"},
    {"s and y as hash keys",
     "my $v = $h{s} / $h{ y } / 2; print '表';",
     "my $v = $h{s} / $h{ y } / 2; print '表\\';",
     "1:37: in a Perl '...' or q string\n"},
    {"quote words before =>",
     "my %h = (q => 1, y => 2, s\n=> '表');",
     "my %h = (q => 1, y => 2, s\n=> '表\\');",
     "2:5: in a Perl '...' or q string\n"},
    {"$#array and $#{...}",
     "my $n = $#list + $#{$r}; print \"表\"; # ソ",
     "my $n = $#list + $#{$r}; print \"表\\\"; # ソ",
     "1:33: in a Perl \"...\" or qq string\n1:40: in a Perl comment: left alone\n"},
    {"a key/value slice",
     "my %s = %h{'a', 'b'}; print '表';",
     "my %s = %h{'a', 'b'}; print '表\\';",
     "1:30: in a Perl '...' or q string\n"},
    {"the old package separator",
     "$main'x = '表'; print $main'x, 'ソ';",
     "$main'x = '表\\'; print $main'x, 'ソ\\';",
     "1:12: in a Perl '...' or q string\n1:33: in a Perl '...' or q string\n"},
    {"a keyword before a quote",
     "print'表'; print join'ソ', 1, 2;",
     "print'表\\'; print join'ソ\\', 1, 2;",
     "1:7: in a Perl '...' or q string\n1:23: in a Perl '...' or q string\n"},
    {"split with a regex",
     "my @f = split /表/, $line;",
     "my @f = split /表\\/, $line;",
     "1:16: in a Perl regex\n"},
    {"print to a handle",
     "print STDERR /表/ ? 1 : 0; print $fh /ソ/; print $n / 2, '十';",
     "print STDERR /表\\/ ? 1 : 0; print $fh /ソ\\/; print $n / 2, '十\\';",
     "1:15: in a Perl regex\n1:39: in a Perl regex\n1:59: in a Perl '...' or q string\n"},
    {"a here-document after a handle",
     "print $fh <<EOF;\n表\nEOF\n",
     "print $fh <<EOF;\n表\\\nEOF\n",
     "2:1: in a Perl here-document, line end\n"},
    {"a here-document after a subroutine",
     "croak <<EOF;\n表\nEOF\ndie << \"END\";\nソ\nEND\n",
     "croak <<EOF;\n表\\\nEOF\ndie << \"END\";\nソ\\\nEND\n",
     "2:1: in a Perl here-document, line end\n5:1: in a Perl here-document, line end\n"},
    {"shifts are no here-documents",
     "my $x = 1 << 2; my $y = $x <<$z; print '表';",
     "my $x = 1 << 2; my $y = $x <<$z; print '表\\';",
     "1:41: in a Perl '...' or q string\n"},
    {"a prototype",
     "sub max ($;$) { '表' } sub min (\\@) { \"ソ\" }",
     "sub max ($;$) { '表\\' } sub min (\\@) { \"ソ\\\" }",
     "1:18: in a Perl '...' or q string\n1:40: in a Perl \"...\" or qq string\n"},
    {"a signature",
     "sub f ($x, $y = '表') { 1 }",
     "sub f ($x, $y = '表\\') { 1 }",
     "1:18: in a Perl '...' or q string\n"},
    {"a q that names a subroutine",
     "sub q { 1 } print q(表), &q(1);",
     "sub q { 1 } print q(表\\), &q(1);",
     "1:21: in a Perl '...' or q string\n"},
    {"a method named s",
     "$obj->s('表'); $obj->y(\"ソ\");",
     "$obj->s('表\\'); $obj->y(\"ソ\\\");",
     "1:10: in a Perl '...' or q string\n1:25: in a Perl \"...\" or qq string\n"},
    {"a file test",
     "my $size = -s $file; print '表', -s _ / 2;",
     "my $size = -s $file; print '表\\', -s _ / 2;",
     "1:29: in a Perl '...' or q string\n"},
    {"shift // 0 is no regex",
     "my $x = shift // 0; print \"表\";",
     "my $x = shift // 0; print \"表\\\";",
     "1:28: in a Perl \"...\" or qq string\n"},
    {"a label",
     "LINE: while (1) { last LINE } print '表';",
     "LINE: while (1) { last LINE } print '表\\';",
     "1:38: in a Perl '...' or q string\n"},
    {"a glob",
     "my @f = <表*.txt>; my $l = <STDIN>;",
     "my @f = <表\\*.txt>; my $l = <STDIN>;",
     "1:10: in a Perl <...> glob\n"},
    {"a format",
     "format STDOUT =\n@<<< 表\n$x\n.\nprint 'ソ';",
     "format STDOUT =\n@<<< 表\n$x\n.\nprint 'ソ\\';",
     "2:6: in a Perl format: left alone\n5:8: in a Perl '...' or q string\n"},
    {"a character in code",
     "my $x = 1; 表",
     "my $x = 1; 表",
     "1:12: in Perl code: left alone\n"},
    {"the author's escape right after the character",
     "print \"表\\n\";",
     "print \"表\\\\n\";",
     "1:8: in a Perl \"...\" or qq string, backslash follows, never converted\n"},
};

// Ties the table to TEST_P and holds no state of its own, so no row depends on another or on the
// order they run in.
class PerlSnippet : public testing::TestWithParam<Snippet> {};

TEST_P(PerlSnippet, ConvertsAndClassifiesAsPerlReadsIt)
{
    // The C table goes through the same helper with "c", so both languages are held to the same
    // checks; only the rule name and the table differ.
    syntaxtest::expectSnippet("perl", GetParam());
}

// The test names take the row's index in the table, so a row put in the middle renumbers the ones
// after it. Append rows if names are used in a filter.
INSTANTIATE_TEST_SUITE_P(Table, PerlSnippet, testing::ValuesIn(kSnippets));

// Converting must be repeatable: a second pass over its own output may not add a second backslash.
// The sample has one character before a closing quote, one before the author's own escape, one
// before a closing bracket and one before the line end of a here-document.
TEST(PerlRule, AConvertedTextStaysAsItIs)
{
    // The last argument, true, says the text was never converted, so a backslash already there is
    // the author's. In "表\n" the bytes 95 5C 5C 6E gain one more 5C, and perl then reads an
    // escaped backslash followed by its newline escape.
    const std::string once = converted("perl", sjis("print '表', \"表\\n\", q{ソ}, <<E;\nソ\nE\n"), true);
    EXPECT_EQ(once, sjis("print '表\\', \"表\\\\n\", q{ソ\\}, <<E;\nソ\\\nE\n"));
    // With false, a backslash right after the character counts as the one added before and nothing
    // changes. With true the same text would grow, since the added backslashes would be taken for
    // the author's.
    EXPECT_EQ(converted("perl", once, false), once);
}

// --- the bytes of a run in bulk, and one by one

// Real sources of the system's perl with 表 or ソ put in at every few bytes,
// when they are installed, and random Perl made of the bytes it decides on.
std::vector<std::string> bulkTexts()
{
    // The texts need not be valid Perl. The test that uses them only asks that two readings of the
    // same bytes agree, so broken quotes and unclosed brackets are welcome input.
    std::vector<std::string> texts;
    for (const Snippet& s : kSnippets)
        texts.push_back(sjis(s.input));
    // These paths belong to one perl release, so how much real source takes part depends on the
    // system. The table rows and the random texts do not depend on it.
    const char* const modules[] = {"/usr/share/perl/5.36/Text/Balanced.pm", "/usr/share/perl/5.36/Getopt/Long.pm",
                                   "/usr/share/perl/5.36/Test/More.pm", "/usr/share/perl/5.36/CPAN/Distribution.pm"};
    // The fixed seed makes the generator give the same numbers on every run, so a failing text
    // comes back when the test is run again. The module texts draw from the same generator first,
    // so a change in them also changes the random texts below.
    std::mt19937 rng(5036);
    for (const char* path : modules) {
        const std::string text = syntaxtest::readFile(path);
        std::string mixed;
        std::uniform_int_distribution<size_t> gap(1, 60);
        // The loop has no step of its own: it advances by n at the end of the body. A gap is at
        // least 1, so it always ends.
        for (size_t at = 0; at < text.size();) {
            // The last piece is cut to what is left, so at lands exactly on the size. With 100
            // bytes and gaps of 60 and 55, the second piece is 40 bytes long.
            const size_t n = std::min(gap(rng), text.size() - at);
            // The cut falls at any byte, so the character lands inside names, operators, strings
            // and comments alike. Both choices end in 5C, the byte that perl takes for a
            // backslash.
            mixed += text.substr(at, n) + (rng() % 2 ? "\x95\x5C" : "\x83\x5C");
            at += n;
        }
        texts.push_back(mixed);
    }
    // The pieces are chosen to form constructs when they meet: "<<E" with "\nE\n" opens and closes
    // a here-document, "q" with "#" makes a quote with # as its delimiter, "s {" with "} {" makes
    // a substitution in two pairs. The last ones test the character boundaries: a lone 95 takes
    // the first byte of the next piece as its second, and in 95 40 or 83 7B the second byte looks
    // like Perl's @ or {, though it belongs to the character.
    static const char* const pieces[] = {
        "'", "\"", "`", "\\", "/", "#", "\n", "\r\n", " ", "\t", "(", ")", "{", "}", "[", "]", "<", ">", "=", ";",
        ",", ":", "::", "$", "@", "%", "&", "*", "-", "+", "?", "q", "qq", "qw", "s", "m", "y", "tr", "x", "a", "1",
        "sub ", "print ", "split ", "shift", "prototype", "(\\@;$)", "__END__", "format F =\n", "\n.\n", "<<E",
        "<<'E'", "<<~E", "<<\"E\"", "<< \"E\"", "\nE\n", "\n=pod\n", "\n=cut\n", "=head1 X\n\n", "$#", "$'",
        "'s", "=>", "->", "$h{s}", "y =>", "s {", "} {", "#x\n", "q#", "\x95\x5C", "\x83\x5C", "\x8E\xA6", "\x95",
        "\xA1", "\x95@", "\x83{", "\x83}", "\x95`",
    };
    // Both ends of the distribution are included, hence the minus one: the largest index picked is
    // that of the last piece.
    std::uniform_int_distribution<size_t> pick(0, sizeof pieces / sizeof pieces[0] - 1);
    // Each round makes one independent text of 80 pieces, long enough for a construct opened early
    // to run over many others before it closes, and short enough that a failure can be read.
    for (int round = 0; round < 3000; ++round) {
        std::string soup;
        for (int k = 0; k < 80; ++k)
            soup += pieces[pick(rng)];
        texts.push_back(soup);
    }
    return texts;
}

// The rule under test may take a stretch of bytes in one go, while perlByteByByte is the plain
// reading it is measured against. A shortcut that skips a byte which should have ended the stretch
// shows up as a difference between the two.
TEST(PerlLexer, RunsTakenInBulkEqualTheirBytesOneByOne)
{
    const ConversionRule& bulk = syntaxtest::syntax("perl").rule(false);
    for (const std::string& text : bulkTexts()) {
        // Both readings of an existing backslash are tried, as the author's and as one added
        // before, because they take different decisions at the byte after a character.
        for (bool never : {false, true}) {
            const Transform t = never ? Transform::convertUnconverted : Transform::convert;
            // Both results are compared in hexadecimal, since raw Shift-JIS would be unreadable in
            // a failure message. ASSERT ends the test at the first text that differs, and the
            // message shows its first 200 bytes.
            ASSERT_EQ(showHex(rulechecks::passed(bulk, t, text, {})), showHex(rulechecks::passed(perlByteByByte(), t, text, {})))
                << showHex(text.substr(0, 200));
            // Equal output is not enough. A character in a comment and one in POD are both left
            // alone, so a lexer that confused the two would pass the comparison above and fail
            // only here, where the reports are compared.
            ASSERT_EQ(rulechecks::found(bulk, never, text, {}), rulechecks::found(perlByteByByte(), never, text, {}))
                << showHex(text.substr(0, 200));
        }
    }
}

// --- against perl

using syntaxtest::installed;
using syntaxtest::run;
using syntaxtest::ScratchFolder;
using syntaxtest::writeFile;

// What a backslash after the character does there, by what perl makes of
// the script as it stands and with a backslash after every character.
enum class Backslash {
    // In "表a" in double quotes perl reads 5C 61 as the bell escape, so the 5C is lost. Before a
    // closing quote the 5C escapes the quote, and the string does not end.
    needed,    // as it stands the script prints something else or fails
    // In '表a' perl keeps a backslash before an ordinary letter and reads two as one, so 95 5C 61
    // comes out both times. In a comment nothing is printed at all.
    harmless,  // perl reads \\ as one backslash there: either way the same
    // Under <<'EOF' perl undoes no escapes, so 95 5C 0A would become 95 5C 5C 0A.
    damages,   // perl takes the bytes as they are: one added is printed
};

struct Script {
    const char* what;
    const char* source;
    // Has to match the form showHex gives, byte for byte: two capital digits each, with one blank
    // between. Where a script prints a number it is the code of the digit, so a count of 1 is 31.
    const char* printed;  // what its author meant it to print, in hexadecimal
    // The class of the place where the character stands, not of the whole language: the same '...'
    // string is needed before its quote and harmless elsewhere.
    Backslash backslash;
};

// Backticks and qx print the command they would run.
#define COMMAND "BEGIN { *CORE::GLOBAL::readpipe = sub { $_[0] } } "

// Each script prints something that shows how perl read the character: a captured group, a y for a
// match, or the text itself. The tr row maps a to 95 and b to 5C, so both bytes must survive as
// two list entries. The POD row prints how many backslashes end the line, 1 as it stands and 2
// with one added. The readpipe override sits in a BEGIN block because perl must see it before it
// compiles the backticks after it. In the last group, a slash or quote word read wrongly would put
// the following string in the wrong range.
const Script kScripts[] = {
    {"'...' before its quote", "print '表';", "95 5C", Backslash::needed},
    {"'...' elsewhere", "print '表a';", "95 5C 61", Backslash::harmless},
    {"q() before its delimiter", "print q(表);", "95 5C", Backslash::needed},
    {"q() elsewhere", "print q(表a);", "95 5C 61", Backslash::harmless},
    {"qw before its delimiter", "print qw(a 表);", "61 95 5C", Backslash::needed},
    {"qw elsewhere", "print qw(表 a);", "95 5C 61", Backslash::harmless},
    {"\"...\"", "print \"表a\";", "95 5C 61", Backslash::needed},
    {"qq{}", "print qq{表n};", "95 5C 6E", Backslash::needed},
    {"a regex", "print 'x表y' =~ /(表)/;", "95 5C", Backslash::needed},
    {"qr{}", "my $r = qr{表}; print 'a表' =~ $r ? 1 : 0;", "31", Backslash::needed},
    {"m''", "print 'x表' =~ m'(表)';", "95 5C", Backslash::needed},
    {"s///", "my $x = 'a'; $x =~ s/a/表/; print $x;", "95 5C", Backslash::needed},
    {"s{} {}", "my $x = 'a'; $x =~ s{a} {表}; print $x;", "95 5C", Backslash::needed},
    {"tr", "print 'ab' =~ tr/ab/表/r;", "95 5C", Backslash::needed},
    {"y", "my $x = '表'; $x =~ y/表/ab/; print $x;", "61 62", Backslash::needed},
    {"backticks", COMMAND "print `表`;", "95 5C", Backslash::needed},
    {"qx{}", COMMAND "print qx{表};", "95 5C", Backslash::needed},
    {"qx''", COMMAND "print qx'表';", "95 5C", Backslash::needed},
    {"<<\"EOF\"", "print <<\"EOF\";\n表\nEOF\n", "95 5C 0A", Backslash::needed},
    {"<<EOF", "print <<EOF;\n表\nEOF\n", "95 5C 0A", Backslash::needed},
    {"<<~EOF", "print <<~EOF;\n  表\n  EOF\n", "95 5C 0A", Backslash::needed},
    {"<<'EOF'", "print <<'EOF';\n表\nEOF\n", "95 5C 0A", Backslash::damages},
    {"POD, as Pod::Text shows it: the backslashes that end its line",
     "use Pod::Text; my $p = Pod::Text->new; $p->output_string(\\my $t); $p->parse_file($0);"
     " print $t =~ /^\\s*x.*?(\\\\+)$/m ? length $1 : 0;\n\n=pod\n\nx表\n\n=cut\n",
     "31", Backslash::damages},
    {"__DATA__", "print <DATA>;\n__DATA__\n表\n", "95 5C 0A", Backslash::damages},
    {"__END__", "print <main::DATA>;\n__END__\n表\n", "95 5C 0A", Backslash::damages},
    {"a format", "format STDOUT =\n表\n.\nwrite;", "95 5C 0A", Backslash::damages},
    {"a comment", "# 表\nprint 'a';", "61", Backslash::harmless},
    // Where perl's reading of the code decides a range.
    {"divisions", "print 10 / 2, '表', 4 / 2;", "35 95 5C 32", Backslash::needed},
    {"a regex after a block", "$_ = 'a表'; if (1) { }\n/表/ and print 'y';", "79", Backslash::needed},
    {"s as a hash key", "my %h = (s => 4); print $h{s} / 2, '表';", "32 95 5C", Backslash::needed},
    {"q before =>", "my %h = (q => '表'); print $h{q};", "95 5C", Backslash::needed},
    {"$#array", "my @a = (1, 2); print $#a, '表'; # '", "31 95 5C", Backslash::needed},
    {"the old package separator", "$main'x = '表'; print $main'x;", "95 5C", Backslash::needed},
    {"a here-document after a declared subroutine", "sub say_it { print @_ } say_it <<EOF;\n表\nEOF\n", "95 5C 0A",
     Backslash::needed},
    {"a regex after a handle", "$_ = '表'; print STDOUT /表/ ? 'y' : 'n';", "79", Backslash::needed},
    {"a prototype", "sub f($;$) { '表' } print f(1);", "95 5C", Backslash::needed},
    {"a q that names a subroutine", "sub q { 'n' } print q(表);", "95 5C", Backslash::needed},
};

#undef COMMAND

// Carries one Script per test. Each test makes its own scratch folder, so the scripts share no
// files.
class PerlByPerl : public testing::TestWithParam<Script> {};

// Runs perl on three forms of the script: converted, as it stands, and with a backslash after
// every character. The first must print the author's text whatever the class; the other two prove
// the class given in the table.
TEST_P(PerlByPerl, TheConvertedScriptPrintsWhatItsAuthorMeant)
{
    if (!installed("perl"))
        GTEST_SKIP() << "perl is not installed";
    const Script& s = GetParam();
    const ScratchFolder folder;
    // Writes the script, runs it and returns its output in hexadecimal. A non-zero exit gives a
    // text that can never equal a hexadecimal one, so a script perl refuses to compile counts as
    // printing something else.
    const auto printed = [&](const std::string& script) {
        writeFile(folder / "s.pl", script);
        // The slash binds tighter than the plus, so the redirection is joined to the file name as
        // one string and the shell separates them again. Perl's messages are dropped; failure is
        // told by the exit status.
        const syntaxtest::Run out = run("perl " + folder / "s.pl 2>/dev/null");
        return out.status == 0 ? showHex(out.out) : std::string("(perl fails)");
    };
    const std::string text = sjis(s.source);
    // Holds for the damages rows as well: there the conversion has to leave the character alone to
    // pass.
    EXPECT_EQ(printed(converted("perl", text, true)), s.printed);
    const std::string asItStands = printed(text);
    // The second true asks for a backslash after every character, even where the rule would leave
    // one alone. The needed case does not look at this result.
    const std::string everywhere = printed(converted("perl", text, true, true));
    // Every value of Backslash has its case here. A value added to the enum without one would
    // leave only the check of the converted script.
    switch (s.backslash) {
    case Backslash::needed:
        EXPECT_NE(asItStands, s.printed);
        break;
    // Both forms must print the same text, which is what makes the added backslash a matter of
    // indifference there.
    case Backslash::harmless:
        EXPECT_EQ(asItStands, s.printed);
        EXPECT_EQ(everywhere, s.printed);
        break;
    // The pair of checks shows that the backslash itself does the harm: the script is right as it
    // stands and wrong once one is added.
    case Backslash::damages:
        EXPECT_EQ(asItStands, s.printed);
        EXPECT_NE(everywhere, s.printed);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, PerlByPerl, testing::ValuesIn(kScripts));

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Script. Without it a failing parameter would be shown as the raw bytes of the struct.
void PrintTo(const Script& s, std::ostream* os)
{
    *os << s.what;
}

}  // namespace
