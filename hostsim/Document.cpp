// The simulator's document and its gap structures; see Document.h.
#include "hostsim/Document.h"

#include <algorithm>
#include <cstring>

#include "convert/ShiftJis.h"

namespace hostsim {

namespace {

// memcpy, for ranges that may be empty (and then have no storage at all).
void copyBytes(char* to, const char* from, size_t n)
{
    if (n)
        std::memcpy(to, from, n);
}

// Appends base + 1 + i for every '\n' at i in bytes.
void appendLineStarts(std::vector<int32_t>& starts, const std::string& bytes, int32_t base)
{
    const char* const data = bytes.data();
    const char* const end = data + bytes.size();
    // memchr jumps to the next newline and the loop's ++at steps past it, so the scan resumes at
    // the byte after the one just found.
    for (const char* at = data; at < end; ++at) {
        at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        if (!at)
            return;
        // With base 5 and bytes "a\nb", the newline at 1 gives the start 7. A newline as the last
        // byte gives a start at the very end, which counts as an empty last line.
        starts.push_back(base + int32_t(at - data) + 1);
    }
}

}  // namespace

void GapText::assign(const std::string& bytes)
{
    buffer_.assign(bytes.begin(), bytes.end());
    gapStart_ = gapEnd_ = buffer_.size();
}

// Reads in two parts around the gap. With the gap at 3 to 8, copy(1, 4) takes buffer bytes 1 and
// 2, then steps over the gap and takes 8 and 9.
void GapText::copy(size_t from, size_t n, char* out) const
{
    if (from < gapStart_) {
        size_t first = std::min(n, gapStart_ - from);
        copyBytes(out, buffer_.data() + from, first);
        out += first;
        from += first;
        n -= first;
    }
    copyBytes(out, buffer_.data() + from + (gapEnd_ - gapStart_), n);
}

std::string GapText::substr(size_t from, size_t n) const
{
    std::string out(n, '\0');
    if (n)
        copy(from, n, &out[0]);
    return out;
}

// Moves just the bytes between the old gap and pos, so the cost is that distance. With five bytes
// and the gap at 5 to 8, moving to 3 shifts bytes 3 and 4 to 6 and 7 and leaves the gap at 3 to 6.
// The ranges can overlap, hence memmove.
void GapText::moveGap(size_t pos)
{
    char* data = buffer_.data();
    if (pos < gapStart_) {
        size_t n = gapStart_ - pos;
        std::memmove(data + gapEnd_ - n, data + pos, n);
        gapStart_ -= n;
        gapEnd_ -= n;
    } else if (pos > gapStart_) {
        size_t n = pos - gapStart_;
        std::memmove(data + gapStart_, data + gapEnd_, n);
        gapStart_ += n;
        gapEnd_ += n;
    }
}

void GapText::replace(size_t pos, size_t count, const std::string& insert)
{
    moveGap(pos);
    // Deleting is widening the gap over the bytes after pos; pos + count must lie within the text,
    // which Document::edit ensures by clamping.
    gapEnd_ += count;
    if (insert.size() > gapEnd_ - gapStart_) {
        // Grow the gap by at least the text's size, so that a run of inserts
        // costs amortised linear time.
        size_t tail = buffer_.size() - gapEnd_;
        // A full 10-byte buffer taking 4 bytes at 6 has a tail of 4 and grows to 20; the gap then
        // runs from 6 to 16, and from 10 once the text is in.
        size_t grown = std::max(buffer_.size() * 2, gapStart_ + insert.size() + tail);
        std::vector<char> bigger(grown);
        copyBytes(bigger.data(), buffer_.data(), gapStart_);
        copyBytes(bigger.data() + grown - tail, buffer_.data() + gapEnd_, tail);
        buffer_.swap(bigger);
        gapEnd_ = grown - tail;
    }
    copyBytes(buffer_.data() + gapStart_, insert.data(), insert.size());
    gapStart_ += insert.size();
}

void LineIndex::assign(const std::string& bytes)
{
    // The start 0 of the first line stays in before_ for good, as moveBoundary stops at one entry;
    // lineOf relies on it to find a line for position 0.
    before_.assign(1, 0);
    after_.clear();
    length_ = int32_t(bytes.size());
    appendLineStarts(before_, bytes, 0);
}

// Afterwards before_ holds the starts up to pos and after_ those past it.
void LineIndex::moveBoundary(int32_t pos)
{
    while (before_.size() > 1 && before_.back() > pos) {
        after_.push_back(length_ - before_.back());
        before_.pop_back();
    }
    while (!after_.empty() && length_ - after_.back() <= pos) {
        before_.push_back(length_ - after_.back());
        after_.pop_back();
    }
}

void LineIndex::replace(int32_t pos, int32_t count, const std::string& insert)
{
    moveBoundary(pos);
    // A start in (pos, pos + count] follows a removed '\n'.
    while (!after_.empty() && length_ - after_.back() <= pos + count)
        after_.pop_back();
    // The starts left in before_ are at most pos and the new ones are past it, so the list stays
    // ascending without sorting.
    appendLineStarts(before_, insert, pos);
    // Must come last: the comparisons above decode after_ with the old length. Changing it then
    // shifts the remaining later starts by the size difference without touching them.
    length_ += int32_t(insert.size()) - count;
}

int32_t LineIndex::lineOf(int32_t pos) const
{
    int32_t line = int32_t(std::upper_bound(before_.begin(), before_.end(), pos) - before_.begin());
    if (size_t(line) == before_.size())
        line += int32_t(after_.end() - std::lower_bound(after_.begin(), after_.end(), length_ - pos));
    return line - 1;
}

int32_t LineIndex::lineStart(int32_t line) const
{
    if (line < 0 || line >= lineCount())
        return -1;
    if (size_t(line) < before_.size())
        return before_[size_t(line)];
    return length_ - after_[after_.size() - 1 - (size_t(line) - before_.size())];
}

void Document::reset(const std::string& bytes)
{
    text_.assign(bytes);
    lines_.assign(bytes);
    undo_.clear();
    for (Selection& s : pane) {
        s.anchor = clamp(s.anchor);
        s.caret = clamp(s.caret);
    }
}

void Document::edit(int32_t pos, int32_t count, const std::string& insert, int editor)
{
    // An undo record may point past a text that has since shrunk.
    pos = clamp(pos);
    count = std::max(0, std::min(count, length() - pos));
    text_.replace(size_t(pos), size_t(count), insert);
    lines_.replace(pos, count, insert);
    // Positions behind the removed range shift by delta, those inside it fall back to pos.
    // Replacing 5 bytes at 10 by 2 moves 20 to 17 and 12 to 10. The editor's own pane is skipped,
    // since the callers set its selection afterwards.
    int32_t delta = int32_t(insert.size()) - count;
    for (int i = 0; i < 2; ++i) {
        if (i == editor)
            continue;
        for (int32_t* at : {&pane[i].anchor, &pane[i].caret}) {
            if (*at >= pos + count)
                *at += delta;
            else if (*at > pos)
                *at = pos;
            *at = clamp(*at);
        }
    }
}

void Document::select(int p, int32_t start, int32_t end)
{
    Selection& s = pane[p];
    if (start == -1) {
        s.anchor = s.caret;
        return;
    }
    s.anchor = clamp(start);
    s.caret = end < 0 ? length() : clamp(end);
}

void Document::replaceSelection(int p, const std::string& insert, bool undoable)
{
    int32_t s = pane[p].start(), e = pane[p].end();
    // The record has to be taken before the edit, while the selected bytes are still in the text.
    if (undoable)
        undo_.push_back({s, text_.substr(size_t(s), size_t(e - s)), int32_t(insert.size())});
    edit(s, e - s, insert, p);
    pane[p].anchor = pane[p].caret = s + int32_t(insert.size());
}

void Document::clearSelection(int p)
{
    if (pane[p].empty())
        return;
    replaceSelection(p, std::string(), true);
}

bool Document::undo(int p)
{
    if (undo_.empty())
        return false;
    UndoRecord r = std::move(undo_.back());
    undo_.pop_back();
    // Goes straight to edit, so undoing adds no record of its own and there is no redo.
    edit(r.pos, r.inserted, r.removed, p);
    pane[p].anchor = clamp(r.pos);
    pane[p].caret = clamp(r.pos + int32_t(r.removed.size()));
    return true;
}

void Document::replaceAll(int p, const std::string& bytes)
{
    edit(0, length(), bytes, p);
    undo_.clear();
    pane[p].anchor = pane[p].caret = length();
}

size_t wholeCharacters(const char* s, size_t size, size_t max)
{
    size_t i = 0;
    while (i < size) {
        // A lead byte without a trail byte after it counts as one byte, so the scan always
        // advances. Two double-byte characters under a max of 3 give 2.
        size_t step = isLeadByte((unsigned char)s[i]) && i + 1 < size && isTrailByte((unsigned char)s[i + 1]) ? 2 : 1;
        if (i + step > max)
            break;
        i += step;
    }
    return i;
}

size_t getTextCount(const GapText& text, size_t room, uint32_t cap)
{
    const size_t n = std::min(room, text.size());
    if (!cap || n <= cap)
        return n;
    // A character is at most two bytes, so the cap's neighbourhood decides.
    const std::string head = text.substr(0, size_t(cap) + 1);
    // One byte beyond the cap is read so that a lead byte at the cap's last place is seen with its
    // trail byte and left out, not taken for a single byte.
    return wholeCharacters(head.data(), head.size(), cap);
}

}  // namespace hostsim
