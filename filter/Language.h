// The language a source is written in, as far as its name and first line
// tell: the file name's extension, the interpreter its #! line runs, or a
// PHP opening tag at the start. Portable: it only looks at the name and
// the bytes handed to it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class Language {
    unknown,
    perl,
    php,
    c,       // C and C++
    sh,      // the POSIX shell and its relatives (bash, dash, ksh, ...)
    python,
    ruby,
};

// The language's name in messages ("unknown" for none).
const char* languageName(Language language);

// The interpreter of a #! line at the start of head (through
// "/usr/bin/env NAME" too), else the extension of name (any case), else
// PHP when head starts with "<?php"; unknown when none of them tells. name
// may be empty (standard input) and may hold a folder part.
Language languageOf(const std::string& name, const unsigned char* head, size_t n);

// The extensions languageOf knows, lower case, without the dot.
std::vector<std::string> languageExtensions();
// Those that name the language.
std::vector<std::string> languageExtensions(Language language);
