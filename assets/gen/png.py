"""Indexed PNG files, written and read with the standard library only.

The writer has its own deflate encoder (LZ77 with fixed Huffman codes), so
that the same pixels give the same bytes on every machine, whatever zlib
build Python was linked with. zlib is used only for the checksums
(CRC-32 and Adler-32, which are fixed functions) and for reading.
"""

import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# Length codes 257-285: (base length, extra bits).
_LENGTHS = []
for _code, (_base, _extra) in enumerate(
        [(3, 0), (4, 0), (5, 0), (6, 0), (7, 0), (8, 0), (9, 0), (10, 0),
         (11, 1), (13, 1), (15, 1), (17, 1), (19, 2), (23, 2), (27, 2), (31, 2),
         (35, 3), (43, 3), (51, 3), (59, 3), (67, 4), (83, 4), (99, 4), (115, 4),
         (131, 5), (163, 5), (195, 5), (227, 5), (258, 0)]):
    _LENGTHS.append((257 + _code, _base, _extra))

# Distance codes 0-29: (base distance, extra bits).
_DISTANCES = []
for _code in range(30):
    _extra = max(0, _code // 2 - 1)
    if _code < 4:
        _base = _code + 1
    else:
        _base = (1 << (_code // 2)) + 1 + (_code % 2) * (1 << _extra)
    _DISTANCES.append((_code, _base, _extra))


def _length_code(n):
    for code, base, extra in reversed(_LENGTHS):
        if n >= base:
            return code, n - base, extra
    raise ValueError(n)


def _distance_code(d):
    for code, base, extra in reversed(_DISTANCES):
        if d >= base:
            return code, d - base, extra
    raise ValueError(d)


class _BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.nbits = 0

    def bits(self, value, n):
        """Writes n bits of value, least significant first."""
        self.acc |= value << self.nbits
        self.nbits += n
        while self.nbits >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.nbits -= 8

    def huffman(self, code, n):
        """Writes an n-bit Huffman code, most significant bit first."""
        rev = 0
        for _ in range(n):
            rev = (rev << 1) | (code & 1)
            code >>= 1
        self.bits(rev, n)

    def flush(self):
        if self.nbits:
            self.out.append(self.acc & 0xFF)
        self.acc = 0
        self.nbits = 0


def _literal(w, sym):
    if sym < 144:
        w.huffman(0x30 + sym, 8)
    elif sym < 256:
        w.huffman(0x190 + sym - 144, 9)
    elif sym < 280:
        w.huffman(sym - 256, 7)
    else:
        w.huffman(0xC0 + sym - 280, 8)


def deflate(data, chain=48):
    """A zlib stream of data: one fixed-Huffman block, greedy LZ77."""
    data = bytes(data)
    w = _BitWriter()
    w.bits(1, 1)  # final block
    w.bits(1, 2)  # fixed Huffman codes
    heads = {}
    n = len(data)
    i = 0
    while i < n:
        best_len, best_dist = 0, 0
        if i + 3 <= n:
            key = data[i:i + 3]
            candidates = heads.get(key)
            if candidates:
                limit = min(258, n - i)
                for j in reversed(candidates[-chain:]):
                    d = i - j
                    if d > 32768:
                        break
                    m = 3
                    while m < limit and data[j + m] == data[i + m]:
                        m += 1
                    if m > best_len:
                        best_len, best_dist = m, d
                        if m == limit:
                            break
        if best_len >= 3:
            code, extra_value, extra_bits = _length_code(best_len)
            _literal(w, code)
            w.bits(extra_value, extra_bits)
            dcode, dvalue, dbits = _distance_code(best_dist)
            w.huffman(dcode, 5)
            w.bits(dvalue, dbits)
            step = best_len
        else:
            _literal(w, data[i])
            step = 1
        for k in range(i, min(i + step, n - 2)):
            heads.setdefault(data[k:k + 3], []).append(k)
        i += step
    _literal(w, 256)
    w.flush()
    header = b"\x78\x01"  # deflate, 32K window, fastest-level marker, FCHECK ok
    return header + bytes(w.out) + struct.pack(">I", zlib.adler32(data))


def _chunk(kind, payload):
    return (struct.pack(">I", len(payload)) + kind + payload +
            struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))


def encode_indexed(width, height, pixels, palette, transparent_zero):
    """The bytes of an 8-bit indexed PNG.

    pixels: width * height colour indices, rows top first.
    palette: 256 (r, g, b) tuples of 8-bit components.
    transparent_zero: mark index 0 fully transparent (a tRNS chunk).
    """
    assert len(pixels) == width * height
    assert len(palette) == 256
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter: none (the usual choice for indexed images)
        raw.extend(pixels[y * width:(y + 1) * width])
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
    plte = b"".join(bytes(c) for c in palette)
    out = PNG_SIGNATURE + _chunk(b"IHDR", ihdr) + _chunk(b"PLTE", plte)
    if transparent_zero:
        out += _chunk(b"tRNS", b"\x00")
    out += _chunk(b"IDAT", deflate(raw)) + _chunk(b"IEND", b"")
    return out


def decode_indexed(blob):
    """(width, height, pixels, palette) of an 8-bit indexed PNG written by
    encode_indexed (filter types other than none are refused)."""
    if blob[:8] != PNG_SIGNATURE:
        raise ValueError("not a PNG file")
    pos = 8
    idat = bytearray()
    palette = []
    width = height = 0
    while pos < len(blob):
        (length,) = struct.unpack(">I", blob[pos:pos + 4])
        kind = blob[pos + 4:pos + 8]
        payload = blob[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", payload[:10])
            if (depth, ctype) != (8, 3):
                raise ValueError("not an 8-bit indexed PNG")
        elif kind == b"PLTE":
            palette = [tuple(payload[i:i + 3]) for i in range(0, length, 3)]
        elif kind == b"IDAT":
            idat += payload
    raw = zlib.decompress(bytes(idat))
    pixels = bytearray()
    stride = width + 1
    for y in range(height):
        if raw[y * stride] != 0:
            raise ValueError("unsupported PNG filter")
        pixels += raw[y * stride + 1:(y + 1) * stride]
    return width, height, bytes(pixels), palette
