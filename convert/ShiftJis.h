// Byte classes of Shift-JIS as code page 932 uses it. They decide where a
// double-byte character starts and whether the byte after it belongs to it.
//
// The ranges are those of the Windows code page 932 tables: a lead byte
// opens one of the JIS X 0208 rows folded into Shift-JIS (0x81-0x9F and
// 0xE0-0xEF) or the vendor and user-defined rows behind them (0xF0-0xFC);
// 0xA0-0xDF stay single bytes (0xA1-0xDF are the half-width katakana of
// JIS X 0201). A trail byte is 0x40-0x7E or 0x80-0xFC; 0x7F (DEL) is left
// out so a control byte never hides inside a character. Every comparison
// is on the unsigned byte value.
#pragma once

constexpr bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

constexpr bool isTrailByte(unsigned char b)
{
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}
