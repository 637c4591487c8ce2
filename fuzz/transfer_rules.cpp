// Fuzzes the transfer rules against panes kept in memory whose replies the
// input may replace with any 32-bit value: lengths, selections and counts
// that are too long, too short, negative or huge. Whatever they say, the
// rules stay inside their blocks, hand back NUL-terminated blocks of their
// own, undo every deletion, and with honest replies move the text exactly.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzRequire.h"
#include "host/HostInterface.h"
#include "host/TransferRules.h"
#include "tests/host/PaneModel.h"

namespace {

using panemodel::Panes;

// The model behind replies that the input may overwrite.
struct Hostile {
    Panes model;
    host::PaneOps honest;
    const uint8_t* data;
    size_t size;
    bool lied = false;

    uint8_t next()
    {
        if (!size)
            return 0;
        --size;
        return *data++;
    }
    // The model's reply, or one taken from the input.
    int32_t reply(int32_t real)
    {
        if (next() < 0xE0)
            return real;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | next();
        lied = lied || static_cast<int32_t>(v) != real;
        return static_cast<int32_t>(v);
    }
};

Hostile& of(void* c) { return *static_cast<Hostile*>(c); }

bool offersExchange(void* c) { return of(c).honest.offersExchange(&of(c).model); }

bool get(void* c, char** text, uint32_t scope, uint32_t* length)
{
    Hostile& h = of(c);
    if (!h.honest.get(&h.model, text, scope, length))
        return false;
    // A host may claim any length for a get; the block stays as large as
    // it is, so the claim is cut to it.
    const uint32_t claimed = static_cast<uint32_t>(h.reply(static_cast<int32_t>(*length)));
    const uint32_t room = h.model.sizeOf(*text) - 1;
    *length = claimed < room ? claimed : room;
    return true;
}

bool put(void* c, const host::WriteText& text, uint32_t scope, uint32_t most, uint32_t* length)
{
    return of(c).honest.put(&of(c).model, text, scope, most, length);
}

int32_t selectionStart(void* c) { return of(c).reply(of(c).honest.selectionStart(&of(c).model)); }
int32_t selectionLength(void* c) { return of(c).reply(of(c).honest.selectionLength(&of(c).model)); }
int32_t textLength(void* c) { return of(c).reply(of(c).honest.textLength(&of(c).model)); }
int32_t selectionEnd(void* c, host::PaneRole pane)
{
    return of(c).reply(of(c).honest.selectionEnd(&of(c).model, pane));
}
int32_t limit(void* c, host::PaneRole pane) { return of(c).reply(of(c).honest.limit(&of(c).model, pane)); }

int32_t getText(void* c, char* into, uint32_t ask)
{
    Hostile& h = of(c);
    // The host writes no more than the room it is given: check that the
    // room is really there.
    std::memset(into, 0x5C, ask);
    into[ask] = 0;
    return h.reply(h.honest.getText(&h.model, into, ask));
}

void selectRange(void* c, host::PaneRole pane, int32_t from, int32_t to)
{
    of(c).honest.select(&of(c).model, pane, from, to);
}
void clear(void* c) { of(c).honest.clear(&of(c).model); }
void undo(void* c) { of(c).honest.undo(&of(c).model); }
void insert(void* c, host::PaneRole pane, const char* text)
{
    of(c).honest.insert(&of(c).model, pane, text);
}
// A length no honest pane gives (the texts here stay under 2 MiB) asks for
// more than a run should spend; the heap refuses it as a real one may.
char* allocate(void* c, uint32_t size)
{
    return size > (2u << 20) ? nullptr : of(c).model.allocate(size);
}
char* shrink(void* c, char* block, uint32_t size) { return of(c).honest.shrink(&of(c).model, block, size); }
void release(void*, char*) {}

// Text of n bytes from a seed: ASCII, quotes, half-width kana, and lead
// bytes followed by 0x5C or other trail bytes. A long text repeats its
// first 4099 bytes, which keeps the fuzzer's time on the rules.
std::string textOf(size_t n, uint8_t seed)
{
    static const char alphabet[] = "ab \"'\\\xB1\x95\x5C\x83\x5C\x81\x40\x9F\xFC\r\n";
    std::string block(n < 4099 ? n : 4099, 'x');
    uint32_t state = seed * 2654435761u + 1;
    for (char& c : block) {
        state = state * 1103515245u + 12345u;
        c = alphabet[(state >> 16) % (sizeof alphabet - 1)];
    }
    std::string s;
    s.reserve(n);
    while (!block.empty() && s.size() + block.size() <= n)
        s += block;
    s.append(block, 0, n - s.size());
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 10)
        return 0;
    const uint8_t flags = data[0];
    const bool twoPanes = flags & 1;
    const int job = (flags >> 1) & 3;
    const panemodel::Exchange exchanges[] = {panemodel::Exchange::Off, panemodel::Exchange::Honest,
                                             panemodel::Exchange::ShortGet, panemodel::Exchange::ShortPut};
    // Most texts are short, so the runs stay fast; one input in sixteen is
    // of the long kind, around the largest piece, on either side of it.
    const size_t length = (data[1] & 0xF0) == 0xF0 ? host::maxPiece - 128 + data[2] : data[2];
    // The rules cut long writes at a limit that the fuzzer keeps small, so
    // that a run reaching past it costs kilobytes, not the 512 KiB of a
    // pane in another process.
    const uint32_t insertLimit = 16u + uint32_t(data[9]) * 16u;
    const size_t written = (flags & 0xC0) == 0xC0 ? insertLimit * 2u + data[3]
                           : flags & 0x40        ? size_t(data[3]) << 4
                                                 : data[3];

