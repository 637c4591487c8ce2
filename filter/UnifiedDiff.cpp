// Pairing the lines of a text and its converted form, and the hunks of
// their unified diff.
#include "filter/UnifiedDiff.h"

#include <algorithm>

#include "filter/FileNames.h"

namespace {

constexpr size_t kContext = 3;

// The line count is left out when it is one: start 1 gives "1" for a single line and "1,4" for
// four.
std::string range(uint64_t start, uint64_t lines)
{
    return lines == 1 ? std::to_string(start) : std::to_string(start) + "," + std::to_string(lines);
}

// Bytes are taken as unsigned, since a signed char would put the bytes from 0x80 up below 0x20 and
// quote every double-byte name. A backslash alone does not call for quotes.
bool needsQuotes(const std::string& name)
{
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '"')
            return true;
    return false;
}

}  // namespace

std::string diffHeaderName(const std::string& prefix, const std::string& name)
{
    const std::string plain = prefix + name;
    // patch ends a name at a tab, else at its first blank.
    if (!needsQuotes(plain))
        return plain.find(' ') == std::string::npos ? plain : plain + "\t";
    std::string quoted = "\"";
    for (size_t i = 0; i < plain.size();) {
        // Steps by whole characters: the second byte of a double-byte character can be 0x5C, and
        // escaping it as a backslash would break the character.
        const size_t n = characterLength(plain, i);
        const unsigned char c = static_cast<unsigned char>(plain[i]);
        if (n == 2) {
            quoted.append(plain, i, 2);
        } else if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c == '\n' || c == '\t') {
            quoted += c == '\n' ? "\\n" : "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            // Always three octal digits, so a digit that follows in the name is not read as part
            // of the escape: 0x1B becomes \033, 0x7F becomes \177.
            static const char digits[] = "01234567";
            quoted += '\\';
            quoted += digits[c >> 6];
            quoted += digits[(c >> 3) & 7];
            quoted += digits[c & 7];
        } else {
            quoted += static_cast<char>(c);
        }
        i += n;
    }
    return quoted + "\"";
}

UnifiedDiff::UnifiedDiff(const std::string& name, std::function<void(const std::string&)> emit)
    : name_(name), emit_(std::move(emit))
{
}

// The two texts may arrive at different rates; what one has ahead of the other waits in its
// pending string.
void UnifiedDiff::original(const unsigned char* data, size_t size)
{
    pendingOriginal_.append(reinterpret_cast<const char*>(data), size);
    takeLines(false);
}

void UnifiedDiff::converted(const unsigned char* data, size_t size)
{
    pendingConverted_.append(reinterpret_cast<const char*>(data), size);
    takeLines(false);
}

void UnifiedDiff::finish()
{
    // The last line may lack its LF and is paired only here, so this has to come before the open
    // hunk is closed.
    takeLines(true);
    if (inHunk_)
        closeHunk();
}

// Pairs every line that both texts have complete; at the end, the last
// lines without an LF too (both texts have one, or neither).
void UnifiedDiff::takeLines(bool atEnd)
{
    for (;;) {
        // A long line comes in many pieces: each is searched once.
        const size_t a = pendingOriginal_.find('\n', std::max(originalAt_, originalSearched_));
        const size_t b = pendingConverted_.find('\n', std::max(convertedAt_, convertedSearched_));
        originalSearched_ = a == std::string::npos ? pendingOriginal_.size() : a;
        convertedSearched_ = b == std::string::npos ? pendingConverted_.size() : b;
        if (a == std::string::npos || b == std::string::npos)
            break;
        pair(pendingOriginal_.substr(originalAt_, a + 1 - originalAt_),
             pendingConverted_.substr(convertedAt_, b + 1 - convertedAt_));
        originalAt_ = a + 1;
        convertedAt_ = b + 1;
    }
    if (atEnd && (originalAt_ < pendingOriginal_.size() || convertedAt_ < pendingConverted_.size())) {
        pair(pendingOriginal_.substr(originalAt_), pendingConverted_.substr(convertedAt_));
        originalAt_ = pendingOriginal_.size();
        convertedAt_ = pendingConverted_.size();
    }
    // Paired lines are erased once per call, not once per line, and the offsets move back with
    // them: with "ab\ncd" pending and its first line paired, 3 bytes go and the searched offset
    // falls from 5 to 2.
    pendingOriginal_.erase(0, originalAt_);
    pendingConverted_.erase(0, convertedAt_);
    originalSearched_ -= std::min(originalSearched_, originalAt_);
    convertedSearched_ -= std::min(convertedSearched_, convertedAt_);
    originalAt_ = convertedAt_ = 0;
}

void UnifiedDiff::pair(const std::string& before, const std::string& after)
{
    ++line_;
    if (before == after) {
        // The changed lines must go into the hunk before this unchanged one can follow them.
        endRun();
        context_.push_back(before);
        if (!inHunk_ && context_.size() > kContext)
            context_.pop_front();
        // More unchanged lines than two contexts: the hunk ends.
        if (inHunk_ && context_.size() > 2 * kContext)
            closeHunk();
        return;
    }
    changed_ = true;
    if (!inHunk_) {
        inHunk_ = true;
        hunkStart_ = line_ - context_.size();
        hunkLines_ = 0;
        hunk_.clear();
    }
    for (const std::string& unchanged : context_)
        addToHunk(' ', unchanged);
    context_.clear();
    removed_.push_back(before);
    added_.push_back(after);
    // Counts the changed pair once for both sides; addToHunk() therefore counts only unchanged
    // lines.
    ++hunkLines_;
}

void UnifiedDiff::addToHunk(char mark, const std::string& line)
{
    hunk_ += mark;
    hunk_ += line;
    if (line.empty() || line.back() != '\n')
        hunk_ += "\n\\ No newline at end of file\n";
    if (mark == ' ')
        ++hunkLines_;
}

// A run of changed lines: all of them as they were, then as they become.
void UnifiedDiff::endRun()
{
    for (const std::string& line : removed_)
        addToHunk('-', line);
    for (const std::string& line : added_)
        addToHunk('+', line);
    removed_.clear();
    added_.clear();
}

// Reached with up to seven unchanged lines held: the first three end this hunk, and the last three
// of the rest stay as the lead of the next.
void UnifiedDiff::closeHunk()
{
    endRun();
    for (size_t k = 0; k < kContext && !context_.empty(); ++k) {
        addToHunk(' ', context_.front());
        context_.pop_front();
    }
    while (context_.size() > kContext)
        context_.pop_front();
    std::string text;
    if (!headed_) {
        headed_ = true;
        text = "--- " + diffHeaderName("a/", name_) + "\n+++ " + diffHeaderName("b/", name_) + "\n";
    }
    text += "@@ -" + range(hunkStart_, hunkLines_) + " +" + range(hunkStart_, hunkLines_) + " @@\n";
    emit_(text);
    emit_(hunk_);
    hunk_.clear();
    inHunk_ = false;
}
