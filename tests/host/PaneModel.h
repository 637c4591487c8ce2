// A host's editor panes as the transfer rules see them, kept in memory: one
// text shown by one or two panes with a selection each, an undo history of
// deletions, per-message limits and the wrong answers a hostile host gives.
// The native tests and the transfer fuzzer drive host/TransferRules.h
// through it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/TransferRules.h"

namespace panemodel {

enum class Exchange { off, honest, shortGet, shortPut };

struct Pane {
    int32_t anchor = 0, caret = 0;
    int32_t start() const { return std::min(anchor, caret); }
    int32_t end() const { return std::max(anchor, caret); }
};

struct Deletion {
    int32_t at;
    std::string bytes;
};

struct Panes {
    std::string text;
    Pane pane[2];
    int active = 0, other = 0;  // indexes into pane; equal with one pane
    std::vector<Deletion> undoStack;

    // Limits per message (0: none) and lies.
    uint32_t getTextMax = 0;      // bytes copied per WM_GETTEXT
    uint32_t insertMax = 0;       // bytes taken per EM_REPLACESEL
    // The most bytes the rules hand over in one EM_REPLACESEL.
    uint32_t insertLimit = host::replacePieceLimit;
    int32_t lengthLie = 0;        // added to every WM_GETTEXTLENGTH
    int32_t countLie = 0;         // added to every WM_GETTEXT count
    int emptyFromRead = 0;        // this WM_GETTEXT (1-based) and later copy nothing
    Exchange exchange = Exchange::off;
    uint32_t shortBy = 1;         // bytes a short get or put leaves out

    // What was sent.
    int reads = 0, clears = 0, undos = 0, inserts = 0, exchanges = 0;
    std::vector<std::pair<int, std::pair<int32_t, int32_t>>> selects;  // pane, from, to

    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<uint32_t> sizes;

    int32_t length() const { return static_cast<int32_t>(text.size()); }
    int32_t clamp(int32_t at) const { return std::max(0, std::min(at, length())); }

    // Replaces count bytes at `at`; the positions of every pane but `editor`
    // move with the text, as views of one document do.
    void edit(int32_t at, int32_t count, const std::string& insert, int editor)
    {
        text.replace(static_cast<size_t>(at), static_cast<size_t>(count), insert);
        const int32_t delta = static_cast<int32_t>(insert.size()) - count;
        for (int i = 0; i < 2; ++i) {
            if (i == editor)
                continue;
            for (int32_t* p : {&pane[i].anchor, &pane[i].caret}) {
                if (*p >= at + count)
                    *p += delta;
                else if (*p > at)
                    *p = at;
                *p = clamp(*p);
            }
        }
    }

    void replaceSelection(int index, const std::string& insert)
    {
        Pane& p = pane[index];
        const int32_t s = clamp(p.start()), e = clamp(p.end());
        edit(s, e - s, insert, index);
        p.anchor = p.caret = s + static_cast<int32_t>(insert.size());
    }

    // How many leading bytes of s fit into max without cutting a character.
    static size_t wholeCharacters(const std::string& s, size_t max)
    {
        size_t i = 0;
        while (i < s.size()) {
            const unsigned char b = static_cast<unsigned char>(s[i]);
            const size_t step = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < s.size() ? 2 : 1;
            if (i + step > max)
                break;
            i += step;
        }
        return i;
    }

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

inline bool exchange(void* c, bool put, char** text, uint32_t scope, uint32_t* length)
{
    Panes& m = of(c);
    if (m.exchange == Exchange::off)
        return false;
    ++m.exchanges;
    const Pane& p = m.pane[m.active];
    if (put) {
        std::string in(*text);
        if (m.exchange == Exchange::shortPut)
            in.resize(in.size() > m.shortBy ? in.size() - m.shortBy : 0);
        if (scope) {
            m.replaceSelection(m.active, in);
        } else {
            m.edit(0, m.length(), in, m.active);
            m.undoStack.clear();
        }
        return true;
    }
    const std::string out = scope ? m.text.substr(size_t(p.start()), size_t(p.end() - p.start())) : m.text;
    const uint32_t n = static_cast<uint32_t>(out.size());
    uint32_t filled = n;
    if (m.exchange == Exchange::shortGet)
        filled = n > m.shortBy ? n - m.shortBy : 0;
    *text = m.allocate(n + 1);
    std::memcpy(*text, out.data(), filled);
    *length = n;
    return true;
}

inline int32_t selectionStart(void* c) { return of(c).pane[of(c).active].start(); }
inline int32_t selectionLength(void* c)
{
    const Pane& p = of(c).pane[of(c).active];
    return p.end() - p.start();
}
inline int32_t textLength(void* c) { return of(c).length() + of(c).lengthLie; }

inline int32_t getText(void* c, char* into, uint32_t ask)
{
    Panes& m = of(c);
    ++m.reads;
    size_t n = std::min<size_t>(ask, m.text.size());
    if (m.getTextMax && n > m.getTextMax)
        n = Panes::wholeCharacters(m.text, m.getTextMax);
    if (m.emptyFromRead && m.reads >= m.emptyFromRead)
        n = 0;
    std::memcpy(into, m.text.data(), n);
    into[n] = 0;
    return static_cast<int32_t>(n) + m.countLie;
}

inline void select(void* c, host::PaneRole role, int32_t from, int32_t to)
{
    Panes& m = of(c);
    const int index = role == host::PaneRole::other ? m.other : m.active;
    m.selects.push_back({index, {from, to}});
    m.pane[index].anchor = m.clamp(from);
    m.pane[index].caret = to < 0 ? m.length() : m.clamp(to);
}

inline void clear(void* c)
{
    Panes& m = of(c);
    ++m.clears;
    Pane& p = m.pane[m.other];
    const int32_t s = p.start(), e = p.end();
    if (s == e)
        return;
    m.undoStack.push_back({s, m.text.substr(size_t(s), size_t(e - s))});
    m.edit(s, e - s, std::string(), m.other);
    p.anchor = p.caret = s;
}

inline void undo(void* c)
{
    Panes& m = of(c);
    ++m.undos;
    if (m.undoStack.empty())
        return;
    const Deletion d = m.undoStack.back();
    m.undoStack.pop_back();
    m.edit(d.at, 0, d.bytes, m.other);
    m.pane[m.other].anchor = d.at;
    m.pane[m.other].caret = d.at + static_cast<int32_t>(d.bytes.size());
}

inline void insert(void* c, host::PaneRole role, const char* text)
{
    Panes& m = of(c);
    ++m.inserts;
    std::string given(text);
    if (m.insertMax && given.size() > m.insertMax)
        given.resize(Panes::wholeCharacters(given, m.insertMax));
    m.replaceSelection(role == host::PaneRole::other ? m.other : m.active, given);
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
