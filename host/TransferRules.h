// The decisions of the edit-control transfer: how a long text is read in
// pieces that are deleted and brought back, how a selection is cut out of
// the text read, and how a write is handed to a pane that takes less than
// it is given. No platform calls: every message to the host's panes, the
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

// What the transfer rules ask of the host. Each operation is one message
// and hands back the host's reply unexamined.
struct PaneOps {
    void* context;
    // Offers the job to the shared-memory exchange. A put sends the
    // NUL-terminated *text; a get stores a block of allocate() in *text and
    // in *length how many bytes the host delivered; a block that holds fewer
    // than that before its NUL is not the host's whole text. false: declined
    // or failed.
    bool (*exchange)(void* context, bool put, char** text, std::uint32_t scope, std::uint32_t* length);
    // EM_GETSEL of the active pane: its start; its end minus its start.
    std::int32_t (*selectionStart)(void* context);
    std::int32_t (*selectionLength)(void* context);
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
// pane is left as it was found, selections included.
char* readWholeText(const PaneOps& ops);

// The selected text, moved to the front of the whole-text block and
// shrunk; only the part of the measured selection that lies inside the text
// read. Null as for readWholeText.
char* readSelection(const PaneOps& ops);

// Writes text over the whole text or over the active pane's selection,
// handing a pane that takes only a leading part the rest while it grows.
// false when the pane ends up with less than it was given; what it took
// stays in it.
bool replaceWholeText(const PaneOps& ops, const char* text);
bool replaceSelection(const PaneOps& ops, const char* text);

}  // namespace host
