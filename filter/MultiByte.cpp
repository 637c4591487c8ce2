// The walk over a text by one double-byte encoding, its codes looked up in
// the generated tables.
#include "filter/MultiByte.h"

#include "filter/MultiByteTables.h"

using multibyte::CodeRange;

namespace {

// Steps through a text character by character and looks up its double-byte codes in sorted range
// tables. tableOf picks an encoding's table and inTable searches it; the test of one code and the
// test of a whole text both rest on these two. holdsPairIn does the stepping without any table, so
// it stays aligned on character starts only in text that isTextOf accepts.
struct Table {
    const CodeRange* ranges;
    size_t count;
};

bool inTable(const Table& table, unsigned code)
{
    // Binary search over [low, high): the ranges must ascend without overlapping. A count of 0
    // returns false without touching ranges.
    size_t low = 0, high = table.count;
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (table.ranges[mid].last < code)
            low = mid + 1;
        else if (table.ranges[mid].first > code)
            high = mid;
        else
            return true;
    }
    return false;
}

Table tableOf(MultiByte encoding, bool eucJp0212)
{
    using namespace multibyte;
    switch (encoding) {
    case MultiByte::cp932: return {kCp932, kCp932Size};
    case MultiByte::shiftJis2004: return {kShiftJis2004, kShiftJis2004Size};
    case MultiByte::eucJp: return eucJp0212 ? Table{kEucJp0212, kEucJp0212Size} : Table{kEucJp, kEucJpSize};
    case MultiByte::gbk: return {kGbk, kGbkSize};
    case MultiByte::big5: return {kBig5, kBig5Size};
    }
    return {nullptr, 0};
}

bool isShiftJisFamily(MultiByte encoding)
{
    return encoding == MultiByte::cp932 || encoding == MultiByte::shiftJis2004;
}

}  // namespace

bool assignsCode(MultiByte encoding, unsigned code, bool eucJp0212)
{
    return inTable(tableOf(encoding, eucJp0212), code);
}

bool isTextOf(MultiByte encoding, const unsigned char* bytes, size_t n, bool complete)
{
    const bool shiftJis = isShiftJisFamily(encoding);
    const Table pairs = tableOf(encoding, false);
    for (size_t i = 0; i < n;) {
        const unsigned char b = bytes[i];
        if (b < 0x80 || (shiftJis && b >= 0xA1 && b <= 0xDF)) {
            ++i;
            continue;
        }
        // EUC-JP's JIS X 0212: 0x8F and a pair.
        const bool triple = encoding == MultiByte::eucJp && b == 0x8F;
        const size_t length = triple ? 3 : 2;
        // A lone 0x81 at the end in code page 932 gives 0 + 2 > 1: accepted for a piece of a text,
        // refused for a complete one.
        if (i + length > n)
            return !complete;
        // Only the last two bytes form the code: 8F B0 A1 gives 0xB0A1, looked up among the pairs
        // after 0x8F.
        const unsigned code = unsigned(bytes[i + length - 2]) << 8 | bytes[i + length - 1];
        const bool assigned = triple ? assignsCode(encoding, code, true)
                                     : inTable(pairs, code) ||
                                           (encoding == MultiByte::shiftJis2004 &&
                                            assignsCode(MultiByte::cp932, code));
        if (!assigned)
            return false;
        i += length;
    }
    return true;
}

bool holdsPairIn(MultiByte encoding, const unsigned char* bytes, size_t n, unsigned leadFirst,
                 unsigned leadLast, unsigned trailFirst, unsigned trailLast)
{
    for (size_t i = 0; i + 1 < n; ++i) {
        const unsigned char b = bytes[i];
        if (b < 0x80)
            continue;
        if (encoding == MultiByte::eucJp && b == 0x8F) {
            // With the loop's own ++i this moves three bytes, over 0x8F and its pair.
            i += 2;
            continue;
        }
        const unsigned char trail = bytes[i + 1];
        if (b >= leadFirst && b <= leadLast && trail >= trailFirst && trail <= trailLast)
            return true;
        ++i;
    }
    return false;
}
