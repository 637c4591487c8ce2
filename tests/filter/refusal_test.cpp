// The refusal rule on its own: the table of kinds and near misses, taken
// whole and in two pieces split anywhere, and what a head alone may show.
#include <gtest/gtest.h>

#include <string>

#include "filter/Refusal.h"
#include "tests/filter/RefusalCases.h"

namespace {

Refusal decide(const std::string& text, bool complete)
{
    return refusalOf(reinterpret_cast<const unsigned char*>(text.data()), text.size(), complete);
}

TEST(Refusal, EveryKindAndEveryNearMiss)
{
    for (const refusals::Case& c : refusals::table) {
        EXPECT_EQ(decide(c.text, true), c.refusal) << c.what;
        if (c.mentions) {
            EXPECT_NE(std::string(describeRefusal(c.refusal)).find(c.mentions), std::string::npos)
                << c.what;
        }
    }
}

// Sequences, units and lines cut between two pieces decide as whole.
TEST(Refusal, PiecesSplitAnywhereDecideAsTheWhole)
{
    for (const refusals::Case& c : refusals::table) {
        const auto* p = reinterpret_cast<const unsigned char*>(c.text.data());
        for (size_t cut = 0; cut <= c.text.size(); ++cut) {
            RefusalCheck check;
            check.take(p, cut);
            check.take(p + cut, c.text.size() - cut);
            EXPECT_EQ(check.decide(true), c.refusal) << c.what << ", cut at " << cut;
        }
    }
}

TEST(Refusal, WhatAHeadShows)
{
    struct Row {
        const char* what;
        std::string text;
        bool complete;
        Refusal refusal;
    };
    const Row rows[] = {
        {"UTF-8 cut inside a character may go on", "\"\xE3\x81\x82\xE3\x81", false, Refusal::utf8},
        {"the same as a whole text is no UTF-8", "\"\xE3\x81\x82\xE3\x81", true, Refusal::none},
        {"UTF-16LE cut inside a surrogate pair may go on", hexBytes("0A 00 3D D8"), false,
         Refusal::utf16le},
        {"the same as a whole text is no UTF-16", hexBytes("0A 00 3D D8"), true, Refusal::none},
        {"UTF-16LE with a pair", hexBytes("0A 00 3D D8 01 DE"), true, Refusal::utf16le},
        {"a whole text of odd length is no UTF-16", hexBytes("0A 00 42 30 0A"), true, Refusal::none},
        {"a lone low surrogate is no UTF-16", hexBytes("0A 00 00 DE"), true, Refusal::none},
        {"NUL bytes on both sides alike are no UTF-16", hexBytes("22 00 95 5C 00 22"), true,
         Refusal::none},
        {"an overlong form is no UTF-8", "\"\xC0\xAF\"", true, Refusal::none},
        {"a surrogate in UTF-8 form is no UTF-8", "\"\xED\xA0\x80\"", true, Refusal::none},
        {"beyond U+10FFFF is no UTF-8", "\"\xF4\x90\x80\x80\"", true, Refusal::none},
        {"four-byte UTF-8", "\"\xF0\x9F\x98\x80\"", true, Refusal::utf8},
        {"the empty text", "", true, Refusal::none},
    };
    for (const Row& row : rows)
        EXPECT_EQ(decide(row.text, row.complete), row.refusal) << row.what;
}

// Marks and declarations are looked for in the head only; the NUL and
// UTF-8 tests count every byte taken.
TEST(Refusal, DeclarationsBeyondTheHeadAreNotSeen)
{
    std::string text(kRefusalHead, 'a');
    text += "\nuse encoding 'cp932';\n";
    EXPECT_EQ(decide(text, true), Refusal::none);
    text = std::string(kRefusalHead, 'a') + "\"\xE3\x81\x82\"";
    EXPECT_EQ(decide(text, true), Refusal::utf8);
}

}  // namespace
