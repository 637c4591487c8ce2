// Fuzzes the command-line splitter against a plain reference of its rules.
// The first input byte picks an allocator that fails on one chosen call (or
// never); the rest is the command line. Every block carries guard bytes, so
// a write past its end is seen with or without a sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdline/split.h"

namespace {

// Splits each fuzzed line twice, once with splitArguments on a GuardedHeap and once with
// referenceSplit, and aborts at the first difference. The heap records the size of each block it
// gives out, so the target can check guard bytes, block sizes and item positions before it
// compares the text. The allocation call chosen to fail decides how far the checks go: without
// characters or an item array they stop early, and after a failed growth a shorter list is
// expected.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "cmdline_split: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what)
{
    if (!ok)
        fail(what);
}

// The rules written out over strings: what each item should hold, and how
// many items were opened before the trailing one was dropped.
struct Reference {
    std::vector<std::string> opened;
    bool droppedLast = false;
};

// Walks the line one character at a time, always appending to the last opened item. For example,
// a/b c opens "a", "/b" and "c", since a slash ends a non-empty item and starts the next one.
Reference referenceSplit(const std::string& line)
{
    enum { Between, Unquoted, Quoted, HeldBackslash } state = Between;
    Reference r;
    r.opened.emplace_back();
    auto endAt = [&](bool slash) {
        // A slash that ends an item inside quotes may follow a held backslash, which still belongs
        // to the old item. The state goes back to Quoted, so the new item goes on inside the
        // quotes.
        if (state == HeldBackslash) {
            r.opened.back() += '\\';
            state = Quoted;
        }
        r.opened.emplace_back(slash ? "/" : "");
        if (!slash)
            state = Between;
    };
    for (char c : line) {
        if (c == '\0')
            break;
        const bool blank = c == ' ' || c == '\t';
        if (state == Between && blank)
            continue;
        // Leaving Between before the character is looked at makes a bare "" count as an item,
        // though it stays empty.
        if (state == Between)
            state = Unquoted;
        // endAt may move the vector's strings, so this reference must not be used after a call to
        // it.
        std::string& current = r.opened.back();
        const bool empty = current.empty();
        if (c == '/' && !empty) {
            endAt(true);
            continue;
        }
        if (state == Unquoted) {
            if (blank)
                endAt(false);
            else if (c == '"')
                state = Quoted;
            else
                current += c;
        } else if (state == Quoted) {
            if (c == '"')
                state = Unquoted;
            else if (c == '\\')
                state = HeldBackslash;
            else
                current += c;
        } else {
            if (c != '"' && c != '\\')
                current += '\\';
            current += c;
            state = Quoted;
        }
    }
    if (state == HeldBackslash)
        r.opened.back() += '\\';
    // The dropped item stays in opened, because opening it may already have made the item array
    // grow.
    if (state == Between) {
        r.droppedLast = true;
    }
    return r;
}

constexpr size_t guardSize = 32;
constexpr unsigned char guardByte = 0xC3;

struct Block {
    unsigned char* base;
    size_t size;
};

// Owns its blocks until destruction, so the split result must be read while the heap lives.
class GuardedHeap {
public:
    explicit GuardedHeap(int failOnCall) : failOnCall_(failOnCall) {}
    ~GuardedHeap()
    {
        for (Block& b : blocks_)
            std::free(b.base);
    }

    // The seam carries this as its context, so the heap must stay at its address while the seam is
    // in use.
    ArgHeap seam() { return ArgHeap{this, allocate, reallocate}; }
    int calls() const { return calls_; }

    const Block* find(const void* p) const
    {
        for (const Block& b : blocks_)
            if (b.base == p)
                return &b;
        return nullptr;
    }

    void checkGuards() const
    {
        for (const Block& b : blocks_)
            for (size_t i = 0; i < guardSize; ++i)
                check(b.base[b.size + i] == guardByte, "write past the end of a block");
    }

private:
    // Counting before comparing numbers the calls from 1. One call fails at most, and later ones
    // succeed again.
    bool failsNow() { return ++calls_ == failOnCall_; }

    static void guard(Block& b) { std::memset(b.base + b.size, guardByte, guardSize); }

