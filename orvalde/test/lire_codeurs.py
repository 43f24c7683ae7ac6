"""Reads tiles that the client's own encoders wrote, with the test peer's decoder.

File: records {u16 width, u16 height, u8 encoding, u32 length, u16 largest error, u32 total
error, data, the source tile and the tile the client's decoder made of it, each width x height
u32 words 0x00RRGGBB}. Every tile must decode here to exactly the client's pixels; a lossless
one to its source, a DCT one within the record's bounds on the largest and the total error
per channel (0xFFFF and 0xFFFFFFFF: none). Where this peer's
encoder makes the same choices (lossless and DCT), its stream must be byte for byte the same.
Prints one line per failure and "LU n" at the end; exit 1 on any failure."""

import struct
import sys

import codec_ecran


def words(data, pos, n):
    return list(struct.unpack_from("<%dI" % n, data, pos)), pos + 4 * n


def errors(a, b):
    return [abs(((p >> s) & 255) - ((q >> s) & 255)) for p, q in zip(a, b) for s in (0, 8, 16)]


def main(path):
    data = open(path, "rb").read()
    pos, count, failures = 0, 0, 0
    while pos < len(data):
        w, h, enc, n, largest, total = struct.unpack_from("<HHBIHI", data, pos)
        pos += 15
        stream = data[pos:pos + n]
        pos += n
        source, pos = words(data, pos, w * h)
        client, pos = words(data, pos, w * h)
        count += 1
        where = "%dx%d codage %d" % (w, h, enc)
        try:
            peer = codec_ecran.DECODERS[enc](stream, w, h)
        except ValueError as e:
            print("REFUSE %s: %s" % (where, e))
            failures += 1
            continue
        if peer != client:
            print("PIXELS %s" % where)
            failures += 1
        if enc in (2, 3) and peer != source:
            print("PERTE %s" % where)
            failures += 1
        e = errors(peer, source)
        if enc == 4 and (max(e) > largest or sum(e) > total):
            print("ECART %s q%d: largest %d, total %d" % (where, stream[0], max(e), sum(e)))
            failures += 1
        if enc in (3, 4) and codec_ecran.encode_tile(source, w, h, enc, stream[0] if enc == 4 else 0) != stream:
            print("FLUX %s" % where)
            failures += 1
    print("LU %d" % count)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
