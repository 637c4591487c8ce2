// The unified diff of a text against its converted form, as patch -p1
// applies it: "--- a/NAME", "+++ b/NAME", hunks with three lines of context.
// The conversion adds or takes out backslashes inside lines and never a
// line end, so line k of the one is line k of the other, and both are fed
// in pieces as they come; lines are the text's own bytes, a CR before the
// LF included. Memory holds the lines of one hunk at most.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class UnifiedDiff {
public:
    // emit takes the diff's text in pieces, the headers before the first
    // hunk; nothing at all when the texts are the same.
    UnifiedDiff(const std::string& name, std::function<void(const std::string&)> emit);

    void original(const unsigned char* data, size_t size);
    void converted(const unsigned char* data, size_t size);
    // After the last piece of both texts.
    void finish();

    bool changed() const { return changed_; }

private:
    void takeLines(bool atEnd);
    void pair(const std::string& before, const std::string& after);
    void addToHunk(char mark, const std::string& line);
    void endRun();
    void closeHunk();

    const std::string name_;
    std::function<void(const std::string&)> emit_;
    std::string pendingOriginal_, pendingConverted_;  // not yet paired
    size_t originalAt_ = 0, convertedAt_ = 0;         // where their next line starts
    size_t originalSearched_ = 0, convertedSearched_ = 0;  // no LF before
    uint64_t line_ = 0;                               // lines paired so far
    bool changed_ = false;
    bool headed_ = false;  // the file's headers are out

    // The unchanged lines before the next change, three at most outside a
    // hunk; within one, those after its last change.
    std::deque<std::string> context_;
    bool inHunk_ = false;
    uint64_t hunkStart_ = 0, hunkLines_ = 0;
    std::string hunk_;
    std::vector<std::string> removed_, added_;  // the run of changed lines
};

// A name as diff headers give it: with its prefix as it is (and a tab after
// it when it holds a blank), or quoted as a C string when it holds a
// control byte or a quote; patch reads either back as it was.
std::string diffHeaderName(const std::string& prefix, const std::string& name);
