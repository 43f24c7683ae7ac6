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


def checkerboard(w, h):
    """8 x 8 blocks of black and white: the DC differences drive the DCT counter past 16 bits."""
    return [0xFFFFFF if (x // 8 + y // 8) % 2 else 0 for y in range(h) for x in range(w)]


def noise(w, h):
    pixels = []
    state = 12345
    for _ in range(w * h):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        pixels.append((state >> 8) & 0xFFFFFF)
    return pixels


PICTURES = {"essai": test_picture, "damier": checkerboard, "bruit": noise}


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


def encode_copies(px, tw, th):
    """Repeats, copies from above and back-references (found by a dictionary of pixel pairs),
    literals between them."""
    out = bytearray()
    literals = []
    seen = {}

    def flush():
        while literals:
            group = literals[:64]
            del literals[:64]
            out.append(len(group) - 1)
            for p in group:
                out.extend(((p >> 16) & 255, (p >> 8) & 255, p & 255))

    def op(kind, count, base, distance=None):
        flush()
        e = count - base
        if e > 62:
            out.append((kind << 6) | 63)
            out.extend(struct.pack("<H", count))
        else:
            out.append((kind << 6) | e)
        if distance is not None:
            out.extend(struct.pack("<H", distance))

    n = len(px)
    i = 0
    while i < n:
        prev = px[i - 1] if i else 0
        rep = 0
        while i + rep < n and px[i + rep] == prev and rep < 65535:
            rep += 1
        above = 0
        if i >= tw:
            while i + above < n and px[i + above] == px[i + above - tw] and above < 65535:
                above += 1
        back, dist = 0, 0
        if i + 1 < n:
            j = seen.get((px[i], px[i + 1]))
            if j is not None:
                while i + back < n and px[j + back] == px[i + back] and back < 65535:
                    back += 1
                dist = i - j
            seen[(px[i], px[i + 1])] = i
        if back > 1 and back > rep and back > above:
            op(3, back, 2, dist)
            step = back
        elif rep and rep >= above:
            op(1, rep, 1)
            step = rep
        elif above:
            op(2, above, 1)
            step = above
        else:
            literals.append(px[i])
            step = 1
        for k in range(i + 1, min(i + step, n - 1)):
            seen[(px[k], px[k + 1])] = k
        i += step
    flush()
    return bytes(out)


class BitWriter:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        for k in range(n - 1, -1, -1):
            self.bits.append((value >> k) & 1)

    def data(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


class BitReader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def get(self, n):
        v = 0
        for _ in range(n):
            if self.pos >= 8 * len(self.data):
                raise ValueError("underrun")
            v = (v << 1) | ((self.data[self.pos >> 3] >> (7 - (self.pos & 7))) & 1)
            self.pos += 1
        return v

    def finish(self):
        if (self.pos + 7) // 8 != len(self.data):
            raise ValueError("bytes left")
        if self.pos % 8 and self.data[-1] & ((1 << (8 - self.pos % 8)) - 1):
            raise ValueError("leftover bits")


def update(ctx, value):
    # A is 16-bit on both sides: it wraps modulo 65536 before any halving.
    ctx[0] = (ctx[0] + value) & 0xFFFF
    ctx[1] += 1
    if ctx[1] == 32:
        ctx[1], ctx[0] = 16, ctx[0] // 2


def med(a, b, c):
    if c >= max(a, b):
        p = min(a, b)
    elif c <= min(a, b):
        p = max(a, b)
    else:
        p = a + b - c
    d = abs(c - a) + abs(c - b)
    return p, 0 if d < 3 else 1 if d <= 8 else 2 if d <= 24 else 3


def lossless_k(ctx):
    for l in range(7):
        if ctx[1] << l >= ctx[0]:
            return l
    return 7


def neighbours(ch, i, x, y, tw):
    if x == 0 and y == 0:
        return 128, 128, 128
    if y == 0:
        return ch[i - 1], ch[i - 1], ch[i - 1]
    if x == 0:
        return ch[i - tw], ch[i - tw], ch[i - tw]
    return ch[i - 1], ch[i - tw], ch[i - tw - 1]


def transform(p):
    r, g, b = (p >> 16) & 255, (p >> 8) & 255, p & 255
    return g, (r - g + 128) & 255, (b - g + 128) & 255


def encode_lossless(px, tw, th):
    w = BitWriter()
    ctxs = [[[4, 1] for _ in range(4)] for _ in range(3)]
    chans = [[0] * len(px) for _ in range(3)]
    for i, p in enumerate(px):
        x, y = i % tw, i // tw
        vals = transform(p)
        for k in range(3):
            a, b, c = neighbours(chans[k], i, x, y, tw)
            pred, cls = med(a, b, c)
            ctx = ctxs[k][cls]
            kk = lossless_k(ctx)
            r = (vals[k] - pred) & 255
            f = 2 * r if r < 128 else 511 - 2 * r
            q = f >> kk
            if q < 16:
                w.put((1 << q) - 1, q)
                w.put(0, 1)
                w.put(f & ((1 << kk) - 1), kk)
            else:
                w.put(0xFFFF, 16)
                w.put(f, 8)
            chans[k][i] = vals[k]
            update(ctx, f)
    return w.data()


def decode_lossless(data, tw, th):
    rd = BitReader(data)
    ctxs = [[[4, 1] for _ in range(4)] for _ in range(3)]
    chans = [[0] * (tw * th) for _ in range(3)]
    out = []
    for i in range(tw * th):
        x, y = i % tw, i // tw
        vals = []
        for k in range(3):
            a, b, c = neighbours(chans[k], i, x, y, tw)
            pred, cls = med(a, b, c)
            ctx = ctxs[k][cls]
            kk = lossless_k(ctx)
            m = 0
            while m < 16 and rd.get(1):
                m += 1
            f = (m << kk) | rd.get(kk) if m < 16 else rd.get(8)
            if f > 255:
                raise ValueError("f")
            res = f // 2 if f % 2 == 0 else -(f + 1) // 2
            v = (pred + res) & 255
            chans[k][i] = v
            vals.append(v)
            update(ctx, f)
        g = vals[0]
        out.append((((g + vals[1] - 128) & 255) << 16) | (g << 8) | ((g + vals[2] - 128) & 255))
    rd.finish()
    return out


ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,
          7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
          39, 46, 53, 60, 61, 54, 47, 55, 62, 63]
K1 = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22,
      29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78, 87, 103,
      121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
K2 = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99,
      99, 99, 99, 99, 99] + [99] * 32
T = [[2896] * 8, [4017, 3406, 2276, 799, -799, -2276, -3406, -4017],
     [3784, 1567, -1567, -3784, -3784, -1567, 1567, 3784], [3406, -799, -4017, -2276, 2276, 4017, 799, -3406],
     [2896, -2896, -2896, 2896, 2896, -2896, -2896, 2896], [2276, -4017, 799, 3406, -3406, -799, 4017, -2276],
     [1567, -3784, 3784, -1567, -1567, 3784, -3784, 1567], [799, -2276, 3406, -4017, 4017, -3406, 2276, -799]]
START = {0: (32, 12, (2, 4, 8), (12, 6, 3, 2)), 1: (16, 4, (2, 4, 8), (6, 3, 2, 2))}


def quant_table(q, chroma):
    s = 5000 // q if q < 50 else 200 - 2 * q
    return [min(255, max(1, (s * k + 50) // 100)) for k in (K2 if chroma else K1)]


def rice_k(ctx):
    for i in range(13):
        if ctx[1] << (i + 1) >= ctx[0]:
            return i
    return 13


def rice_put(w, ctx, v):
    k = rice_k(ctx)
    q = v >> k
    if q < 16:
        w.put((1 << q) - 1, q)
        w.put(0, 1)
        w.put(v & ((1 << k) - 1), k)
    else:
        w.put(0xFFFF, 16)
        w.put(v, 14)
    update(ctx, v)


def rice_get(rd, ctx):
    k = rice_k(ctx)
    m = 0
    while m < 16 and rd.get(1):
        m += 1
    v = (m << k) | rd.get(k) if m < 16 else rd.get(14)
    update(ctx, v)
    return v


def contexts(chroma):
    dc, n, runs, levels = START[chroma]
    return {"dc": [dc, 2], "n": [n, 2], "run": [[r, 2] for r in runs], "level": [[l, 2] for l in levels]}


def run_class(u):
    return 0 if u <= 2 else 1 if u <= 9 else 2


def level_class(u):
    return 0 if u <= 2 else 1 if u <= 5 else 2 if u <= 14 else 3


def fdct(block):
    tmp = [[(sum(block[y][x] * T[n][x] for x in range(8)) + 512) >> 10 for n in range(8)] for y in range(8)]
    return [[(sum(tmp[y][n] * T[v][y] for y in range(8)) + 4096) >> 13 for n in range(8)] for v in range(8)]


def idct(coef):
    tmp = [[(sum(coef[v * 8 + n] * T[n][x] for n in range(8)) + 512) >> 10 for x in range(8)] for v in range(8)]
    return [[min(255, max(0, ((sum(tmp[v][x] * T[v][y] for v in range(8)) + 32768) >> 16) + 128))
             for x in range(8)] for y in range(8)]


def encode_plane(w, plane, pw, ph, table, ctx):
    dc_prev = 0
    for by in range((ph + 7) // 8):
        for bx in range((pw + 7) // 8):
            block = [[plane[min(by * 8 + y, ph - 1)][min(bx * 8 + x, pw - 1)] - 128 for x in range(8)] for y in range(8)]
            c = fdct(block)
            flat = [c[i // 8][i % 8] for i in range(64)]
            qc = []
            for i in range(64):
                q = table[i]
                recip = (4 * q + 65536) // (8 * q)
                mag = min((abs(flat[i]) * recip + 32768) >> 16, 2560 // q)
                qc.append(-mag if flat[i] < 0 else mag)
            d = qc[0] - dc_prev
            dc_prev = qc[0]
            rice_put(w, ctx["dc"], 2 * d if d >= 0 else -2 * d - 1)
            nz = [u for u in range(1, 64) if qc[ZIGZAG[u]]]
            rice_put(w, ctx["n"], len(nz))
            u = 1
            for pos in nz:
                rice_put(w, ctx["run"][run_class(u)], pos - u)
                v = qc[ZIGZAG[pos]]
                rice_put(w, ctx["level"][level_class(pos)], abs(v) - 1)
                w.put(1 if v < 0 else 0, 1)
                u = pos + 1


def encode_dct(px, tw, th, quality):
    sub = quality <= 100
    q = quality if sub else quality - 100
    K = 128 * 262144 + 131071
    rgb = [((p >> 16) & 255, (p >> 8) & 255, p & 255) for p in px]
    Y = [[(19595 * r + 38470 * g + 7471 * b + 32768) >> 16 for (r, g, b) in rgb[y * tw:(y + 1) * tw]] for y in range(th)]
    if sub:
        cw, ch = (tw + 1) // 2, (th + 1) // 2
        Cb = [[0] * cw for _ in range(ch)]
        Cr = [[0] * cw for _ in range(ch)]
        for cy in range(ch):
            for cx in range(cw):
                sr = sg = sb = 0
                for dy in (0, 1):
                    for dx in (0, 1):
                        x, y = min(2 * cx + dx, tw - 1), min(2 * cy + dy, th - 1)
                        r, g, b = rgb[y * tw + x]
                        sr, sg, sb = sr + r, sg + g, sb + b
                Cb[cy][cx] = (32768 * sb - 11059 * sr - 21709 * sg + K) >> 18
                Cr[cy][cx] = (32768 * sr - 27439 * sg - 5329 * sb + K) >> 18
    else:
        cw, ch = tw, th
        Cb = [[(131072 * b - 44236 * r - 86836 * g + K) >> 18 for (r, g, b) in rgb[y * tw:(y + 1) * tw]] for y in range(th)]
        Cr = [[(131072 * r - 109756 * g - 21316 * b + K) >> 18 for (r, g, b) in rgb[y * tw:(y + 1) * tw]] for y in range(th)]
    w = BitWriter()
    lum, chrom = contexts(0), contexts(1)
    encode_plane(w, Y, tw, th, quant_table(q, 0), lum)
    encode_plane(w, Cb, cw, ch, quant_table(q, 1), chrom)
    encode_plane(w, Cr, cw, ch, quant_table(q, 1), chrom)
    return bytes([quality]) + w.data()


def decode_plane(rd, pw, ph, table, ctx, stride):
    plane = [0] * (stride * 64)
    dc = 0
    for by in range((ph + 7) // 8):
        for bx in range((pw + 7) // 8):
            coef = [0] * 64
            v = rice_get(rd, ctx["dc"])
            dc += v // 2 if v % 2 == 0 else -(v + 1) // 2
            if abs(dc) > 2560 // table[0]:
                raise ValueError("dc")
            coef[0] = table[0] * dc
            n = rice_get(rd, ctx["n"])
            if n > 63:
                raise ValueError("n")
            u = 1
            for j in range(n):
                r = rice_get(rd, ctx["run"][run_class(u)])
                if r > 64 - u - (n - j):
                    raise ValueError("run")
                u += r
                m = rice_get(rd, ctx["level"][level_class(u)])
                z = ZIGZAG[u]
                if m + 1 > 2560 // table[z]:
                    raise ValueError("level")
                coef[z] = -table[z] * (m + 1) if rd.get(1) else table[z] * (m + 1)
                u += 1
            out = idct(coef)
            for y in range(8):
                for x in range(8):
                    plane[(by * 8 + y) * stride + bx * 8 + x] = out[y][x]
    return plane


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else v


def decode_dct(data, tw, th):
    quality = data[0]
    if not 1 <= quality <= 200:
        raise ValueError("quality")
    sub = quality <= 100
    q = quality if sub else quality - 100
    stride = 32 if sub else 64
    cw, ch = ((tw + 1) // 2, (th + 1) // 2) if sub else (tw, th)
    rd = BitReader(data[1:])
    lum, chrom = contexts(0), contexts(1)
    Y = decode_plane(rd, tw, th, quant_table(q, 0), lum, 64)
    Cb = decode_plane(rd, cw, ch, quant_table(q, 1), chrom, stride)
    Cr = decode_plane(rd, cw, ch, quant_table(q, 1), chrom, stride)
    rd.finish()
    out = []
    for y in range(th):
        for x in range(tw):
            if sub:
                cx, cy = x // 2, y // 2
                hx = (cx + 1 if cx + 1 < cw else cx) if x & 1 else (cx - 1 if cx > 0 else cx)
                vy = (cy + 1 if cy + 1 < ch else cy) if y & 1 else (cy - 1 if cy > 0 else cy)
                cb = (9 * Cb[cy * 32 + cx] + 3 * Cb[cy * 32 + hx] + 3 * Cb[vy * 32 + cx] + Cb[vy * 32 + hx] + 8) >> 4
                cr = (9 * Cr[cy * 32 + cx] + 3 * Cr[cy * 32 + hx] + 3 * Cr[vy * 32 + cx] + Cr[vy * 32 + hx] + 8) >> 4
            else:
                cb, cr = Cb[y * 64 + x], Cr[y * 64 + x]
            l = Y[y * 64 + x]
            cb -= 128
            cr -= 128
            r = clamp(l + ((cr * 91881 + 32768) >> 16))
            g = clamp(l + ((32768 - cb * 22554 - cr * 46802) >> 16))
            b = clamp(l + ((cb * 116130 + 32768) >> 16))
            out.append((r << 16) | (g << 8) | b)
    return out


def decode_copies(data, tw, th):
    total = tw * th
    out = []
    p = 0
    while p < len(data):
        h = data[p]
        p += 1
        kind, e = h >> 6, h & 63
        if kind == 0:
            n = e + 1
            if n > total - len(out) or 3 * n > len(data) - p:
                raise ValueError("literal")
            for k in range(n):
                out.append((data[p] << 16) | (data[p + 1] << 8) | data[p + 2])
                p += 3
            continue
        n = e + 2 if kind == 3 else e + 1
        if e == 63:
            (n,) = struct.unpack_from("<H", data, p)
            p += 2
            if n < 1:
                raise ValueError("count")
        if n > total - len(out):
            raise ValueError("count")
        if kind == 1:
            prev = out[-1] if out else 0
            out += [prev] * n
        elif kind == 2:
            if len(out) < tw:
                raise ValueError("above")
            for _ in range(n):
                out.append(out[-tw])
        else:
            (d,) = struct.unpack_from("<H", data, p)
            p += 2
            if not 1 <= d <= len(out):
                raise ValueError("distance")
            for _ in range(n):
                out.append(out[-d])
    if len(out) != total:
        raise ValueError("fill")
    return out


ENCODERS = {0: encode_raw, 1: encode_runs, 2: encode_copies, 3: encode_lossless, 4: encode_dct}


def encode_tile(px, tw, th, encoding, quality):
    return ENCODERS[encoding](px, tw, th, quality) if encoding == 4 else ENCODERS[encoding](px, tw, th)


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


DECODERS = {0: decode_raw, 1: decode_runs, 2: decode_copies, 3: decode_lossless, 4: decode_dct}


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


if __name__ == "__main__":
    # codec_ecran.py OUT WIDTH HEIGHT ENCODING [QUALITY]: the messages of one whole screen, each
    # preceded by its u32 length, for the decoding benchmark.
    import sys
    out, w, h, enc = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    q = int(sys.argv[5]) if len(sys.argv) > 5 else 75
    msgs = encode_screen(test_picture(w, h), w, h, enc, q)
    with open(out + ".part", "wb") as f:
        for m in msgs:
            f.write(struct.pack("<I", len(m)) + m)
    import os
    os.replace(out + ".part", out)
