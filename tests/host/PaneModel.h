// A host's editor panes as the transfer rules see them, kept in memory: the
// simulator's document (one text, a selection per pane, the undo history),
// with the simulator's per-message limits and wrong answers under the same
// names, and the ones only an in-memory host can give. The native tests and
// the transfer fuzzer drive host/TransferRules.h through it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/TransferRules.h"
#include "hostsim/Document.h"
#include "hostsim/HostScenario.h"

namespace panemodel {

using hostsim::Exchange;

struct Panes {
    hostsim::Document doc;
    int active = 0, other = 0;  // panes of doc; equal with one pane

    // Limits and wrong answers, named as in hostsim/HostScenario.h.
    uint32_t getTextMax = 0;
    uint32_t replaceSelMax = 0;
    uint32_t textMax = 0;
    std::optional<int32_t> getLimitFixed;
    int32_t lengthLie = 0;
    int32_t getTextLie = 0;  // WM_GETTEXT's count
    int32_t getTextEmptyFrom = 0;
    Exchange exchange = Exchange::Off;
    int32_t exchangeExtra = 2;
    // The most bytes the rules hand over in one EM_REPLACESEL.
    uint32_t insertLimit = host::replacePieceLimit;

    // What was sent.
    int reads = 0, clears = 0, undos = 0, inserts = 0, exchanges = 0, lengths = 0;
    std::vector<std::pair<int, std::pair<int32_t, int32_t>>> selects;  // pane, from, to
    std::vector<size_t> offered;  // the length of each EM_REPLACESEL's text

    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<uint32_t> sizes;

    std::string text() const { return doc.text().str(); }
    const hostsim::Selection& activeSelection() const { return doc.pane[active]; }

    char* allocate(uint32_t size)
    {
        blocks.emplace_back(new char[size]());
        sizes.push_back(size);
        return blocks.back().get();
    }

    // The size of a block handed out, or 0 for anything else.
    uint32_t sizeOf(const char* block) const
    {
        for (size_t i = 0; i < blocks.size(); ++i)
            if (blocks[i].get() == block)
                return sizes[i];
        return 0;
    }

