// What every rule of the filter's table must do, whatever its language,
// checked over any text: the same result in pieces of any size as in one,
// an undo that gives back what --unconverted converted, an output that
// only adds backslashes right after characters with trail byte 0x5C as the
// text pairs its bytes from the start, and, for a language, a second run
// that adds nothing. The syntax tests and the fuzz target share them; each
// returns what went wrong, or an empty string.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "convert/BackslashEscape.h"
#include "convert/ShiftJis.h"
#include "filter/ConversionRule.h"

namespace rulechecks {

inline const unsigned char* bytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The text under one pass, given in pieces that end at the cuts (ascending,
// within the text) and then in an empty final piece. With reported set the
// pass tells its reported characters there, one line each.
inline std::string passed(const ConversionRule& rule, Transform transform, const std::string& text,
                          const std::vector<size_t>& cuts, std::string* reported = nullptr)
{
    const std::unique_ptr<RuleText> walk = rule.startText();
    const FindingReport report = [&](const Finding& f) {
        if (f.reported && reported)
            *reported += std::to_string(f.line) + ":" + std::to_string(f.column) + " " + f.reason + "\n";
    };
    FindingWalk findings(transform == Transform::convertUnconverted, false, report, rule.findingClasses());
    std::string out;
    size_t from = 0;
    std::vector<unsigned char> piece;
    auto step = [&](size_t to, bool final) {
        piece.resize(convertChunkBound(to - from));
        const size_t n = reported ? walk->stepReporting(transform, bytes(text) + from, to - from, piece.data(), final,
                                                        findings)
                                  : walk->step(transform, bytes(text) + from, to - from, piece.data(), final);
        out.append(reinterpret_cast<const char*>(piece.data()), n);
        from = to;
    };
    for (size_t cut : cuts)
        if (cut >= from && cut <= text.size())
            step(cut, false);
    step(text.size(), false);
    step(text.size(), true);
    if (reported)
        findings.finish();
    return out;
}

// Every finding of a text, one line each, walked in the same pieces.
inline std::string found(const ConversionRule& rule, bool unconverted, const std::string& text,
                         const std::vector<size_t>& cuts, uint64_t* changes = nullptr,
                         std::string* reported = nullptr)
{
    std::string all;
    const FindingReport report = [&](const Finding& f) {
        if (f.reported && reported)
            *reported += std::to_string(f.line) + ":" + std::to_string(f.column) + " " + f.reason + "\n";
        all += std::to_string(f.line) + ":" + std::to_string(f.column) + " " + f.context + (f.reported ? " R" : "") +
               (f.leftAlone ? " L" : "") + (f.lineEnd ? " E" : "") + (f.backslashFollows ? " B" : "") +
               (f.changes ? " C" : "") + "\n";
    };
    FindingWalk walk(unconverted, false, report, rule.findingClasses());
    const std::unique_ptr<RuleText> text_ = rule.startText();
    size_t from = 0;
    for (size_t cut : cuts)
        if (cut >= from && cut <= text.size()) {
            text_->find(bytes(text) + from, cut - from, false, walk);
            from = cut;
        }
    text_->find(bytes(text) + from, text.size() - from, true, walk);
    walk.finish();
    if (changes)
        *changes = walk.changes();
    return all;
}

// Whether wider is narrower with at most one 0x5C added after each
// character with trail byte 0x5C, the characters paired from the start of
// narrower. A run of backslashes after such a character holds no character,
// so the one added there is told by the run's length alone.
inline bool addsOnlyAfterTrail5C(const std::string& narrower, const std::string& wider)
{
    size_t i = 0, j = 0;
    const size_t n = narrower.size();
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(narrower[i]);
        if (isLeadByte(b) && i + 1 < n && isTrailByte(static_cast<unsigned char>(narrower[i + 1]))) {
            if (wider.compare(j, 2, narrower, i, 2) != 0)
                return false;
            i += 2;
            j += 2;
            if (narrower[i - 1] != '\\')
                continue;
            size_t runIn = 0, runOut = 0;
            while (i + runIn < n && narrower[i + runIn] == '\\')
                ++runIn;
            while (j + runOut < wider.size() && wider[j + runOut] == '\\')
                ++runOut;
            if (runOut != runIn && runOut != runIn + 1)
                return false;
            i += runIn;
            j += runOut;
            continue;
        }
        if (j >= wider.size() || wider[j] != narrower[i])
            return false;
        ++i;
        ++j;
    }
    return j == wider.size();
}

// All of the above for one rule and one text cut at cuts.
inline std::string problems(const ConversionRule& rule, bool knowsLanguage, const std::string& text,
                            const std::vector<size_t>& cuts)
{
    const std::vector<size_t> whole;
    std::string wrong;
    const Transform passes[] = {Transform::convert, Transform::convertUnconverted, Transform::undo};
    const char* names[] = {"convert", "unconverted", "undo"};
    std::string out[3];
    for (int k = 0; k < 3; ++k) {
        out[k] = passed(rule, passes[k], text, whole);
        if (passed(rule, passes[k], text, cuts) != out[k])
            wrong += std::string(names[k]) + " in pieces differs from the whole text; ";
        if (k < 2 && !addsOnlyAfterTrail5C(text, out[k]))
            wrong += std::string(names[k]) + " adds more than a backslash after characters; ";
    }
    if (!addsOnlyAfterTrail5C(out[2], text))
        wrong += "undo takes out more than a backslash after characters; ";
    if (passed(rule, Transform::undo, out[1], whole) != text)
        wrong += "undo does not give back what --unconverted converted; ";
    for (bool unconverted : {false, true}) {
        uint64_t changes = 0;
        std::string listed, toldWhole, toldInPieces;
        const std::string all = found(rule, unconverted, text, whole, &changes, &listed);
        if (found(rule, unconverted, text, cuts) != all)
            wrong += "findings in pieces differ from the whole text's; ";
        if (changes != out[unconverted ? 1 : 0].size() - text.size())
            wrong += "findings count other changes than the conversion makes; ";
        const Transform pass = unconverted ? Transform::convertUnconverted : Transform::convert;
        passed(rule, pass, text, whole, &toldWhole);
        passed(rule, pass, text, cuts, &toldInPieces);
        if (toldWhole != listed || toldInPieces != listed)
            wrong += "the conversion tells other characters than the findings report; ";
    }
    if (knowsLanguage) {
        if (passed(rule, Transform::convert, out[0], whole) != out[0])
            wrong += "a second conversion adds to the first; ";
        if (passed(rule, Transform::convert, out[1], whole) != out[1])
            wrong += "a conversion after --unconverted adds to it; ";
    }
    return wrong;
}

}  // namespace rulechecks
