// How one file is read: the syntax it converts under (--syntax, or the
// language of its #! line or name), and for a language whether the text
// was converted before, which the text itself shows unless an option says.
#pragma once

#include <cstddef>
#include <string>

#include "filter/FileRun.h"
#include "filter/syntax/Syntaxes.h"

// The bytes a pipe is held for while it is decided: a file that can be read
// twice is decided over the whole of it first.
constexpr size_t kDecisionWindow = 1 << 20;

struct Reading {
    const Syntax* syntax = nullptr;
    // Chosen by the file's #! line or name.
    bool byLanguage = false;
    // What the language of the file was, when --syntax auto looked.
    Language seen = Language::unknown;
    Transform transform = Transform::convert;
    // What decided between converted before and never converted.
    enum class Basis {
        none,        // nothing to decide: the quote rule, or --undo
        option,      // --unconverted or --converted
        shown,       // a character shows the text never converted (evidence)
        wholeText,   // nothing in the text shows it
        firstPart,   // nothing in the part of a pipe that was held
    } basis = Basis::none;
    // The character that shows it: where it is and its context.
    Finding evidence;

    const ConversionRule& rule(const Options& options) const { return syntax->rule(options.everywhere); }
};

// Settles the reading of a file whose head source has read its head and
// admitted it: the syntax, and the pass the options ask under it. Where the
// text decides, it is read on first: a regular file to its end (or to the
// character that decides) and then from its start again; a pipe up to
// kDecisionWindow bytes, which are then handed out again. Under -v it names
// what it settled. False, after a message, when the input cannot be read.
bool settleReading(const std::string& name, Origin origin, HeadSource& source, const Options& options,
                   FileOutput& output, Reading& reading);

// The reading in the words of -v and --classify: "C and C++, never
// converted: the character at line 3, column 5, in a C string, has no
// backslash after it".
std::string describeReading(const Reading& reading);