    static void* allocate(void* context, size_t size)
    {
        GuardedHeap& self = *static_cast<GuardedHeap*>(context);
        if (self.failsNow())
            return nullptr;
        Block b{static_cast<unsigned char*>(std::malloc(size + guardSize)), size};
        // Fills the block with a non-zero byte, so a NUL the splitter forgot to write is not
        // hidden by zeroed memory.
        std::memset(b.base, 0xEE, size);
        guard(b);
        self.blocks_.push_back(b);
        return b.base;
    }

    static void* reallocate(void* context, void* block, size_t size)
    {
        GuardedHeap& self = *static_cast<GuardedHeap*>(context);
        // Failing before realloc leaves the old block valid and listed, so the items in it can
        // still be checked.
        if (self.failsNow())
            return nullptr;
        for (Block& b : self.blocks_) {
            if (b.base != block)
                continue;
            check(size >= b.size, "the item array shrank");
            b.base = static_cast<unsigned char*>(std::realloc(b.base, size + guardSize));
            b.size = size;
            guard(b);
            return b.base;
        }
        fail("resize of a block the heap never gave out");
    }

    int failOnCall_;
    int calls_ = 0;
    std::vector<Block> blocks_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // 0 never fails; 1 the characters, 2 the item array, 3 and up a growth.
    const int failOnCall = data[0] % 8;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string line = input.substr(0, input.find('\0'));
    // Sized to the line and its NUL, so a sanitizer can see a read past the terminator.
    std::vector<char> exact(line.begin(), line.end());
    exact.push_back('\0');

    GuardedHeap heap(failOnCall);
    const ArgHeap seam = heap.seam();
    const SplitOutput out = splitArguments(exact.data(), line.size(), seam);
    heap.checkGuards();

    // By the reference's rules // makes two items of one character, each with its own NUL: 4
    // bytes, within the 5 that L = 2 gives.
    const size_t capacity = 2 * line.size() + 1;
    if (failOnCall == 1) {
        check(out.count == 0 && !out.items && !out.chars, "failed chars allocation");
        return 0;
    }
    check(out.chars != nullptr, "chars missing");
    const Block* chars = heap.find(out.chars);
    check(chars && chars->size == capacity, "chars not sized 2L + 1");
    if (failOnCall == 2) {
        check(out.count == 0 && !out.items, "failed item allocation");
        return 0;
    }
    check(out.items != nullptr, "items missing");
    check(out.items[out.count] == nullptr, "no null entry after the items");
    const Block* items = heap.find(out.items);
    check(items && items->size % (argItemStep * sizeof(char*)) == 0, "item array not in steps of 32");
    check(items->size >= (static_cast<size_t>(out.count) + 1) * sizeof(char*), "item array too small");

    // Every item lies inside chars, in order, each closed by its NUL.
    const char* end = out.chars;
    for (int k = 0; k < out.count; ++k) {
        const char* item = out.items[k];
        check(item >= end && item < out.chars + capacity, "item outside chars or out of order");
        const void* nul = std::memchr(item, '\0', static_cast<size_t>(out.chars + capacity - item));
        check(nul != nullptr, "item without NUL inside chars");
        // The next item may start no earlier than the byte after this NUL, so items cannot
        // overlap.
        end = static_cast<const char*>(nul) + 1;
    }

    const Reference ref = referenceSplit(line);
    const size_t opened = ref.opened.size();
    // Growth g (call g + 2) is needed to open item 32 * g - 1.
    const size_t failingIndex = failOnCall >= 3 ? 32 * static_cast<size_t>(failOnCall - 2) - 1 : SIZE_MAX;
    size_t expectedCount = ref.droppedLast ? opened - 1 : opened;
    // With call 3 failing the index is 31: 31 items and the null entry fill the first 32 entries,
    // and the item that needed more room is left out.
    if (opened > failingIndex) {
        expectedCount = failingIndex;
        check(items->size == (failingIndex + 1) * sizeof(char*), "item array grew past a failure");
    } else {
        const size_t entries = opened + 1;
        const size_t step = argItemStep;
        // Rounds up to whole steps of 32, counting the null entry and a dropped last item: 31
        // opened items need 32 entries, while 32 need 33 and so take 64.
        check(items->size == (entries + step - 1) / step * step * sizeof(char*), "item array grew too far");
    }
    check(static_cast<size_t>(out.count) == expectedCount, "wrong item count");
    for (size_t k = 0; k < expectedCount; ++k)
        check(ref.opened[k] == out.items[k], "item differs from the reference");
    return 0;
}
