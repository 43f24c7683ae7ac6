"""The test peer's own screen-update encoders and decoder (tiles of at most 64 x 64 pixels)."""

import struct

LIMITE = 262144  # a server record carries at most this much beyond its type byte


def test_picture(w, h):
    """Gradients, bands and noise: every encoding has something to do."""
    pixels = []
    state = 12345
    for y in range(h):
        for x in range(w):
            state = (state * 1103515245 + 12345) & 0xFFFFFFFF
            if (x // 64 + y // 64) % 3 == 0:
                r, g, b = (x * 255) // max(1, w - 1), (y * 255) // max(1, h - 1), 96
            elif (x // 64 + y // 64) % 3 == 1:
                r, g, b = (40, 120, 200) if (x // 8) % 2 else (230, 230, 230)
            else:
                r, g, b = (state >> 16) & 255, (state >> 8) & 255, (x ^ y) & 255
            pixels.append((r << 16) | (g << 8) | b)
    return pixels


def tile_pixels(picture, w, x, y, tw, th):
    return [picture[(y + j) * w + x + i] for j in range(th) for i in range(tw)]


def encode_raw(px, tw, th):
    return b"".join(bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255)) for p in px)


def encode_runs(px, tw, th):
    out = bytearray()
    i = 0
    while i < len(px):
        n = 1
        while i + n < len(px) and n < 255 and px[i + n] == px[i]:
            n += 1
        p = px[i]
        out += bytes((n, (p >> 16) & 255, (p >> 8) & 255, p & 255))
        i += n
    return bytes(out)


ENCODERS = {0: encode_raw, 1: encode_runs}


def encode_tile(px, tw, th, encoding, quality):
    return ENCODERS[encoding](px, tw, th) if encoding in (0, 1) else ENCODERS[encoding](px, tw, th, quality)


def encode_screen(picture, w, h, encoding, quality=75):
    """Ecran messages covering the whole picture, split so that each fits one record."""
    messages = []
    tiles = []
    size = 3
    for y in range(0, h, 64):
        for x in range(0, w, 64):
            tw, th = min(64, w - x), min(64, h - y)
            data = encode_tile(tile_pixels(picture, w, x, y, tw, th), tw, th, encoding, quality)
            tile = struct.pack("<HHHHBI", x, y, tw, th, encoding, len(data)) + data
            if size + len(tile) > LIMITE + 1 and tiles:
                messages.append(b"\x03" + struct.pack("<H", len(tiles)) + b"".join(tiles))
                tiles, size = [], 3
            tiles.append(tile)
            size += len(tile)
    if tiles:
        messages.append(b"\x03" + struct.pack("<H", len(tiles)) + b"".join(tiles))
    return messages


def decode_raw(data, tw, th):
    if len(data) != 3 * tw * th:
        raise ValueError("raw length")
    return [(data[3 * i] << 16) | (data[3 * i + 1] << 8) | data[3 * i + 2] for i in range(tw * th)]


def decode_runs(data, tw, th):
    if not data or len(data) % 4:
        raise ValueError("runs length")
    out = []
    for i in range(0, len(data), 4):
        n = data[i]
        if n < 1 or n > tw * th - len(out):
            raise ValueError("run count")
        out += [(data[i + 1] << 16) | (data[i + 2] << 8) | data[i + 3]] * n
    if len(out) != tw * th:
        raise ValueError("runs fill")
    return out


DECODERS = {0: decode_raw, 1: decode_runs}


def decode_screen(message, frame, w, h):
    (count,) = struct.unpack_from("<H", message, 1)
    pos = 3
    for _ in range(count):
        x, y, tw, th, enc, n = struct.unpack_from("<HHHHBI", message, pos)
        pos += 13
        px = DECODERS[enc](message[pos:pos + n], tw, th)
        pos += n
        for j in range(th):
            frame[(y + j) * w + x:(y + j) * w + x + tw] = px[j * tw:(j + 1) * tw]
    if pos != len(message):
        raise ValueError("trailing bytes")


def write_ppm(path, frame, w, h):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(b"".join(bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255)) for p in frame))