    Hostile h;
    h.model.doc.reset(textOf(length, data[4]));
    h.model.exchange = exchanges[(flags >> 3) & 3];
    h.model.exchangeExtra = 1;
    // Small pieces of a long text cost a copy of the text each; keep to a
    // few dozen pieces per run.
    const uint32_t fewest = uint32_t(length / 32 + 1);
    const uint32_t cap = uint32_t((data[5] & 0x7F) + 1) * 16;
    h.model.getTextMax = data[5] < 0x80 ? 0 : cap > fewest ? cap : fewest;
    h.model.replaceSelMax = data[6] < 0x80 ? 0 : uint32_t(data[6] & 0x7F) * 4096 + 1;
    // A text limit around the lengths at stake, told or kept to itself.
    if ((data[7] & 0x0F) == 0x0F)
        h.model.textMax = uint32_t(length) + uint32_t(data[8] & 0x3F) * 8;
    if ((data[8] & 0xC0) == 0xC0)
        h.model.getLimitFixed = 0;
    h.model.active = twoPanes ? 1 : 0;
    const int32_t at = int32_t(length * data[7] / 256), to = int32_t(length * data[8] / 256);
    h.model.doc.pane[h.model.active] = {at, to};
    h.data = data + 10;
    h.size = size - 10;
    h.model.insertLimit = insertLimit;
    h.honest = h.model.ops();
    const host::PaneOps ops = {&h, offersExchange, get, put, selectionStart, selectionLength, selectionEnd, limit,
                               textLength, getText, selectRange, clear, undo, insert, allocate, shrink,
                               release, insertLimit};

    const std::string before = h.model.text();
    const int32_t selStart = h.model.activeSelection().start();
    const int32_t selEnd = h.model.activeSelection().end();
    const bool limited = h.model.getTextMax || h.model.replaceSelMax || h.model.textMax ||
                         h.model.exchange == panemodel::Exchange::ShortGet ||
                         h.model.exchange == panemodel::Exchange::ShortPut;
    if (job < 2) {
        const char* got = job ? host::readSelection(ops) : host::readWholeText(ops);
        // Every deletion is undone, whatever was said about the text.
        require(h.model.text() == before);
        require(!h.model.doc.canUndo());
        if (got) {
            const uint32_t block = h.model.sizeOf(got);
            require(block != 0);
            require(std::memchr(got, 0, block) != nullptr);
        }
        // An honest pane gives the text read exactly; one that is not
        // limited gives it always.
        const std::string expected = job ? before.substr(size_t(selStart), size_t(selEnd - selStart)) : before;
        if (!h.lied && got)
            require(std::string(got) == expected);
        if (!h.lied && !limited)
            require(got != nullptr);
    } else {
        const std::string text = textOf(written, data[9]);
        // A made text gets a block larger than it needs, as the conversion's.
        const host::WriteText given = flags & 0x20
            ? host::WriteText{nullptr, uint32_t(text.size()) + data[2] % 8, const_cast<std::string*>(&text),
                              panemodel::makeString}
            : host::readyText(text.c_str(), uint32_t(text.size()));
        const std::string replaced =
            job == 3 ? before.substr(size_t(selStart), size_t(selEnd - selStart)) : before;
        const host::WriteText back = host::readyText(replaced.c_str(), uint32_t(replaced.size()));
        const host::WriteResult result =
            job == 3 ? host::replaceSelection(ops, given, back) : host::replaceWholeText(ops, given, back);
        const std::string expected =
            job == 3 ? before.substr(0, size_t(selStart)) + text + before.substr(size_t(selEnd)) : text;
        // With honest replies a write says what the pane holds: the whole
        // text, or (put back, or never written) the text as it was; a cut
        // text may by chance read as either.
        if (!h.lied && result == host::WriteResult::written)
            require(h.model.text() == expected);
        if (!h.lied && result != host::WriteResult::written && result != host::WriteResult::cut)
            require(h.model.text() == before);
        if (!h.lied && !limited)
            require(result == host::WriteResult::written);
    }
    return 0;
}
