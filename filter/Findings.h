// The places where a rule selects or reports a character, and the pass of
// the walk that finds them, counting lines and columns as it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include "convert/ShiftJis.h"
#include "convert/WalkPolicy.h"

// A character that the rule converts or reports, and what stands around it.
struct Finding {
    uint64_t line = 0;    // 1-based, counting LF bytes
    uint64_t column = 0;  // 1-based column of the lead byte, in bytes or characters
    // The rule's name for where the character stands ("in quotes").
    const char* context = "";
    // No backslash would mend it: the rule reports it and leaves it.
    bool reported = false;
    // Why no backslash mends it, for a reported character ("C line splice").
    const char* reason = "";
    // The rule leaves it: its language reads the 0x5C as it stands. Only a
    // rule that lists such characters (FindingClasses) tells of them.
    bool leftAlone = false;
    // A CR or LF follows: the added backslash ends the line, where a line
    // comment or a continuation line would swallow the next one.
    bool lineEnd = false;
    // A 0x5C already follows. The tool's conversion takes it as the added
    // one and changes nothing; it may be an earlier conversion or an escape
    // such as \n written right after the character.
    bool backslashFollows = false;
    // The pass adds a backslash here: always for a text never converted,
    // else unless a backslash follows.
    bool changes = false;
};

// What a rule's findings tell beyond the characters it selects: the quote
// rule tells nothing more, a language lists what it leaves as well and
// names why it reports a character.
struct FindingClasses {
    bool listsLeftAlone = false;
    // The class of a reported character; null for a rule that reports none.
    const char* reported = nullptr;
};
using FindingReport = std::function<void(const Finding&)>;

// A pass of the walk (CharacterWalk.h) that reports each finding once the
// byte after its character is known (for a character reported at a line
// end, once the blanks after it have passed). A column counts bytes, or
// characters, where a double-byte character is one, as every other byte is.
class FindingWalk {
public:
    FindingWalk(bool unconverted, bool characterColumns, const FindingReport& report,
                const FindingClasses& classes = FindingClasses())
        : unconverted_(unconverted), characterWidth_(characterColumns ? 1 : 2), report_(report),
          classes_(classes)
    {
    }

    // Whether the text is read as never converted: a 0x5C after a selected
    // character is then the author's.
    bool unconverted() const { return unconverted_; }

    void character(unsigned char, unsigned char trail, Verdict verdict, const char* context)
    {
        settle(false, false);
        if (verdict != Verdict::leave || (classes_.listsLeftAlone && trail == 0x5C)) {
            pending_ = true;
            waiting_ = verdict;
            finding_ = Finding();
            finding_.line = line_;
            finding_.column = offset_ - lineStart_ + 1;
            finding_.context = context;
        }
        offset_ += characterWidth_;
    }

    bool followingBackslash()
    {
        settle(false, true);
        ++offset_;
        return true;
    }

    // After a selected character a 0x5C comes as followingBackslash; after
    // a reported one it is an ordinary byte.
    void single(unsigned char b)
    {
        if (!waitsOver(b))
            settle(b == '\n' || b == '\r', b == 0x5C);
        ++offset_;
        if (b == '\n') {
            ++line_;
            lineStart_ = offset_;
        }
    }

    // An LF is never part of a character, so each one in the run ends a line.
    // A run starts and ends at character boundaries.
    void plain(const unsigned char* run, size_t k)
    {
        size_t first = 0;
        while (first < k && waitsOver(run[first]))
            ++first;
        if (first < k)
            settle(run[first] == '\n' || run[first] == '\r', false);
        if (characterWidth_ == 1) {
            plainInCharacters(run, k);
            return;
        }
        const unsigned char* at = run;
        while (const void* lf = std::memchr(at, '\n', static_cast<size_t>(run + k - at))) {
            at = static_cast<const unsigned char*>(lf) + 1;
            ++line_;
            lineStart_ = offset_ + static_cast<uint64_t>(at - run);
        }
        offset_ += k;
    }

    // At the end of the text an added backslash ends it: no line follows.
    void finish() { settle(false, false); }

    uint64_t changes() const { return changes_; }

private:
    // A character reported at a line end waits over the blanks after it.
    bool waitsOver(unsigned char b) const
    {
        return pending_ && waiting_ == Verdict::reportAtLineEnd &&
               (b == ' ' || b == '\t' || b == '\f' || b == '\v');
    }

    void settle(bool lineEnd, bool backslashFollows)
    {
        if (!pending_)
            return;
        pending_ = false;
        switch (waiting_) {
        case Verdict::leave: finding_.leftAlone = true; break;
        case Verdict::select: break;
        case Verdict::report: finding_.reported = true; break;
        case Verdict::reportAtLineEnd:
            finding_.reported = lineEnd;
            finding_.leftAlone = !lineEnd;
            if (!lineEnd && !classes_.listsLeftAlone)
                return;
            break;
        case Verdict::selectUnlessLineEnd: finding_.reported = lineEnd; break;
        }
        if (finding_.reported)
            finding_.reason = classes_.reported ? classes_.reported : "reported";
        finding_.lineEnd = lineEnd;
        finding_.backslashFollows = backslashFollows;
        finding_.changes = !finding_.reported && !finding_.leftAlone && (unconverted_ || !backslashFollows);
        if (finding_.changes)
            ++changes_;
        report_(finding_);
    }

    // Counts the characters of a plain run one by one, for character columns.
    void plainInCharacters(const unsigned char* run, size_t k)
    {
        for (size_t i = 0; i < k; ++i) {
            if (isLeadByte(run[i]) && i + 1 < k && isTrailByte(run[i + 1])) {
                ++i;
            } else if (run[i] == '\n') {
                ++line_;
                lineStart_ = offset_ + 1;
            }
            ++offset_;
        }
    }

    const bool unconverted_;
    const unsigned characterWidth_;
    const FindingReport& report_;
    const FindingClasses classes_;
    bool pending_ = false;
    Verdict waiting_ = Verdict::leave;
    Finding finding_;
    uint64_t offset_ = 0, line_ = 1, lineStart_ = 0;  // in the columns' units
    uint64_t changes_ = 0;
};
