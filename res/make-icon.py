#!/usr/bin/env python3
"""Draws the tool's icon and writes it as quenwick.ico: a page of text with a
bold backslash over it, at 16 x 16 and 32 x 32 pixels, each in 16 and in 256
colours. Run it again after changing the drawing; the .ico is committed."""
import struct
import sys

# The standard 16-colour palette, so the 4-bit images look right on any display.
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
       (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def cube_palette():
    # A 6x6x6 colour cube plus a grey ramp: 216 + 40 entries.
    pal = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    pal += [(int(i * 255 / 39),) * 3 for i in range(40)]
    return pal


def shade(x, y, rich, pix):
    """Colour (r, g, b) or None (transparent) at a point of the unit square."""
    # The backslash stroke, from top left to bottom right, drawn last so it
    # stands in front of the page.
    ax, ay, bx, by = 0.30, 0.16, 0.86, 0.92
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    if 0.0 <= t <= 1.0:
        px, py = ax + t * dx, ay + t * dy
        d = ((x - px) ** 2 + (y - py) ** 2) ** 0.5
        if d < max(0.085, 1.6 * pix):
            if d > max(0.062, 0.7 * pix):
                return (96, 0, 0) if rich else (128, 0, 0)
            if rich:
                return (255, int(90 + 110 * (1 - t)), 0)
            return (255, 0, 0)
    # The page with a folded corner.
    left, right, top, bottom, fold = 0.12, 0.78, 0.05, 0.95, 0.20
    if left <= x <= right and top <= y <= bottom and not (x - (right - fold) > y - top):
        edge = max(0.035, 0.9 * pix)
        on_fold = (right - fold) <= x and (x - (right - fold)) > (y - top) - edge * 1.5
        if x < left + edge or x > right - edge or y < top + edge or y > bottom - edge or on_fold:
            return (64, 64, 64) if rich else (0, 0, 0)
        # Lines of text.
        row = (y - 0.22) / 0.12
        if y > 0.18 and row - int(row) < 0.38 and left + 0.10 <= x <= right - 0.10 - (0.12 if int(row) % 2 else 0):
            return (40, 80, 200) if rich else (0, 0, 128)
        if rich:
            g = int(255 - 25 * y)
            return (g, g, 255 if g > 240 else g + 10)
        return (255, 255, 255)
    # Inside the folded corner: the back of the page.
    if right - fold <= x <= right and top <= y <= top + fold and (x - (right - fold)) > (y - top):
        return None
    return None


def nearest(pal, c):
    return min(range(len(pal)), key=lambda i: sum((a - b) ** 2 for a, b in zip(pal[i], c)))


def render(size, rich):
    pal = cube_palette() if rich else VGA
    samples = 4 if rich else 1
    pixels, mask = [], []
    for j in range(size):
        row, mrow = [], []
        for i in range(size):
            got = []
            for sj in range(samples):
                for si in range(samples):
                    c = shade((i + (si + 0.5) / samples) / size, (j + (sj + 0.5) / samples) / size, rich, 1.0 / size)
                    got.append(c)
            solid = [c for c in got if c is not None]
            if len(solid) * 2 < len(got):
                row.append(0)
                mrow.append(1)
                continue
            avg = tuple(sum(c[k] for c in solid) // len(solid) for k in range(3))
            row.append(nearest(pal, avg))
            mrow.append(0)
        pixels.append(row)
        mask.append(mrow)
    return pal, pixels, mask


def dib(size, bits, pal, pixels, mask):
    ncol = 1 << bits
    pal = pal + [(0, 0, 0)] * (ncol - len(pal))
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bits, 0, 0, 0, 0, ncol, 0)
    body = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in pal)
    xor_stride = ((size * bits + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    for row in reversed(pixels):
        if bits == 4:
            data = bytes((row[k] << 4) | row[k + 1] for k in range(0, size, 2))
        else:
            data = bytes(row)
        body += data + b'\0' * (xor_stride - len(data))
    for mrow in reversed(mask):
        data = bytearray(and_stride)
        for k, v in enumerate(mrow):
            if v:
                data[k // 8] |= 0x80 >> (k % 8)
        body += bytes(data)
    return header + body


def main(out):
    images = []
    for size in (16, 32):
        for bits in (4, 8):
            pal, pixels, mask = render(size, bits == 8)
            images.append((size, bits, dib(size, bits, pal, pixels, mask)))
    data = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bits, img in images:
        data += struct.pack('<BBBBHHII', size, size, 16 if bits == 4 else 0, 0, 1, bits, len(img), offset)
        offset += len(img)
    data += b''.join(img for _, _, img in images)
    with open(out, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'quenwick.ico')
