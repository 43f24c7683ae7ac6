#!/usr/bin/env python3
"""Checks a PNG chunk by chunk with Python's zlib (CRCs, inflate, Adler-32, Sub unfilter)
against raw RGB bytes, then asks ImageMagick's identify for its size.
Usage: verifier_png.py FILE.png FILE.rgb WIDTH HEIGHT"""
import struct
import subprocess
import sys
import zlib

png, rgb, largeur, hauteur = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
data = open(png, "rb").read()
attendu = open(rgb, "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "signature"
pos, chunks = 8, []
while pos < len(data):
    n, = struct.unpack(">I", data[pos:pos + 4])
    kind = data[pos + 4:pos + 8]
    body = data[pos + 8:pos + 8 + n]
    crc, = struct.unpack(">I", data[pos + 8 + n:pos + 12 + n])
    assert crc == zlib.crc32(kind + body), f"CRC of {kind}"
    chunks.append((kind, body))
    pos += 12 + n
assert [k for k, _ in chunks] == [b"IHDR", b"IDAT", b"IEND"], chunks
assert chunks[0][1] == struct.pack(">IIBBBBB", largeur, hauteur, 8, 2, 0, 0, 0), "IHDR"
flux = chunks[1][1]
assert flux[:2] == b"\x78\x01"
brut = zlib.decompress(flux)  # checks the Adler-32 too
ligne = 1 + 3 * largeur
assert len(brut) == ligne * hauteur, "raw length"
pixels = bytearray()
for r in range(hauteur):
    row = brut[r * ligne:(r + 1) * ligne]
    assert row[0] == 1, "Sub filter"
    out = bytearray(row[1:])
    for i in range(3, len(out)):
        out[i] = (out[i] + out[i - 3]) & 0xFF
    pixels += out
assert bytes(pixels) == attendu, "pixels differ"
r = subprocess.run(["identify", "-format", "%w %h %m", png], capture_output=True, text=True)
assert r.returncode == 0 and r.stdout == f"{largeur} {hauteur} PNG", r.stdout + r.stderr
print("ok", png, len(data), "bytes")
