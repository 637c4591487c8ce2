// The simulator's document: the cp932 text both panes show, each pane's
// selection, the undo stack and the line starts, with the edits the panes'
// edit-control messages make. Portable, so its rules test natively.
//
// The tool reads a long text piece by piece from the pane's start, deleting
// each piece and undoing every deletion afterwards, so edits cluster at one
// place. Text and line starts are gap structures: an edit costs what it
// changes plus the distance from the previous edit, never the whole text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostsim {

// Bytes in a gap buffer.
class GapText {
public:
    void assign(const std::string& bytes);
    size_t size() const { return buffer_.size() - (gapEnd_ - gapStart_); }
    char at(size_t i) const { return i < gapStart_ ? buffer_[i] : buffer_[i + gapEnd_ - gapStart_]; }
    // Copies n bytes from `from` (both within the text) to out.
    void copy(size_t from, size_t n, char* out) const;
    std::string substr(size_t from, size_t n) const;
    std::string str() const { return substr(0, size()); }
    void replace(size_t pos, size_t count, const std::string& insert);

private:
    void moveGap(size_t pos);

    std::vector<char> buffer_;
    size_t gapStart_ = 0, gapEnd_ = 0;
};

// Where lines start (after each '\n'; the first at 0). Starts before the
// last edit are kept as positions, those after it as distances from the
// text's end, which an edit before them does not change.
class LineIndex {
public:
    void assign(const std::string& bytes);
    // Follows text.replace(pos, count, insert) on a text of length() bytes.
    void replace(int32_t pos, int32_t count, const std::string& insert);
    int32_t lineCount() const { return int32_t(before_.size() + after_.size()); }
    // The line holding byte pos (0 <= pos <= length()).
    int32_t lineOf(int32_t pos) const;
    // The first byte of a line, or -1 past the last line.
    int32_t lineStart(int32_t line) const;

private:
    void moveBoundary(int32_t pos);

    std::vector<int32_t> before_{0};  // positions, ascending, all <= the boundary
    std::vector<int32_t> after_;      // length_ - position, ascending: back() is nearest
    int32_t length_ = 0;
};

struct Selection {
    int32_t anchor = 0, caret = 0;
    int32_t start() const { return anchor < caret ? anchor : caret; }
    int32_t end() const { return anchor < caret ? caret : anchor; }
    bool empty() const { return anchor == caret; }
};

class Document {
public:
    // A new text: undo forgotten, selections clamped to it.
    void reset(const std::string& bytes);
    const GapText& text() const { return text_; }
    int32_t length() const { return int32_t(text_.size()); }
    int32_t clamp(int32_t pos) const { return pos < 0 ? 0 : pos > length() ? length() : pos; }

    Selection pane[2];

    // The edit-control operations of one pane (0 or 1); the other pane's
    // selection moves with the text.
    // EM_SETSEL: start -1 drops the selection, end < 0 means the text's end.
    void select(int p, int32_t start, int32_t end);
    // EM_REPLACESEL, with an undo record when asked.
    void replaceSelection(int p, const std::string& insert, bool undoable);
    // WM_CLEAR: deletes the selection, undoably; nothing without one.
    void clearSelection(int p);
    // EM_UNDO: false with nothing to undo. The restored text ends selected.
    bool undo(int p);
    bool canUndo() const { return !undo_.empty(); }
    void forgetUndo() { undo_.clear(); }
    size_t undoDepth() const { return undo_.size(); }
    // The exchange's put of the whole text: not undoable, caret at the end.
    void replaceAll(int p, const std::string& bytes);

    int32_t lineOf(int32_t pos) const { return lines_.lineOf(clamp(pos)); }
    int32_t lineStart(int32_t line) const { return lines_.lineStart(line); }
    int32_t lineCount() const { return lines_.lineCount(); }

private:
    // One undoable change: at pos, `inserted` bytes replaced `removed`.
    struct UndoRecord {
        int32_t pos;
        std::string removed;
        int32_t inserted;
    };

    void edit(int32_t pos, int32_t count, const std::string& insert, int editor);

    GapText text_;
    LineIndex lines_;
    std::vector<UndoRecord> undo_;
};

// How many bytes of s (from its start) fit into max without cutting a
// double-byte character.
size_t wholeCharacters(const char* s, size_t size, size_t max);

// How many bytes of the text's start one WM_GETTEXT copies into room for
// `room` bytes besides the NUL: all that fit, and under a cap (0: none) no
// more than the cap in whole characters.
size_t getTextCount(const GapText& text, size_t room, uint32_t cap);

}  // namespace hostsim
