"""Minimal PNG reader and writer (stdlib zlib), for screenshots and pixel checks."""
import struct
import zlib
from collections import Counter

_SIG = b"\x89PNG\r\n\x1a\n"


class Image:
    """8-bit RGBA pixels, rows top down."""

    def __init__(self, width, height, rgba):
        if len(rgba) != width * height * 4:
            raise ValueError("pixel buffer size does not match the image size")
        self.width, self.height, self.rgba = width, height, bytes(rgba)

    def pixel(self, x, y):
        """(r, g, b, a) at x, y."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"pixel {x},{y} outside {self.width}x{self.height}")
        i = (y * self.width + x) * 4
        return tuple(self.rgba[i:i + 4])

    def rgb(self, x, y):
        return self.pixel(x, y)[:3]

    def crop(self, x, y, width, height):
        """The part inside the image of the given box."""
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + width), min(self.height, y + height)
        if x1 <= x0 or y1 <= y0:
            raise ValueError("crop box lies outside the image")
        rows = [self.rgba[(r * self.width + x0) * 4:(r * self.width + x1) * 4] for r in range(y0, y1)]
        return Image(x1 - x0, y1 - y0, b"".join(rows))

    def colors(self):
        """Counter of (r, g, b, a) -> number of pixels."""
        words = Counter(memoryview(self.rgba).cast("I"))
        return Counter({tuple(struct.pack("=I", w)): n for w, n in words.items()})

    def count(self, color, tolerance=0):
        """Pixels whose channels are each within `tolerance` of color (rgb or rgba)."""
        return sum(n for c, n in self.colors().items() if close(c, color, tolerance))

    def fraction(self, color, tolerance=0):
        return self.count(color, tolerance) / (self.width * self.height)

    def save(self, path):
        write_png(path, self)
        return path


def close(actual, expected, tolerance=0):
    """True when every channel given in `expected` is within tolerance (alpha only if given)."""
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


def parse_color(text):
    """'#rrggbb' or '#rrggbbaa' -> tuple."""
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in range(0, len(text), 2))


def _unfilter(raw, width, height, bpp):
    stride = width * bpp
    out = bytearray(stride * height)
    prev = bytearray(stride)
    pos = 0
    for y in range(height):
        ftype = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if ftype == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif ftype == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, prev))
        elif ftype == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif ftype == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        elif ftype != 0:
            raise ValueError(f"bad PNG filter {ftype}")
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return bytes(out)


def read_png(path):
    """Decode a non-interlaced 8-bit PNG (grey, RGB, palette, grey+alpha, RGBA) into an Image."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(_SIG):
        raise ValueError(f"{path} is not a PNG")
    pos, idat, palette, trns, ihdr = 8, [], None, None, None
    while pos < len(data):
        length, ctype = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if ctype == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif ctype == b"PLTE":
            palette = body
        elif ctype == b"tRNS":
            trns = body
        elif ctype == b"IDAT":
            idat.append(body)
        elif ctype == b"IEND":
            break
    width, height, depth, ctype, _, _, interlace = ihdr
    if depth != 8 or interlace:
        raise ValueError(f"{path}: only 8-bit non-interlaced PNG is supported")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    px = _unfilter(zlib.decompress(b"".join(idat)), width, height, channels)
    n = width * height
    out = bytearray(n * 4)
    if ctype == 6:
        out[:] = px
    elif ctype == 2:
        for c in range(3):
            out[c::4] = px[c::3]
        out[3::4] = b"\xff" * n
        if trns and len(trns) == 6:
            key = bytes(trns[1::2])
            for i in range(n):
                if out[i * 4:i * 4 + 3] == key:
                    out[i * 4 + 3] = 0
    elif ctype in (0, 4):
        grey = px[0::channels]
        out[0::4] = out[1::4] = out[2::4] = grey
        out[3::4] = px[1::2] if ctype == 4 else b"\xff" * n
    else:
        pal = palette + bytes(768 - len(palette))
        alpha = (trns or b"") + b"\xff" * (256 - len(trns or b""))
        for c in range(3):
            out[c::4] = px.translate(bytes(pal[c::3]))
        out[3::4] = px.translate(alpha)
    return Image(width, height, out)


def write_png(path, image):
    """Write an Image as an RGBA PNG (filter none, fast compression)."""
    stride = image.width * 4
    raw = b"".join(b"\x00" + image.rgba[y * stride:(y + 1) * stride] for y in range(image.height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(_SIG)
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 1)))
        f.write(chunk(b"IEND", b""))
