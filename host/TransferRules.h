// The decisions of the edit-control transfer: how a long text is read in
// pieces that are deleted and brought back, how a selection is cut out of
// the text read, how a write is handed to a pane that takes less than it is
// given, how much it took is learnt without moving the text, and what it
// held is put back when it took less. No platform calls: every message to the host's panes, the
// shared-memory exchange and the heap come in through PaneOps, so the Win32
// side, the tests and the fuzzer supply their own. Every reply is outside
// input; none of them makes the rules read or write outside a buffer.
#pragma once

#include <cstdint>

namespace host {

// Wine does not deliver an EM_REPLACESEL to another process once its text
// is 2^20 UTF-16 characters or more (the call fails with access denied), so
// a long write goes out in pieces of at most this many bytes. A cp932 byte
// never makes more than one UTF-16 character, and the pane takes each piece
// at the caret, where the write loops already hand it the rest.
constexpr std::uint32_t replacePieceLimit = 1u << 19;

// Which pane a message goes to: the one whose selection the user sees, or
// the one whole-text reads and writes go through (the same window when the
// host shows one pane).
enum class PaneRole : unsigned char { active, other };

// A text for a write: bytes that are ready, or bytes that the write makes
// where it needs them (in the shared-memory block of a put, or in a block
// of its own for the messages), so that nothing copies them in between.
struct WriteText {
    // The ready text, with a NUL after its length bytes; null when make()
    // makes it.
    const char* bytes;
    // The ready text's length, or the most bytes make() writes.
    std::uint32_t length;
    void* context;
    // Writes the text and a NUL into `into`, which has room for length + 1
    // bytes, and returns the text's length.
    std::uint32_t (*make)(void* context, char* into);

    bool none() const { return !bytes && !make; }
};

inline WriteText readyText(const char* bytes, std::uint32_t length)
{
    return {bytes, length, nullptr, nullptr};
}

// No text: a write given it as the text to put back puts nothing back.
constexpr WriteText noText = {nullptr, 0, nullptr, nullptr};

// How a write ended.
enum class WriteResult : unsigned char {
    written,   // the pane holds the whole text
    restored,  // the pane took less, and the text it held before is back
    cut,       // the pane took less, and would not take back what it held
    tooLong,   // longer than the limit the pane tells: nothing written
    noMemory,  // no block to make the text in: nothing written
};

// What the transfer rules ask of the host. Each operation is one message
// and hands back the host's reply unexamined.
struct PaneOps {
    void* context;
    // Whether the shared-memory exchange is there to be tried.
    bool (*offersExchange)(void* context);
    // The exchange's get: a block of allocate() in *text and in *length how
    // many bytes the host delivered; a block that holds fewer than that
    // before its NUL is not the host's whole text. false: declined or failed.
    bool (*get)(void* context, char** text, std::uint32_t scope, std::uint32_t* length);
    // The exchange's put over the whole text (scope 0) or the selection:
    // the text is made in the block, *length is its length, and it is sent
    // only when that is at most `most` bytes. true: the host said it took
    // a text (how much of it, only the pane's length tells).
    bool (*put)(void* context, const WriteText& text, std::uint32_t scope, std::uint32_t most,
                std::uint32_t* length);
    // EM_GETSEL of the active pane: its start; its end minus its start.
    std::int32_t (*selectionStart)(void* context);
    std::int32_t (*selectionLength)(void* context);
    // EM_GETSEL of a pane: its end; after EM_REPLACESEL, the caret.
    std::int32_t (*selectionEnd)(void* context, PaneRole pane);
    // EM_GETLIMITTEXT of a pane.
    std::int32_t (*limit)(void* context, PaneRole pane);
    // WM_GETTEXTLENGTH of the active pane.
    std::int32_t (*textLength)(void* context);
    // WM_GETTEXT of the other pane into room for ask bytes and a NUL.
    std::int32_t (*getText)(void* context, char* into, std::uint32_t ask);
    // EM_SETSEL; to -1 reaches the end of the text.
    void (*select)(void* context, PaneRole pane, std::int32_t from, std::int32_t to);
    // WM_CLEAR and EM_UNDO of the other pane.
    void (*clear)(void* context);
    void (*undo)(void* context);
    // EM_REPLACESEL of a NUL-terminated text, not offered for undo.
    void (*insert)(void* context, PaneRole pane, const char* text);
    // A zero-filled block or null; shrinking gives null when it cannot.
    char* (*allocate)(void* context, std::uint32_t size);
    char* (*shrink)(void* context, char* block, std::uint32_t size);
    void (*release)(void* context, char* block);
    // The most bytes one EM_REPLACESEL carries: replacePieceLimit for a
    // pane in another process; the tests and the fuzzer choose smaller ones.
    std::uint32_t insertLimit;
};

// The whole text: a block of its bytes and a NUL, or null when no block can
// be had or the pane delivered fewer bytes than it measured (a short or
// empty piece, a count it did not fill, a length that was too high). The
// pane is left as it was found, selections included. length, when given,
// receives the text's length.
char* readWholeText(const PaneOps& ops, std::uint32_t* length = nullptr);

// The selected text, moved to the front of the whole-text block and
// shrunk; only the part of the measured selection that lies inside the text
// read. Null as for readWholeText.
char* readSelection(const PaneOps& ops, std::uint32_t* length = nullptr);

// Writes text over the whole text or over the active pane's selection.
// Over messages the pane gets the text a piece at a time, each where the
// one before ended, and the caret after each piece tells how much it took;
// after a put, the pane's length tells. No whole-text length is asked: from
// another process that would copy the whole text. A text longer than the
// pane's limit is not written. When the pane takes less than the whole
// text, `before`, the text it held there, is written back the same way.
// The selection write leaves selected what the pane holds of the last text
// written, or the selection as it was when nothing was written.
WriteResult replaceWholeText(const PaneOps& ops, const WriteText& text, const WriteText& before);
WriteResult replaceSelection(const PaneOps& ops, const WriteText& text, const WriteText& before);

}  // namespace host
