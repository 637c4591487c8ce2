// The refusal rule on its own: the table of kinds and near misses, taken
// whole and in two pieces split anywhere, and what a head alone may show;
// the language a name and a #! line tell; the encodings' tables against the
// system's iconv, and the names of Shift-JIS against each language's own
// interpreter where it is installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "filter/Language.h"
#include "filter/MultiByte.h"
#include "filter/Refusal.h"
#include "tests/filter/RefusalCases.h"

#ifndef _WIN32
#include <iconv.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace {

const unsigned char* bytesOf(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

Language languageOfCase(const refusals::Case& c)
{
    return languageOf(c.name ? c.name : "", bytesOf(c.text), c.text.size());
}

Refusal decide(const std::string& text, bool complete, Language language = Language::unknown)
{
    return refusalOf(bytesOf(text), text.size(), complete, language);
}

TEST(Refusal, EveryKindAndEveryNearMiss)
{
    for (const refusals::Case& c : refusals::table) {
        EXPECT_EQ(decide(c.text, true, languageOfCase(c)), c.refusal) << c.what;
        if (c.mentions) {
            EXPECT_NE(std::string(describeRefusal(c.refusal)).find(c.mentions), std::string::npos)
                << c.what;
        }
    }
}

// Sequences, units and lines cut between two pieces decide as whole.
TEST(Refusal, PiecesSplitAnywhereDecideAsTheWhole)
{
    for (const refusals::Case& c : refusals::table) {
        const Language language = languageOfCase(c);
        for (size_t cut = 0; cut <= c.text.size(); ++cut) {
            RefusalCheck check;
            check.take(bytesOf(c.text), cut);
            check.take(bytesOf(c.text) + cut, c.text.size() - cut);
            EXPECT_EQ(check.decide(true, language), c.refusal) << c.what << ", cut at " << cut;
        }
    }
}

TEST(Refusal, WhatAHeadShows)
{
    struct Row {
        const char* what;
        std::string text;
        bool complete;
        Refusal refusal;
    };
    const Row rows[] = {
        {"UTF-8 cut inside a character may go on", "\"\xE3\x81\x82\xE3\x81", false, Refusal::utf8},
        {"the same as a whole text is no UTF-8", "\"\xE3\x81\x82\xE3\x81", true, Refusal::none},
        {"UTF-16LE cut inside a surrogate pair may go on", hexBytes("0A 00 3D D8"), false,
         Refusal::utf16le},
        {"the same as a whole text is no UTF-16", hexBytes("0A 00 3D D8"), true, Refusal::none},
        {"UTF-16LE with a pair", hexBytes("0A 00 3D D8 01 DE"), true, Refusal::utf16le},
        {"a whole text of odd length is no UTF-16", hexBytes("0A 00 42 30 0A"), true, Refusal::none},
        {"a lone low surrogate is no UTF-16", hexBytes("0A 00 00 DE"), true, Refusal::none},
        {"NUL bytes on both sides alike are no UTF-16", hexBytes("22 00 95 5C 00 22"), true,
         Refusal::none},
        {"an overlong form is no UTF-8", "\"\xC0\xAF\"", true, Refusal::none},
        {"a surrogate in UTF-8 form is no UTF-8", "\"\xED\xA0\x80\"", true, Refusal::none},
        {"beyond U+10FFFF is no UTF-8", "\"\xF4\x90\x80\x80\"", true, Refusal::none},
        {"four-byte UTF-8", "\"\xF0\x9F\x98\x80\"", true, Refusal::utf8},
        {"the empty text", "", true, Refusal::none},
        // んん in EUC-JP, then the lead of a third character: a head may go
        // on, a whole text ends inside the character.
        {"EUC-JP cut inside a character may go on", "\"\xA4\xF3\xA4\xF3\xA4", false, Refusal::eucJp},
        {"the same as a whole text is no EUC-JP", "\"\xA4\xF3\xA4\xF3\xA4", true, Refusal::none},
        {"EUC-JP cut inside JIS X 0212 may go on", "\"\xA4\xF3\x8F\xB0", false, Refusal::eucJp},
        // Code page 932 at a cut: a lead byte at the end of a head.
        {"Shift-JIS cut after a lead byte", "\"\x95\x5C\x95", false, Refusal::none},
        // The user-defined area of code page 932 is no Shift-JIS character,
        // so this reads as GBK's 错误; as a head it says the same.
        {"GBK as a head", "\xB4\xED\xCE\xF3\\n", false, Refusal::gbk},
    };
    for (const Row& row : rows)
        EXPECT_EQ(decide(row.text, row.complete), row.refusal) << row.what;
}

// Marks and declarations are looked for in the head only; the NUL and
// UTF-8 tests count every byte taken.
TEST(Refusal, DeclarationsBeyondTheHeadAreNotSeen)
{
    std::string text(kRefusalHead, 'a');
    text += "\nuse encoding 'cp932';\n";
    EXPECT_EQ(decide(text, true), Refusal::none);
    text = std::string(kRefusalHead, 'a') + "\"\xE3\x81\x82\"";
    EXPECT_EQ(decide(text, true), Refusal::utf8);
}

// Each declaration counts for the language that honours it and for a text
// of unknown language, never for another.
TEST(Refusal, DeclarationsCountForTheirLanguage)
{
    struct Row {
        const char* text;
        Refusal refusal;
        std::vector<Language> honouring;
    };
    const Row rows[] = {
        {"# coding: cp932\ns = '\x95\x5C'\n", Refusal::codingLine, {Language::python, Language::ruby}},
        // Only Python reads line 2 after a comment; only Ruby takes any case.
        {"# a comment\n# coding: cp932\n", Refusal::codingLine, {Language::python}},
        {"# CODING: cp932\n", Refusal::codingLine, {Language::ruby}},
        {"# coding = cp932\n", Refusal::codingLine, {Language::ruby}},
        {"<?php declare(encoding='cp932'); ?>\n", Refusal::phpDeclare, {Language::php}},
        {"use encoding 'cp932', Filter => 1;\n", Refusal::perlUseEncoding, {Language::perl}},
    };
    const Language all[] = {Language::perl, Language::php, Language::c, Language::sh,
                            Language::python, Language::ruby};
    for (const Row& row : rows) {
        EXPECT_EQ(decide(row.text, true, Language::unknown), row.refusal) << row.text;
        for (Language language : all) {
            bool honours = false;
            for (Language h : row.honouring)
                honours = honours || h == language;
            EXPECT_EQ(decide(row.text, true, language), honours ? row.refusal : Refusal::none)
                << row.text << " in " << languageName(language);
        }
    }
}

TEST(Language, ByNameAndFirstLine)
{
    struct Row {
        const char* name;
        const char* head;
        Language language;
    };
    const Row rows[] = {
        {"a.pl", "", Language::perl},         {"lib/A.pm", "", Language::perl},
        {"t/basic.t", "", Language::perl},    {"form.cgi", "", Language::perl},
        {"index.php", "", Language::php},     {"page.phtml", "", Language::php},
        {"header.inc", "", Language::php},    {"main.c", "", Language::c},
        {"x.h", "", Language::c},             {"x.cc", "", Language::c},
        {"x.cpp", "", Language::c},           {"x.cxx", "", Language::c},
        {"x.hpp", "", Language::c},           {"x.hh", "", Language::c},
        {"run.sh", "", Language::sh},         {"run.bash", "", Language::sh},
        {"tool.py", "", Language::python},    {"task.rb", "", Language::ruby},
        {"C:\\SRC\\MAIN.C", "", Language::c}, {"notes.txt", "", Language::unknown},
        {"", "", Language::unknown},          {"Makefile", "", Language::unknown},
        {"dir.pl/file", "", Language::unknown},
        {"archive.tar.gz", "", Language::unknown},
        {"", "#!/usr/bin/perl -w\n", Language::perl},
        {"", "#! /usr/local/bin/perl5.36\n", Language::perl},
        {"", "#!/usr/bin/php\n", Language::php},
        {"", "#!/bin/sh\n", Language::sh},
        {"", "#!/bin/bash -e\r\n", Language::sh},
        {"", "#!/bin/dash\n", Language::sh},
        {"", "#!/bin/ksh93\n", Language::sh},
        {"", "#!/usr/bin/python3.11\n", Language::python},
        {"", "#!/usr/bin/env python3\n", Language::python},
        {"", "#!/usr/bin/env -S ruby -w\n", Language::ruby},
        {"", "#!/usr/bin/env LANG=C perl\n", Language::perl},
        {"", "#!/usr/bin/awk -f\n", Language::unknown},
        {"", "#!/usr/bin/env\n", Language::unknown},
        {"", "# !/bin/sh\n", Language::unknown},
        {"", "<?php\necho 1;\n", Language::php},
        {"", "<?PHP echo 1;", Language::php},
        {"", "<?xml version=\"1.0\"?>\n", Language::unknown},
        // The interpreter that runs it decides over the name.
        {"tool.sh", "#!/usr/bin/perl\n", Language::perl},
        {"tool.py", "#!/usr/bin/awk -f\n", Language::python},
    };
    for (const Row& row : rows) {
        const std::string head = row.head;
        EXPECT_EQ(languageOf(row.name, bytesOf(head), head.size()), row.language)
            << "'" << row.name << "' '" << row.head << "'";
    }
}

#ifndef _WIN32
// The tables against the system's iconv, another implementation than the
// codecs they were made from: every pair after a lead byte (code page 932
// less its user-defined area, which iconv decodes to private use).
struct IconvOracle {
    explicit IconvOracle(const char* encoding) : cd(iconv_open("UTF-8", encoding)) {}
    ~IconvOracle()
    {
        if (available())
            iconv_close(cd);
    }
    bool available() const { return cd != reinterpret_cast<iconv_t>(-1); }
    bool decodes(const std::string& bytes)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string copy = bytes;
        char out[16];
        char* in = &copy[0];
        size_t inLeft = copy.size(), outLeft = sizeof out;
        char* o = out;
        return iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    }
    iconv_t cd;
};

