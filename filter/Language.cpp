// The tables behind languageOf: extensions and interpreter names, and the
// reading of a #! line.
#include "filter/Language.h"

#include <cstring>

namespace {

// A row of either table. The name has to be lower case, because sameFolded folds only the text it
// compares with it.
struct Named {
    const char* name;
    Language language;
};

// Extensions, lower case, without the dot.
const Named kExtensions[] = {
    {"pl", Language::perl},   {"pm", Language::perl},    {"t", Language::perl},
    {"cgi", Language::perl},  {"php", Language::php},    {"phtml", Language::php},
    {"inc", Language::php},   {"c", Language::c},        {"h", Language::c},
    {"cc", Language::c},      {"cpp", Language::c},      {"cxx", Language::c},
    {"hpp", Language::c},     {"hh", Language::c},       {"sh", Language::sh},
    {"bash", Language::sh},   {"py", Language::python},  {"pyw", Language::python},
    {"rb", Language::ruby},
};

// Interpreters of a #! line, without a version suffix ("python3.11",
// "perl5.36" and "ksh93" name python, perl and ksh).
const Named kInterpreters[] = {
    {"perl", Language::perl}, {"php", Language::php},      {"sh", Language::sh},
    {"bash", Language::sh},   {"dash", Language::sh},      {"ksh", Language::sh},
    {"mksh", Language::sh},   {"zsh", Language::sh},       {"python", Language::python},
    {"ruby", Language::ruby},
};

// Folds ASCII letters alone, whatever the locale; other bytes pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// Compares n bytes, which need no terminating null, with a lower-case word. The test for the
// word's end comes first in each step, so a longer text cannot read past it.
bool sameFolded(const char* p, size_t n, const char* word)
{
    for (size_t i = 0; i < n; ++i, ++word)
        if (*word == 0 || lower(p[i]) != *word)
            return false;
    // Both must end together: "p" against "pl" stops at 'l' and does not match.
    return *word == 0;
}

Language lookUp(const Named* table, size_t count, const char* p, size_t n)
{
    for (size_t i = 0; i < count; ++i)
        if (sameFolded(p, n, table[i].name))
            return table[i].language;
    return Language::unknown;
}

Language byExtension(const std::string& name)
{
    // The last dot counts, so "a.cgi.pl" is looked up as "pl". A name ending in a dot gives an
    // empty extension, which matches no row.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return Language::unknown;
    // A folder separator after the dot leaves no extension; it then holds
    // a byte no extension of the table has.
    return lookUp(kExtensions, sizeof kExtensions / sizeof kExtensions[0], name.data() + dot + 1,
                  name.size() - dot - 1);
}

// The interpreter's name without its folder and version suffix.
Language byInterpreter(const unsigned char* word, size_t n)
{
    size_t start = n;
    while (start > 0 && word[start - 1] != '/')
        --start;
    // For "/usr/bin/python3.11", start is 9 and end moves back from 19 to 15, leaving "python". A
    // name of digits and dots alone becomes empty and is unknown.
    size_t end = n;
    while (end > start && ((word[end - 1] >= '0' && word[end - 1] <= '9') || word[end - 1] == '.'))
        --end;
    return lookUp(kInterpreters, sizeof kInterpreters / sizeof kInterpreters[0],
                  reinterpret_cast<const char*>(word + start), end - start);
}

Language byShebang(const unsigned char* head, size_t n)
{
    if (n < 2 || head[0] != '#' || head[1] != '!')
        return Language::unknown;
    // The head may stop before the line does; without a newline, all n bytes count as the line.
    const void* nl = std::memchr(head, '\n', n);
    const size_t end = nl ? static_cast<size_t>(static_cast<const unsigned char*>(nl) - head) : n;
    // The words of the line: the interpreter, and after env its options
    // (-S, -i, ...) and VAR=value settings before the program it runs.
    bool afterEnv = false;
    for (size_t at = 2; at < end;) {
        while (at < end && isBlank(head[at]))
            ++at;
        // A carriage return ends a word too, so that "perl" is still found on a line ending in CR
        // LF.
        size_t k = at;
        while (k < end && !isBlank(head[k]) && head[k] != '\r')
            ++k;
        // Only blanks were left, or a carriage return stands here. Returning also keeps the loop
        // from staying at that byte for ever.
        if (k == at)
            return Language::unknown;
        const unsigned char* word = head + at;
        const size_t length = k - at;
        at = k;
        if (afterEnv && (word[0] == '-' || std::memchr(word, '=', length)))
            continue;
        size_t base = length;
        while (base > 0 && word[base - 1] != '/')
            --base;
        // The length is compared first, so memcmp stays inside the word. Only the first env is
        // passed over; a second one is looked up like an interpreter and is unknown.
        if (!afterEnv && length - base == 3 && std::memcmp(word + base, "env", 3) == 0) {
            afterEnv = true;
            continue;
        }
        // The first word not skipped decides: "#!/usr/bin/env -S A=1 perl5.36 -w" gives perl, and
        // "-w" is not looked at.
        return byInterpreter(word, length);
    }
    // Reached when the line is empty after "#!" or ends with env's own words.
    return Language::unknown;
}

}  // namespace

const char* languageName(Language language)
{
    switch (language) {
    case Language::unknown: return "unknown";
    case Language::perl: return "Perl";
    case Language::php: return "PHP";
    case Language::c: return "C";
    case Language::sh: return "sh";
    case Language::python: return "Python";
    case Language::ruby: return "Ruby";
    }
    return "";
}

// The #! line outranks the extension: a .cgi file starting with "#!/bin/sh" is sh, not Perl. An
// interpreter missing from the table leaves the choice to the extension, and the opening PHP tag
// counts only at the very first byte.
Language languageOf(const std::string& name, const unsigned char* head, size_t n)
{
    const Language shebang = byShebang(head, n);
    if (shebang != Language::unknown)
        return shebang;
    const Language extension = byExtension(name);
    if (extension != Language::unknown)
        return extension;
    if (n >= 5 && sameFolded(reinterpret_cast<const char*>(head), 5, "<?php"))
        return Language::php;
    return Language::unknown;
}

std::vector<std::string> languageExtensions()
{
    std::vector<std::string> names;
    for (const Named& extension : kExtensions)
        names.push_back(extension.name);
    return names;
}

// In the table's order; empty for unknown, which no row carries.
std::vector<std::string> languageExtensions(Language language)
{
    std::vector<std::string> names;
    for (const Named& extension : kExtensions)
        if (extension.language == language)
            names.push_back(extension.name);
    return names;
}
