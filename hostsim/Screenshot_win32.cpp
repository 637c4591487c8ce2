// Screen capture to PNG. The image is small enough (a 1024x768 desktop is
// about 2.3 MB raw) that stored deflate blocks do, which keeps the encoder
// to a CRC and an Adler sum.
#include "hostsim/Screenshot_win32.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace hostsim {

namespace {

// Copies a screen rectangle into a 32-bit bitmap, reorders its pixels into unfiltered RGB rows and
// writes them out as a PNG. saveScreenshot captures first and gives up its GDI objects before it
// encodes; putChunk then frames the parts with length and CRC, and zlibStored makes the body of
// the image data. The CRC table is filled by the first call and shared by later ones.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    static uint32_t table[256];
    // table[0] is zero even when filled, so entry 1 shows whether the table is built.
    if (!table[1])
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    // Inverting here and at the end lets an earlier result be passed back in as crc to continue
    // over more data.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void putBig32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void putChunk(std::vector<uint8_t>& out, const char type[5], const std::vector<uint8_t>& data)
{
    putBig32(out, uint32_t(data.size()));
    // The CRC covers type and data but not the length, so it starts here. An empty IEND still has
    // a CRC over its four type bytes.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, crc32(&out[start], out.size() - start));
}

// A zlib stream of stored blocks.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    // Runs at least once, so empty input still gets a final block. A block's length has 16 bits:
    // 70000 bytes become 65535 and then 4465, marked last.
    do {
        size_t n = raw.size() - pos;
        if (n > 65535)
            n = 65535;
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        // The length is repeated inverted: 4465 is written as 71 11 8E EE.
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(pos), raw.begin() + long(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        // Reducing at each step keeps both sums below 65536, so they fit the two halves of the
        // checksum.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(z, b << 16 | a);
    return z;
}

}  // namespace

bool saveScreenshot(const std::string& path, HWND window)
{
    RECT r{};
    if (window) {
        // The copy is later taken from the screen, so windows lying over this one appear in it.
        if (!GetWindowRect(window, &r))
            return false;
    } else {
        r.right = GetSystemMetrics(SM_CXSCREEN);
        r.bottom = GetSystemMetrics(SM_CYSCREEN);
    }
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return false;

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY) != 0;
        // GDI may still have the copy queued; bits must not be read before it is done.
        GdiFlush();
        SelectObject(memory, old);
    }
    std::vector<uint8_t> raw;
    if (copied) {
        raw.reserve(size_t(h) * (size_t(w) * 3 + 1));
        const uint8_t* px = static_cast<const uint8_t*>(bits);
        for (int y = 0; y < h; ++y) {
            raw.push_back(0);  // filter: none
            const uint8_t* row = px + size_t(y) * size_t(w) * 4;
            for (int x = 0; x < w; ++x) {
                raw.push_back(row[x * 4 + 2]);
                raw.push_back(row[x * 4 + 1]);
                raw.push_back(row[x * 4 + 0]);
            }
        }
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!copied)
        return false;

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    putBig32(header, uint32_t(w));
    putBig32(header, uint32_t(h));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlibStored(raw));
    putChunk(png, "IEND", {});

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // Closing writes out buffered bytes, so its failure counts too; it is called even after a
    // short write.
    bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && written;
}

}  // namespace hostsim
