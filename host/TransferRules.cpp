// The edit-control transfer's decisions over the pane operations passed in.
// Counts from the host are compared as unsigned 32-bit numbers, so one that
// comes out negative ends a loop instead of running it on.
#include "host/TransferRules.h"

#include "convert/ShiftJis.h"
#include "host/HostInterface.h"

namespace host {

namespace {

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

char* readWhole(const PaneOps& ops, std::uint32_t* readLength)
{
    *readLength = 0;
    char* buffer = nullptr;
    if (ops.get(ops.context, &buffer, 0, readLength))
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

constexpr std::uint32_t noLimit = 0xFFFFFFFFu;

std::uint32_t atLeastZero(std::int32_t value)
{
    return value < 0 ? 0 : static_cast<std::uint32_t>(value);
}

// The length of a pane's text, learnt without moving the text: everything
// selected, and the selection's end. Whoever needs the selection afterwards
// sets it again.
std::uint32_t lengthBySelectingAll(const PaneOps& ops, PaneRole pane)
{
    ops.select(ops.context, pane, 0, -1);
    return atLeastZero(ops.selectionEnd(ops.context, pane));
}

// The most bytes a write may bring into a pane that keeps `kept` bytes of
// its text, by the limit the pane tells. A pane that tells none (0, or
// less), or one below the `held` bytes it already holds, has no limit that
// binds it.
std::uint32_t roomUnder(std::int32_t told, std::uint32_t held, std::uint32_t kept)
{
    if (told <= 0 || static_cast<std::uint32_t>(told) < held)
        return noLimit;
    const std::uint32_t limit = static_cast<std::uint32_t>(told);
    return limit > kept ? limit - kept : 0;
}

// Hands the pane the next piece of the text: all `available` bytes when
// they fit `limit`, else its leading whole characters up to it (one
// character at the least), copied into a scratch block that the caller
// releases. Gives the piece's length.
std::uint32_t insertPiece(const PaneOps& ops, PaneRole pane, const char* text, std::uint32_t available,
                          std::uint32_t limit, char*& scratch)
{
    if (available <= limit) {
        ops.insert(ops.context, pane, text);
        return available;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    std::uint32_t cut = 0;
    for (;;) {
        const std::uint32_t step = isLeadByte(bytes[cut]) && isTrailByte(bytes[cut + 1]) ? 2 : 1;
        if (cut != 0 && cut + step > limit)
            break;
        cut += step;
    }
    // The limit never grows, and a character is two bytes at most.
    const std::uint32_t room = ops.insertLimit > 2 ? ops.insertLimit : 2;
    if (!scratch)
        scratch = ops.allocate(ops.context, room + 1);
    if (!scratch) {
        ops.insert(ops.context, pane, text);
        return available;
    }
    for (std::uint32_t i = 0; i < cut; ++i)
        scratch[i] = text[i];
    scratch[cut] = 0;
    ops.insert(ops.context, pane, scratch);
    return cut;
}

// Hands the pane the text at `start` a piece at a time, each at the caret
// that the piece before left, and learns from the caret after each piece
// how much of it the pane took (a pane takes a leading part and leaves the
// caret after it). A pane that took part of a piece gets no longer pieces
// after it. Gives how many bytes of the text the pane took.
std::uint32_t handOver(const PaneOps& ops, PaneRole pane, const char* text, std::uint32_t length,
                       std::int32_t start)
{
    char* scratch = nullptr;
    std::uint32_t limit = ops.insertLimit ? ops.insertLimit : 1;
    std::uint32_t taken = 0;
    for (;;) {
        const std::uint32_t offered = insertPiece(ops, pane, text + taken, length - taken, limit, scratch);
        // A caret before the piece says the pane took nothing, one past it
        // no more than all of it.
        const std::int64_t after = std::int64_t(ops.selectionEnd(ops.context, pane)) - start - taken;
        const std::uint32_t grown = after <= 0 ? 0 : after >= offered ? offered : static_cast<std::uint32_t>(after);
        taken += grown;
        if (taken >= length || grown == 0)
            break;
        if (grown < offered)
            limit = grown;
    }
    if (scratch)
        ops.release(ops.context, scratch);
    return taken;
}

// Where a write goes: the pane its messages go to, the exchange's scope,
// where the text starts in the pane, how many bytes of the pane's text
// stay around it (known for a whole write, and measured for a selection
// when the pane's length has to tell), and the most bytes it may bring.
struct Target {
    PaneRole pane;
    std::uint32_t scope;
    std::int32_t start;
    std::uint32_t kept;
    std::uint32_t most;
};

struct Outcome {
    WriteResult result;  // written, cut (the pane took less), tooLong or noMemory
    std::uint32_t taken;  // bytes of the text that the pane holds
};

Outcome write(const PaneOps& ops, const Target& target, const WriteText& text)
{
    std::uint32_t made = 0;
    if (ops.put(ops.context, text, target.scope, target.most, &made)) {
        // The put's reply says only that the host took a text.
        const std::uint32_t now = lengthBySelectingAll(ops, PaneRole::active);
        const std::uint32_t taken = now > target.kept ? now - target.kept : 0;
        return {taken == made ? WriteResult::written : WriteResult::cut, taken < made ? taken : made};
    }
    if (made > target.most)
        return {WriteResult::tooLong, 0};

    const char* bytes = text.bytes;
    std::uint32_t length = text.length;
    char* block = nullptr;
    if (!bytes) {
        block = text.length < noLimit ? ops.allocate(ops.context, text.length + 1) : nullptr;
        if (!block)
            return {WriteResult::noMemory, 0};
        length = text.make(text.context, block);
        if (length > text.length)
            length = text.length;
        block[length] = 0;
        bytes = block;
    }
    Outcome outcome{WriteResult::tooLong, 0};
    if (length <= target.most) {
        if (target.scope == 0)
            ops.select(ops.context, target.pane, 0, -1);
        outcome.taken = handOver(ops, target.pane, bytes, length, target.start);
        outcome.result = outcome.taken == length ? WriteResult::written : WriteResult::cut;
    }
    if (block)
        ops.release(ops.context, block);
    return outcome;
}

// After a write the pane cut short: `before` written over what it took.
WriteResult putBack(const PaneOps& ops, const Target& target, const WriteText& before, Outcome& outcome)
{
    if (before.none())
        return WriteResult::cut;
    Target back = target;
    back.most = noLimit;
    if (target.scope != 0)
        ops.select(ops.context, target.pane, target.start, endOf(target.start, outcome.taken));
    outcome = write(ops, back, before);
    return outcome.result == WriteResult::written ? WriteResult::restored : WriteResult::cut;
}

}  // namespace

char* readWholeText(const PaneOps& ops, std::uint32_t* length)
{
    std::uint32_t got = 0;
    char* text = readWhole(ops, &got);
    if (length)
        *length = text ? got : 0;
    return text;
}

char* readSelection(const PaneOps& ops, std::uint32_t* length)
{
    if (length)
        *length = 0;
    char* buffer = nullptr;
    std::uint32_t got = 0;
    if (ops.get(ops.context, &buffer, 1, &got)) {
        buffer = wholeOrNull(buffer, got);
        if (length && buffer)
            *length = got;
        return buffer;
    }

    const std::int32_t selStart = ops.selectionStart(ops.context);
    const std::int32_t selLength = ops.selectionLength(ops.context);
    std::uint32_t readLength = 0;
    buffer = readWhole(ops, &readLength);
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

    if (length)
        *length = count;
    char* shrunk = ops.shrink(ops.context, buffer, count + 1);
    return shrunk ? shrunk : buffer;
}

WriteResult replaceWholeText(const PaneOps& ops, const WriteText& text, const WriteText& before)
{
    // The pane held the text to put back, so a limit below it binds nothing.
    const std::uint32_t held = before.bytes ? before.length : 0;
    const Target target{PaneRole::other, 0, 0, 0, roomUnder(ops.limit(ops.context, PaneRole::other), held, 0)};
    Outcome outcome = write(ops, target, text);
    return outcome.result == WriteResult::cut ? putBack(ops, target, before, outcome) : outcome.result;
}

WriteResult replaceSelection(const PaneOps& ops, const WriteText& text, const WriteText& before)
{
    const std::int32_t selStart = ops.selectionStart(ops.context);
    const std::uint32_t selLength = atLeastZero(ops.selectionLength(ops.context));
    Target target{PaneRole::active, 1, selStart, 0, noLimit};
    // A limit counts the text around the selection too, and so does the
    // pane's length after a put: measured once, and the selection set again.
    const std::int32_t told = ops.limit(ops.context, PaneRole::active);
    if (told > 0 || ops.offersExchange(ops.context)) {
        const std::uint32_t total = lengthBySelectingAll(ops, PaneRole::active);
        ops.select(ops.context, PaneRole::active, selStart, endOf(selStart, selLength));
        target.kept = total > selLength ? total - selLength : 0;
        target.most = roomUnder(told, total, target.kept);
    }
    Outcome outcome = write(ops, target, text);
    WriteResult result = outcome.result;
    if (result == WriteResult::cut)
        result = putBack(ops, target, before, outcome);
    const bool nothingWritten = result == WriteResult::tooLong || result == WriteResult::noMemory;
    ops.select(ops.context, PaneRole::active, selStart, endOf(selStart, nothingWritten ? selLength : outcome.taken));
    return result;
}

}  // namespace host
