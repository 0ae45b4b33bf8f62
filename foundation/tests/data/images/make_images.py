#!/usr/bin/env python3
"""Writes the small image fixtures of the image-size tests.

photo.jpg is the one fixture not made here: a 9 x 6 picture saved by Qt's
JPEG writer (JFIF and quantisation segments come before its frame header).
"""
import struct
import zlib


def png(name, w, h, pixels=True):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    if pixels:
        raw = b"".join(b"\x00" + b"\xff\x00\x00" * w for _ in range(h))
        out += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    open(name, "wb").write(out)


def bmp(name, w, h, top_down):
    row = (b"\x00\x80\xff" * w).ljust((w * 3 + 3) // 4 * 4, b"\x00")
    pixels = row * h
    info = struct.pack("<IiiHHIIiiII", 40, w, -h if top_down else h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    open(name, "wb").write(head + info + pixels)


def gif(name, w, h):
    # Colour index 0 everywhere; a clear code before every second pixel keeps
    # the code size at 3 bits.
    codes = []
    for i in range(w * h):
        if i % 2 == 0:
            codes.append(4)
        codes.append(0)
    codes.append(5)
    bits, nbits, data = 0, 0, bytearray()
    for c in codes:
        bits |= c << nbits
        nbits += 3
        while nbits >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        data.append(bits)
    out = b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80, 0, 0) + b"\x00\x00\xff\xff\xff\xff"
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, 0) + b"\x02"
    out += bytes([len(data)]) + bytes(data) + b"\x00;"
    open(name, "wb").write(out)


def riff(name, kind, payload):
    body = b"WEBP" + kind + struct.pack("<I", len(payload)) + payload
    open(name, "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)


def webp_lossy(name, w, h):
    # Frame tag, start code, then 14-bit sizes with scaling bits on top.
    payload = b"\x50\x01\x00" + b"\x9d\x01\x2a" + struct.pack("<HH", w | 0x4000, h | 0x8000) + b"\x00" * 8
    riff(name, b"VP8 ", payload)


def webp_lossless(name, w, h):
    bits = (w - 1) | ((h - 1) << 14) | (1 << 28)
    riff(name, b"VP8L", b"\x2f" + struct.pack("<I", bits) + b"\x00" * 8)


def webp_extended(name, w, h):
    payload = b"\x10\x00\x00\x00" + struct.pack("<I", w - 1)[:3] + struct.pack("<I", h - 1)[:3]
    riff(name, b"VP8X", payload)


png("small.png", 7, 5)
png("wide.png", 70000, 3, pixels=False)
bmp("bottomup.bmp", 4, 3, False)
bmp("topdown.bmp", 5, 2, True)
gif("small.gif", 6, 4)
webp_lossy("lossy.webp", 300, 200)
webp_lossless("lossless.webp", 400, 250)
webp_extended("extended.webp", 1000, 70000)
riff("unknown.webp", b"VP9 ", b"\x00" * 16)
open("drawing.svg", "w").write('<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20"/>\n')
