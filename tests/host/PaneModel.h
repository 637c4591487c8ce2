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
    int32_t lengthLie = 0;
    int32_t getTextLie = 0;  // WM_GETTEXT's count
    int32_t getTextEmptyFrom = 0;
    Exchange exchange = Exchange::Off;
    int32_t exchangeExtra = 2;
    // The most bytes the rules hand over in one EM_REPLACESEL.
    uint32_t insertLimit = host::replacePieceLimit;

    // What was sent.
    int reads = 0, clears = 0, undos = 0, inserts = 0, exchanges = 0;
    std::vector<std::pair<int, std::pair<int32_t, int32_t>>> selects;  // pane, from, to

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

inline bool exchange(void* c, bool put, char** text, uint32_t scope, uint32_t* length)
{
    Panes& m = of(c);
    if (m.exchange == Exchange::Off)
        return false;
    ++m.exchanges;
    if (m.exchange == Exchange::Zero)
        return false;
    const hostsim::Selection& p = m.activeSelection();
    if (put) {
        std::string in(*text);
        if (m.exchange == Exchange::ShortPut)
            in.resize(in.size() - std::min(in.size(), extraOf(m)));
        if (scope)
            m.doc.replaceSelection(m.active, in, false);
        else
            m.doc.replaceAll(m.active, in);
        return true;
    }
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

inline int32_t selectionStart(void* c) { return of(c).activeSelection().start(); }
inline int32_t selectionLength(void* c)
{
    const hostsim::Selection& p = of(c).activeSelection();
    return p.end() - p.start();
}
inline int32_t textLength(void* c) { return of(c).doc.length() + of(c).lengthLie; }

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
    size_t n = std::strlen(text);
    if (m.replaceSelMax && n > m.replaceSelMax)
        n = hostsim::wholeCharacters(text, n, m.replaceSelMax);
    m.doc.replaceSelection(paneOf(m, role), std::string(text, n), false);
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
    return {this, detail::exchange, detail::selectionStart, detail::selectionLength,
            detail::textLength, detail::getText, detail::select, detail::clear, detail::undo,
            detail::insert, detail::allocate, detail::shrink, detail::release, insertLimit};
}

}  // namespace panemodel
