// Texts the filter must refuse, one of each kind, beside the near misses it
// must convert as usual: the one table that the rule's own test and the
// tests of the program (standard output, -i, --check) run through.
#pragma once

#include <string>

#include "filter/Refusal.h"
#include "tests/support/HexBytes.h"

namespace refusals {

struct Case {
    const char* what;
    std::string text;
    Refusal refusal;
    const char* mentions;  // in the message of a refusal
    // The file's name where it tells the language; without one the text is
    // named source.txt, and standard input decides alike.
    const char* name = nullptr;
};

inline std::string withNul(std::string text, size_t at)
{
    text[at] = '\0';
    return text;
}

// 95 5C is 表 and 83 5C ソ in Shift-JIS; E3 81 82 is あ in UTF-8, 3042 in UTF-16/32.
// The EUC-JP, GBK and Big5 texts are what iconv makes of the characters in
// their comments.
inline const Case table[] = {
    {"UTF-8 mark", "\xEF\xBB\xBFs = \"\xE3\x81\x82\"\n", Refusal::utf8Mark, "UTF-8 byte-order mark"},
    {"UTF-16LE mark", hexBytes("FF FE 22 00 42 30 22 00 0A 00"), Refusal::utf16leMark,
     "UTF-16LE byte-order mark"},
    {"UTF-16BE mark", hexBytes("FE FF 00 22 30 42 00 22 00 0A"), Refusal::utf16beMark,
     "UTF-16BE byte-order mark"},
    {"UTF-32LE mark", hexBytes("FF FE 00 00 22 00 00 00 42 30 00 00 22 00 00 00"),
     Refusal::utf32leMark, "UTF-32LE byte-order mark"},
    {"UTF-32BE mark", hexBytes("00 00 FE FF 00 00 00 22 00 00 30 42 00 00 00 22"),
     Refusal::utf32beMark, "UTF-32BE byte-order mark"},
    // print("あ")
    {"UTF-16LE without a mark",
     hexBytes("70 00 72 00 69 00 6E 00 74 00 28 00 22 00 42 30 22 00 29 00 0A 00"),
     Refusal::utf16le, "UTF-16LE"},
    {"UTF-16BE without a mark",
     hexBytes("00 70 00 72 00 69 00 6E 00 74 00 28 00 22 30 42 00 22 00 29 00 0A"),
     Refusal::utf16be, "UTF-16BE"},
    {"UTF-32LE without a mark", hexBytes("22 00 00 00 42 30 00 00 22 00 00 00 0A 00 00 00"),
     Refusal::utf32le, "UTF-32LE"},
    {"UTF-32BE without a mark", hexBytes("00 00 00 22 00 00 30 42 00 00 00 22 00 00 00 0A"),
     Refusal::utf32be, "UTF-32BE"},
    {"UTF-8 with a character beyond ASCII", "print \"\xE3\x81\x82\\n\";\n", Refusal::utf8, "UTF-8"},
    {"UTF-8 of Latin-1 letters only", "print(\"caf\xC3\xA9\")\n", Refusal::utf8, "UTF-8"},
    {"Python coding line, Emacs style", "# -*- coding: cp932 -*-\nprint(\"\x83\x5C\")\n",
     Refusal::codingLine, "coding line"},
    {"Ruby magic comment on line 2", "#!/usr/bin/env ruby\n# encoding: Windows-31J\nputs '\x83\x5C'\n",
     Refusal::codingLine, "coding line"},
    {"Vim style coding line", "# vim: set fileencoding=shift_jis :\ns = '\x83\x5C'\n",
     Refusal::codingLine, "coding line"},
    {"PHP declare", "<?php\nDeclare(Encoding = 'SJIS');\necho \"\x83\x5C\";\n", Refusal::phpDeclare,
     "declare(encoding"},
    {"Perl use encoding", "use strict;\nuse encoding 'cp932';\nprint \"\x83\x5C\";\n",
     Refusal::perlUseEncoding, "use encoding"},
    // printf("ファイルがありません\n"); ん is A4 F3, and F3 5C a Shift-JIS pair.
    {"EUC-JP", "printf(\"\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB\xA4\xAC\xA4\xA2\xA4\xEA\xA4\xDE\xA4\xBB"
               "\xA4\xF3\\n\");\n",
     Refusal::eucJp, "EUC-JP"},
    {"EUC-JP with JIS X 0212", "s = '\x8F\xB0\xA1\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB'\n",  // 丂ファイル
     Refusal::eucJp, "EUC-JP"},
    {"GBK", "\xB4\xED\xCE\xF3\\n\n", Refusal::gbk, "GBK"},                                   // 错误\n
    // printf("錯誤：不支援的功能\n"); 功 is A5 5C, a 0x5C trail of Big5's own.
    {"Big5", "printf(\"\xBF\xF9\xBB\x7E\xA1\x47\xA4\xA3\xA4\xE4\xB4\xA9\xAA\xBA\xA5\x5C\xAF\xE0\\n\");\n",
     Refusal::big5, "Big5"},
    {"PHP declare after strict_types",
     "<?php\ndeclare(strict_types=1, encoding='SJIS');\necho \"\x83\x5C\";\n", Refusal::phpDeclare,
     "declare(encoding"},
    {"PHP declare after ticks, a carrier's name",
     "<?php\ndeclare(ticks=1, encoding=\"SJIS-Mobile#DOCOMO\");\necho \"\x83\x5C\";\n",
     Refusal::phpDeclare, "declare(encoding"},
    {"Perl use encoding in parentheses", "use encoding ('cp932', Filter => 1);\nprint \"\x83\x5C\";\n",
     Refusal::perlUseEncoding, "use encoding"},
    {"Perl use encoding by an alias pattern", "use encoding q(IBM-932), Filter => 1;\nprint \"\x83\x5C\";\n",
     Refusal::perlUseEncoding, "use encoding"},
    {"Ruby MacJapan", "# coding: MacJapan\nputs '\x83\x5C'\n", Refusal::codingLine, "coding line"},
    {"Ruby, a blank before the colon", "# -*- coding : sjis -*-\nputs '\x83\x5C'\n", Refusal::codingLine,
     "coding line"},
    {"Python x_mac_japanese", "# coding: x-mac-japanese\nprint('\x83\x5C')\n", Refusal::codingLine,
     "coding line", "tool.py"},

    {"ASCII only", "print(\"hello\\n\")\n", Refusal::none, nullptr},
    {"Shift-JIS with half-width kana", "s = '\xB1\xB2\xB3' + \"\x95\x5C\"\n", Refusal::none, nullptr},
    {"Shift-JIS that starts like UTF-8", "\xE3\x81\x82 \"\x95\x5C\"\n", Refusal::none, nullptr},
    {"Shift-JIS with invalid bytes", "\"\x95\x5C\x80\xFD\xFF\" \x81", Refusal::none, nullptr},
    {"a coding line naming UTF-8 on a Shift-JIS file", "# coding: utf-8\ns = \"\x95\x5C\"\n",
     Refusal::none, nullptr},
    {"a coding line naming EUC-JP on a Shift-JIS file", "# -*- coding: euc-jp -*-\ns = \"\x95\x5C\"\n",
     Refusal::none, nullptr},
    {"a coding line on line 3", "#!/usr/bin/python\n\n# coding: cp932\ns = \"\x95\x5C\"\n",
     Refusal::none, nullptr},
    {"a Shift-JIS name outside a comment", "coding = 'cp932'\ns = \"\x95\x5C\"\n", Refusal::none,
     nullptr},
    {"PHP declare naming UTF-8", "<?php\ndeclare(encoding='UTF-8');\necho \"\x95\x5C\";\n",
     Refusal::none, nullptr},
    {"Perl use encoding in a comment", "# use encoding 'cp932';\nprint \"\x95\x5C\";\n", Refusal::none,
     nullptr},
    {"a Perl script with an editor's coding line",
     "#!/usr/bin/perl\n# -*- coding: shift_jis -*-\nprint \"\x95\x5C\\n\";\n", Refusal::none, nullptr},
    {"a shell script with a vim mode line",
     "#!/bin/sh\n# vim: set fileencoding=cp932 :\necho \"\x95\x5C\"\n", Refusal::none, nullptr},
    {"a Perl file by its name", "# -*- coding: cp932 -*-\nprint \"\x95\x5C\\n\";\n", Refusal::none,
     nullptr, "tool.pl"},
    {"a C file by its name", "// vim: set fileencoding=cp932 :\n#include <stdio.h>\nputs(\"\x95\x5C\");\n",
     Refusal::none, nullptr, "main.c"},
    {"a Python coding line after a line of code", "import sys\n# coding: cp932\ns = \"\x95\x5C\"\n",
     Refusal::none, nullptr},
    {"a Ruby magic comment after a comment line", "# frozen\n# coding: sjis\ns = \"\x95\x5C\"\n",
     Refusal::none, nullptr, "lib.rb"},
    {"PHP declare in a Perl script", "#!/usr/bin/perl\n# declare(encoding='SJIS');\nprint \"\x95\x5C\";\n",
     Refusal::none, nullptr},
    // CF B2 C5 BD and D1 95 are valid UTF-8 (ϲŽ and ѕ) and valid code page 932.
    {"half-width katakana that forms UTF-8", "name = \"\xCF\xB2\xC5\xBD\"\n", Refusal::none, nullptr},
    {"half-width katakana and 表 that form UTF-8", "x = \"\xD1\x95\x5C\"\n", Refusal::none, nullptr},
    {"Shift-JIS forming UTF-8 of a C1 control", "x = \"\xC2\x95\x5C\"\n", Refusal::none, nullptr},
    // か゚ (82 F5) is JIS X 0213's, not code page 932's; the text is valid GBK too.
    {"Shift_JIS-2004", "s = \"\x82\xF5\x95\x5C\x83\x5C\"\n", Refusal::none, nullptr},
    {"a stray NUL in Shift-JIS text",
     withNul("s = \"\x95\x5C\"; t = \"\x83\x5C\x8E\xA6\"; /* a comment of some length */ x\n", 11),
     Refusal::none, nullptr},
};

}  // namespace refusals