    host::PaneOps ops();
};

namespace detail {

inline Panes& of(void* c) { return *static_cast<Panes*>(c); }

inline int paneOf(const Panes& m, host::PaneRole role)
{
    return role == host::PaneRole::other ? m.other : m.active;
}

inline size_t extraOf(const Panes& m)
{
    return static_cast<size_t>(std::max(m.exchangeExtra, 0));
}

inline bool offersExchange(void* c)
{
    return of(c).exchange != Exchange::Off;
}

inline bool get(void* c, char** text, uint32_t scope, uint32_t* length)
{
    Panes& m = of(c);
    if (m.exchange == Exchange::Off)
        return false;
    ++m.exchanges;
    if (m.exchange == Exchange::Zero)
        return false;
    const hostsim::Selection& p = m.activeSelection();
    const std::string out = scope ? m.doc.text().substr(size_t(p.start()), size_t(p.end() - p.start())) : m.text();
    const uint32_t n = static_cast<uint32_t>(out.size());
    size_t filled = n;
    if (m.exchange == Exchange::ShortGet)
        filled -= std::min(filled, extraOf(m));
    *text = m.allocate(n + 1);
    std::memcpy(*text, out.data(), filled);
    // A host that writes past the text leaves its mark on the block's byte
    // after the length measured, which the link reports as one more byte.
    *length = m.exchange == Exchange::Overwrite && extraOf(m) ? n + 1 : n;
    return true;
}

// The text as the put makes it in its block.
inline std::string made(const host::WriteText& text)
{
    if (text.bytes)
        return std::string(text.bytes, text.length);
    std::string block(size_t(text.length) + 1, '\0');
    const uint32_t n = text.make(text.context, &block[0]);
    block.resize(std::min(n, text.length));
    return block;
}

inline bool put(void* c, const host::WriteText& text, uint32_t scope, uint32_t most, uint32_t* length)
{
    Panes& m = of(c);
    *length = 0;
    if (m.exchange == Exchange::Off)
        return false;
    ++m.exchanges;
    std::string in = made(text);
    *length = static_cast<uint32_t>(in.size());
    if (m.exchange == Exchange::Zero || in.size() > most)
        return false;
    if (m.exchange == Exchange::ShortPut)
        in.resize(in.size() - std::min(in.size(), extraOf(m)));
    const hostsim::Selection& p = m.activeSelection();
    const size_t kept = scope ? size_t(m.doc.length() - (p.end() - p.start())) : 0;
    in.resize(hostsim::editTakes(in.data(), in.size(), 0, hostsim::roomUnderLimit(kept, m.textMax)));
    if (scope)
        m.doc.replaceSelection(m.active, in, false);
    else
        m.doc.replaceAll(m.active, in);
    return true;
}

inline int32_t selectionStart(void* c) { return of(c).activeSelection().start(); }
inline int32_t selectionLength(void* c)
{
    const hostsim::Selection& p = of(c).activeSelection();
    return p.end() - p.start();
}
inline int32_t selectionEnd(void* c, host::PaneRole role)
{
    return of(c).doc.pane[paneOf(of(c), role)].end();
}
inline int32_t limit(void* c, host::PaneRole)
{
    const Panes& m = of(c);
    return m.getLimitFixed ? *m.getLimitFixed : static_cast<int32_t>(m.textMax);
}
inline int32_t textLength(void* c)
{
    ++of(c).lengths;
    return of(c).doc.length() + of(c).lengthLie;
}

inline int32_t getText(void* c, char* into, uint32_t ask)
{
    Panes& m = of(c);
    ++m.reads;
    size_t n = hostsim::getTextCount(m.doc.text(), ask, m.getTextMax);
    if (m.getTextEmptyFrom && m.reads >= m.getTextEmptyFrom)
        n = 0;
    m.doc.text().copy(0, n, into);
    into[n] = 0;
    return static_cast<int32_t>(n) + m.getTextLie;
}

inline void select(void* c, host::PaneRole role, int32_t from, int32_t to)
{
    Panes& m = of(c);
    const int index = paneOf(m, role);
    m.selects.push_back({index, {from, to}});
    m.doc.select(index, from, to);
}

inline void clear(void* c)
{
    Panes& m = of(c);
    ++m.clears;
    m.doc.clearSelection(m.other);
}

inline void undo(void* c)
{
    Panes& m = of(c);
    ++m.undos;
    m.doc.undo(m.other);
}

inline void insert(void* c, host::PaneRole role, const char* text)
{
    Panes& m = of(c);
    ++m.inserts;
    m.offered.push_back(std::strlen(text));
    const int index = paneOf(m, role);
    const hostsim::Selection& p = m.doc.pane[index];
    const size_t kept = size_t(m.doc.length() - (p.end() - p.start()));
    const size_t n = hostsim::editTakes(text, std::strlen(text), m.replaceSelMax,
                                        hostsim::roomUnderLimit(kept, m.textMax));
    m.doc.replaceSelection(index, std::string(text, n), false);
}

inline char* allocate(void* c, uint32_t size) { return of(c).allocate(size); }

inline char* shrink(void* c, char* block, uint32_t size)
{
    char* smaller = of(c).allocate(size);
    std::memcpy(smaller, block, size);
    return smaller;
}

inline void release(void*, char*) {}

}  // namespace detail

inline host::PaneOps Panes::ops()
{
    return {this, detail::offersExchange, detail::get, detail::put, detail::selectionStart,
            detail::selectionLength, detail::selectionEnd, detail::limit, detail::textLength,
            detail::getText, detail::select, detail::clear, detail::undo, detail::insert,
            detail::allocate, detail::shrink, detail::release, insertLimit};
}

// A WriteText maker for a text made where the write needs it: the bytes of
// the std::string that is its context, into a block that may be larger than
// they need, as the conversion's is.
inline uint32_t makeString(void* context, char* into)
{
    const std::string& text = *static_cast<const std::string*>(context);
    std::memcpy(into, text.data(), text.size());
    into[text.size()] = 0;
    return static_cast<uint32_t>(text.size());
}

}  // namespace panemodel
