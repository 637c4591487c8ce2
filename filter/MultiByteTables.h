// The double-byte codes that code page 932, Shift_JIS-2004, EUC-JP, GBK and
// Big5 assign, generated once from a codec library by
// scripts/make-multibyte-tables (filter/MultiByteTables.cpp).
#pragma once

#include <cstddef>

namespace multibyte {

// Codes LEAD << 8 | TRAIL from first to last, all assigned.
struct CodeRange {
    unsigned short first, last;
};

extern const CodeRange kCp932[];
extern const size_t kCp932Size;
extern const CodeRange kShiftJis2004[];
extern const size_t kShiftJis2004Size;
extern const CodeRange kEucJp[];  // JIS X 0208, and half-width katakana after 0x8E
extern const size_t kEucJpSize;
extern const CodeRange kEucJp0212[];  // the pair after 0x8F
extern const size_t kEucJp0212Size;
extern const CodeRange kGbk[];
extern const size_t kGbkSize;
extern const CodeRange kBig5[];
extern const size_t kBig5Size;

}  // namespace multibyte