TEST(MultiByte, TablesAgreeWithTheSystemsIconv)
{
    struct Row {
        const char* iconvName;
        MultiByte encoding;
        const char* prefix;  // EUC-JP's 0x8F before JIS X 0212
    };
    const Row rows[] = {
        {"CP932", MultiByte::cp932, ""},
        {"EUC-JP", MultiByte::eucJp, ""},
        {"EUC-JP", MultiByte::eucJp, "\x8F"},
        {"GBK", MultiByte::gbk, ""},
    };
    for (const Row& row : rows) {
        IconvOracle oracle(row.iconvName);
        if (!oracle.available()) {
            std::printf("iconv has no %s; its table is not compared\n", row.iconvName);
            continue;
        }
        const bool euc0212 = *row.prefix != 0;
        int differences = 0;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            if (oracle.decodes(std::string(row.prefix) + static_cast<char>(lead)))
                continue;  // a character of its own
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                const unsigned code = lead << 8 | trail;
                if (row.encoding == MultiByte::cp932 && code >= 0xF040 && code <= 0xF9FC)
                    continue;
                const std::string pair = std::string(row.prefix) + static_cast<char>(lead) +
                                         static_cast<char>(trail);
                if (assignsCode(row.encoding, code, euc0212) != oracle.decodes(pair) &&
                    ++differences <= 5)
                    ADD_FAILURE() << row.iconvName << (euc0212 ? " 0212 " : " ") << std::hex << code;
            }
        }
    }
}

