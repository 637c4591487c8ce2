// Splits a command line byte by byte: blanks and tabs separate arguments,
// double quotes group them, a backslash escapes only inside quotes, and a
// slash starts a new argument wherever it stands.
#include "cmdline/split.h"

#include <stdint.h>

namespace {

enum class SplitState { Between, Unquoted, Quoted, QuotedBackslash, Failed };

constexpr bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }

class Splitter {
public:
    Splitter(const ArgHeap& heap, char** items, char* chars)
        : heap_(heap), items_(items), capacity_(argItemStep), count_(0), write_(chars),
          state_(SplitState::Between)
    {
        openItem();
    }

    void take(unsigned char c);
    void finish();

    int count() const { return count_; }
    char** items() const { return items_; }

private:
    void put(char c) { *write_++ = c; }
    bool currentEmpty() const { return write_ == items_[count_ - 1]; }
    bool openItem();
    void endArgument(bool atSlash);

    const ArgHeap& heap_;
    char** items_;
    int capacity_;
    int count_;
    char* write_;
    SplitState state_;
};

// Keeps room for the new item and the closing null entry.
bool Splitter::openItem()
{
    if (count_ + 2 > capacity_) {
        if (capacity_ > INT32_MAX - argItemStep ||
            static_cast<size_t>(capacity_) + argItemStep > SIZE_MAX / sizeof(char*))
            return false;
        const int grown = capacity_ + argItemStep;
        void* moved = heap_.reallocate(heap_.context, items_, static_cast<size_t>(grown) * sizeof(char*));
        if (!moved)
            return false;
        items_ = static_cast<char**>(moved);
        capacity_ = grown;
    }
    items_[count_++] = write_;
    return true;
}

// A failed growth keeps the argument just closed and stops the split: the
// rest of the line is dropped rather than written without an item for it.
void Splitter::endArgument(bool atSlash)
{
    if (state_ == SplitState::QuotedBackslash) {
        put('\\');
        state_ = SplitState::Quoted;
    }
    put('\0');
    if (!openItem()) {
        state_ = SplitState::Failed;
        return;
    }
    if (atSlash)
        put('/');
    else
        state_ = SplitState::Between;
}

void Splitter::take(unsigned char c)
{
    if (state_ == SplitState::Between) {
        if (isBlank(c))
            return;
        state_ = SplitState::Unquoted;
    }
    switch (state_) {
    case SplitState::Unquoted:
        if (isBlank(c))
            endArgument(false);
        else if (c == '/' && !currentEmpty())
            endArgument(true);
        else if (c == '"')
            state_ = SplitState::Quoted;
        else
            put(static_cast<char>(c));
        break;
    case SplitState::Quoted:
        if (c == '/' && !currentEmpty())
            endArgument(true);
        else if (c == '"')
            state_ = SplitState::Unquoted;
        else if (c == '\\')
            state_ = SplitState::QuotedBackslash;
        else
            put(static_cast<char>(c));
        break;
    case SplitState::QuotedBackslash:
        if (c == '/' && !currentEmpty()) {
            endArgument(true);
            break;
        }
        // The held backslash escapes only a double quote or a backslash.
        if (c == '"' || c == '\\') {
            put(static_cast<char>(c));
        } else {
            put('\\');
            put(static_cast<char>(c));
        }
        state_ = SplitState::Quoted;
        break;
    case SplitState::Between:
    case SplitState::Failed:
        break;
    }
}

void Splitter::finish()
{
    if (state_ == SplitState::QuotedBackslash)
        put('\\');
    put('\0');
    // The separator that ended the last argument opened an item that never
    // got a byte.
    if (state_ == SplitState::Between)
        --count_;
    items_[count_] = nullptr;
}

} // namespace

SplitOutput splitArguments(const char* line, size_t length, const ArgHeap& heap)
{
    SplitOutput out = {0, nullptr, nullptr};
    if (length > (SIZE_MAX - 1) / 2)
        return out;
    out.chars = static_cast<char*>(heap.allocate(heap.context, 2 * length + 1));
    if (!out.chars)
        return out;
    char** items = static_cast<char**>(heap.allocate(heap.context, argItemStep * sizeof(char*)));
    if (!items)
        return out;

    Splitter splitter(heap, items, out.chars);
    for (size_t i = 0; i < length && line[i] != '\0'; ++i) {
        splitter.take(static_cast<unsigned char>(line[i]));
    }
    splitter.finish();
    out.count = splitter.count();
    out.items = splitter.items();
    return out;
}
