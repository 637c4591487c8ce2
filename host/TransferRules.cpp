// The edit-control transfer's decisions over the pane operations passed in.
// Counts from the host are compared as unsigned 32-bit numbers, so one that
// comes out negative ends a loop instead of running it on.
#include "host/TransferRules.h"

#include "convert/ShiftJis.h"
#include "host/HostInterface.h"

namespace host {

namespace {

std::uint32_t lengthOf(const char* text)
{
    std::uint32_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// A block holds a whole text of length bytes when its first NUL is the
// terminating one: the conversion and the write back see only the bytes
// before the first NUL, so a text cut short there would replace more than
// it brings.
bool holdsWhole(const char* block, std::uint32_t length)
{
    for (std::uint32_t i = 0; i < length; ++i)
        if (block[i] == 0)
            return false;
    return true;
}

// A measured length that covers wanted bytes; a negative one covers nothing.
bool covers(std::int32_t measured, std::uint32_t wanted)
{
    return measured >= 0 && static_cast<std::uint32_t>(measured) >= wanted;
}

std::int32_t endOf(std::int32_t start, std::uint32_t length)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(start) + length);
}

// One WM_GETTEXT of at most ask bytes. A reply that claims more than was
// asked counts as what was asked; a negative one as nothing.
std::uint32_t readPiece(const PaneOps& ops, char* into, std::uint32_t ask)
{
    const std::int32_t got = ops.getText(ops.context, into, ask);
    if (got < 0)
        return 0;
    return static_cast<std::uint32_t>(got) > ask ? ask : static_cast<std::uint32_t>(got);
}

// The block of a read, kept only when the host filled every byte it was
// measured for.
char* wholeOrNull(char* block, std::uint32_t length)
{
    return holdsWhole(block, length) ? block : nullptr;
}

char* readWholeText(const PaneOps& ops, std::uint32_t* readLength)
{
    *readLength = 0;
    char* buffer = nullptr;
    if (ops.exchange(ops.context, false, &buffer, 0, readLength))
        return wholeOrNull(buffer, *readLength);

    const std::int32_t selStart = ops.selectionStart(ops.context);
    const std::int32_t selLength = ops.selectionLength(ops.context);
    const std::int32_t measured = ops.textLength(ops.context);
    // No text is longer than the address space; a negative length sizes
    // nothing.
    if (measured < 0)
        return nullptr;
    const std::uint32_t length = static_cast<std::uint32_t>(measured);
    buffer = ops.allocate(ops.context, length + 1);
    if (!buffer)
        return nullptr;

    // Pieces come from the start of the pane: each one read is deleted so
    // the next follows it, and every deletion is undone at the end. A piece
    // is never longer than the one before, so the buffer always has room.
    std::uint32_t got = readPiece(ops, buffer, length < maxPiece ? length : maxPiece);
    std::uint32_t pos = got;
    std::uint32_t deletions = 0;
    while (pos < length && got != 0) {
        ops.select(ops.context, PaneRole::other, 0, static_cast<std::int32_t>(got));
        ops.clear(ops.context);
        ++deletions;
        const std::uint32_t ask = got > length - pos ? length - pos : got;
        got = readPiece(ops, buffer + pos, ask);
        pos += got;
    }
    buffer[pos] = 0;
    *readLength = pos;
    if (deletions != 0) {
        for (std::uint32_t i = 0; i < deletions; ++i)
            ops.undo(ops.context);
        // An edit in one view of a split window moves the other view's
        // selection, so the active pane gets back the selection it had even
        // when the pieces went through the other one.
        ops.select(ops.context, PaneRole::active, selStart,
                   endOf(selStart, static_cast<std::uint32_t>(selLength)));
    }
    return pos == length ? wholeOrNull(buffer, pos) : nullptr;
}

// Hands the pane the text's first `available` bytes, or of a longer text
// its leading whole characters up to ops.insertLimit bytes, copied into a
// scratch block that the caller releases.
void insertPiece(const PaneOps& ops, PaneRole pane, const char* text, std::uint32_t available,
                 char*& scratch)
{
    const std::uint32_t limit = ops.insertLimit;
    if (available <= limit) {
        ops.insert(ops.context, pane, text);
        return;
    }
    if (!scratch)
        scratch = ops.allocate(ops.context, limit + 1);
    if (!scratch) {
        ops.insert(ops.context, pane, text);
        return;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    std::uint32_t cut = 0;
    for (;;) {
        const std::uint32_t step = isLeadByte(bytes[cut]) && isTrailByte(bytes[cut + 1]) ? 2 : 1;
        if (cut + step > limit)
            break;
        cut += step;
    }
    for (std::uint32_t i = 0; i < cut; ++i)
        scratch[i] = text[i];
    scratch[cut] = 0;
    ops.insert(ops.context, pane, scratch);
}

// Hands the pane the text and, while it has grown by less than the text's
// length, the rest again: the pane may take only a leading part per message
// and leave the caret after it. rest is the part of the pane's text that is
// not the new text. Gives how much of the text the pane holds by its last
// measure; negative when the pane has shrunk.
std::int32_t handOver(const PaneOps& ops, PaneRole pane, const char* text, std::uint32_t length,
                      std::uint32_t rest)
{
    char* scratch = nullptr;
    insertPiece(ops, pane, text, length, scratch);
    std::uint32_t taken = static_cast<std::uint32_t>(ops.textLength(ops.context)) - rest;
    std::uint32_t grown = taken;
    while (taken < length && grown != 0) {
        insertPiece(ops, pane, text + taken, length - taken, scratch);
        const std::uint32_t now = static_cast<std::uint32_t>(ops.textLength(ops.context)) - rest;
        grown = now - taken;
        taken = now;
    }
    if (scratch)
        ops.release(ops.context, scratch);
    return static_cast<std::int32_t>(taken);
}

}  // namespace

char* readWholeText(const PaneOps& ops)
{
    std::uint32_t unused = 0;
    return readWholeText(ops, &unused);
}

char* readSelection(const PaneOps& ops)
{
    char* buffer = nullptr;
    std::uint32_t got = 0;
    if (ops.exchange(ops.context, false, &buffer, 1, &got))
        return wholeOrNull(buffer, got);

    const std::int32_t selStart = ops.selectionStart(ops.context);
    const std::int32_t selLength = ops.selectionLength(ops.context);
    std::uint32_t readLength = 0;
    buffer = readWholeText(ops, &readLength);
    if (!buffer)
        return nullptr;

    // Only the part of the measured selection that lies inside the text
    // actually read: the pane may have changed between the measurements.
    const std::int64_t from = selStart < 0 ? 0 : selStart;
    const std::int64_t to = static_cast<std::int64_t>(selStart) + (selLength < 0 ? 0 : selLength);
    const std::uint32_t start = from > readLength ? readLength : static_cast<std::uint32_t>(from);
    const std::uint32_t end = to > readLength ? readLength : to < start ? start : static_cast<std::uint32_t>(to);
    const std::uint32_t count = end - start;
    for (std::uint32_t i = 0; i < count; ++i)
        buffer[i] = buffer[start + i];
    buffer[count] = 0;

    char* shrunk = ops.shrink(ops.context, buffer, count + 1);
    return shrunk ? shrunk : buffer;
}

bool replaceWholeText(const PaneOps& ops, const char* text)
{
    const std::uint32_t length = lengthOf(text);
    char* given = const_cast<char*>(text);
    std::uint32_t unused = 0;
    if (ops.exchange(ops.context, true, &given, 0, &unused))
        return covers(ops.textLength(ops.context), length);

    ops.select(ops.context, PaneRole::other, 0, -1);
    return covers(handOver(ops, PaneRole::other, text, length, 0), length);
}

bool replaceSelection(const PaneOps& ops, const char* text)
{
    const std::int32_t selStart = ops.selectionStart(ops.context);
    const std::int32_t selLength = ops.selectionLength(ops.context);
    const std::uint32_t length = lengthOf(text);
    // The text outside the selection, which every later length includes.
    const std::uint32_t rest = static_cast<std::uint32_t>(ops.textLength(ops.context)) -
                               static_cast<std::uint32_t>(selLength);

    char* given = const_cast<char*>(text);
    std::uint32_t unused = 0;
    const std::int32_t taken = ops.exchange(ops.context, true, &given, 1, &unused)
        ? static_cast<std::int32_t>(static_cast<std::uint32_t>(ops.textLength(ops.context)) - rest)
        : handOver(ops, PaneRole::active, text, length, rest);
    // The new text is selected whatever the pane took.
    ops.select(ops.context, PaneRole::active, selStart, endOf(selStart, length));
    return covers(taken, length);
}

}  // namespace host
