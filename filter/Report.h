// What the filter reports: the lines of --check and --classify, the file
// names they start with, and its messages on standard error. Pure: lines go
// to whatever sink they are given, so a run can print them at once or hold
// them back.
#pragma once

#include <cstdint>
#include <string>

#include "filter/Options.h"
#include "filter/StreamConversion.h"

// The name as it stands in a report line: as it is, unless it holds control
// bytes (a newline would split the line), then quoted for a POSIX shell the
// way GNU tools do it, e.g. 'a'$'\n''b'.
std::string reportedName(const std::string& name);

// A message line on standard error: about one file, or about the run.
std::string messageLine(const std::string& name, const std::string& what);
std::string messageLine(const std::string& what);

// The line on standard error for a character that the conversion reports
// and leaves: "NAME:LINE:COLUMN: REASON, CONTEXT: ...".
std::string reportedLine(const std::string& name, const Finding& f);

// The report lines of --check and --classify, and the text of --diff and
// --list, gathered into large writes: a text with millions of findings must
// not cost a system call each.
class ReportLines {
public:
    explicit ReportLines(ByteSink& out) : out_(out) {}

    // The file the next findings are in, and the form they take. With
    // neverConverted, a file of a language read as never converted, its
    // classes say so where a backslash follows: there the reading decides.
    void startFile(const std::string& name, Report form, bool neverConverted = false);

    // positions lists the findings that change the text and those reported,
    // classes lists every finding.
    void add(const Finding& f);

    // Report text of another form, as it is.
    void addText(const std::string& text);

    // Writes what is gathered. False once a write has failed; nothing more
    // is written then.
    bool flush();

    SystemError error() const { return error_; }

private:
    ByteSink& out_;
    Report form_ = Report::positions;
    std::string buffer_;
    std::string name_;
    std::string prefix_;  // "NAME:LINE:" of line_
    bool neverConverted_ = false;
    uint64_t line_ = 0;   // lines count from 1
    bool failed_ = false;
    SystemError error_ = 0;
};