// Runs a program over the names, one a line on its standard input, and
// reads one answer a line: 1 where it decodes Shift-JIS under that name.
// Empty when the program cannot run.
std::vector<bool> interpreterAnswers(const std::string& command, const std::vector<std::string>& names)
{
    char path[] = "/tmp/quenwick-names-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    std::string list;
    for (const std::string& name : names)
        list += name + "\n";
    const bool written = write(fd, list.data(), list.size()) == static_cast<ssize_t>(list.size());
    close(fd);
    std::vector<bool> answers;
    FILE* p = written ? popen((command + " < " + path + " 2>/dev/null").c_str(), "r") : nullptr;
    if (p) {
        for (int c; (c = std::fgetc(p)) != EOF;)
            if (c == '0' || c == '1')
                answers.push_back(c == '1');
        if (pclose(p) != 0)
            answers.clear();
    }
    unlink(path);
    return answers.size() == names.size() ? answers : std::vector<bool>{};
}

// The names each language knows Shift-JIS by, asked of its interpreter:
// its own list of names and aliases, and spellings around them, each
// declared the way the language declares it.
TEST(Refusal, ShiftJisNamesAsEachInterpreterHasThem)
{
    const std::vector<std::string> spellings = {
        "shift_jis", "Shift_JIS", "shift-jis", "SHIFT-JIS", "shiftjis", "sjis", "SJIS", "s_jis",
        "s-jis", "s.jis", "x-sjis", "x_sjis", "csshiftjis", "cp932", "CP932", "cp-932", "ms932",
        "MS932", "ms_kanji", "mskanji", "ms-kanji", "932", "ibm-932", "windows-932", "windows-31j",
        "Windows-31J", "cswindows31j", "pck", "PCK", "macjapanese", "MacJapanese", "MacJapan",
        "x-mac-japanese", "x_mac_japanese", "mac-japanese", "sjis-win", "sjis-open", "sjis-ms",
        "sjis-mac", "sjis-2004", "sjis2004", "shift_jis-2004", "shift_jis_2004", "shiftjis2004",
        "sjis_2004", "s_jis_2004", "shift_jisx0213", "shiftjisx0213", "sjisx0213", "s_jisx0213",
        "sjis-docomo", "sjis-kddi", "sjis-softbank", "SJIS-Mobile#DOCOMO", "SJIS-Mobile#KDDI",
        "SJIS-Mobile#SOFTBANK", "shift_jis-imode", "shift_jis-kddi", "shift_jis-softbank",
        "x-sjis-emoji-docomo", "x-sjis-emoji-kddi", "x-sjis-emoji-softbank", "my-shift-jis",
        "utf-8", "utf8", "euc-jp", "eucjp", "ujis", "latin-1", "ascii", "cp936", "gbk", "big5",
        "cp950", "jis", "iso-2022-jp", "shift", "sjis.x", "cp9320", "xsjis", "shiftjis-x",
        "euc-jis-2004", "mbcs",
    };
    struct Interpreter {
        Language language;
        const char* command;  // answers 1 or 0 for each name on its input
        std::string (*text)(const std::string& name);
    };
    const Interpreter interpreters[] = {
        {Language::python,
         "python3 -c \"import sys, codecs\nfor n in sys.stdin.read().split('\\n')[:-1]:\n"
         "  try: ok = codecs.lookup(n).name in ('shift_jis', 'cp932', 'shift_jis_2004', "
         "'shift_jisx0213')\n  except LookupError: ok = False\n  print(int(ok))\"",
         [](const std::string& n) { return "# coding: " + n + "\n"; }},
        {Language::ruby,
         "ruby -e 'STDIN.read.split(\"\\n\").each { |n| e = (Encoding.find(n) rescue nil); "
         "puts((e && [\"Shift_JIS\", \"Windows-31J\", \"MacJapanese\", \"SJIS-DoCoMo\", "
         "\"SJIS-KDDI\", \"SJIS-SoftBank\"].include?(e.name)) ? 1 : 0) }'",
         [](const std::string& n) { return "# -*- coding: " + n + " -*-\n"; }},
        {Language::php,
         "php -r 'foreach (explode(\"\\n\", rtrim(stream_get_contents(STDIN), \"\\n\")) as $n) { "
         "try { mb_internal_encoding($n); $ok = mb_preferred_mime_name(mb_internal_encoding()) "
         "== \"Shift_JIS\" || stripos(mb_internal_encoding(), \"SJIS\") === 0; } catch (Throwable "
         "$e) { $ok = false; } echo $ok ? 1 : 0, \"\\n\"; }'",
         [](const std::string& n) { return "<?php\ndeclare(encoding='" + n + "');\n"; }},
        {Language::perl,
         "perl -MEncode -e 'while (my $n = <STDIN>) { chomp $n; my $e = Encode::find_encoding($n); "
         "print $e && $e->name =~ /^(shiftjis|cp932|MacJapanese)$/ ? 1 : 0, \"\\n\" }'",
         [](const std::string& n) { return "use encoding '" + n + "', Filter => 1;\n"; }},
    };
    for (const Interpreter& interpreter : interpreters) {
        const std::vector<bool> answers = interpreterAnswers(interpreter.command, spellings);
        if (answers.empty()) {
            std::printf("no %s interpreter here; its names are not compared\n",
                        languageName(interpreter.language));
            continue;
        }
        for (size_t i = 0; i < spellings.size(); ++i) {
            const std::string text = interpreter.text(spellings[i]);
            const bool refused = decide(text, true, interpreter.language) != Refusal::none;
            EXPECT_EQ(refused, answers[i]) << languageName(interpreter.language) << ": " << text;
        }
    }
}
#endif

}  // namespace
