#!/usr/bin/env python3
"""Writes mlkem_vectors.txt, the ML-KEM known-answer values of the tests.

A small, slow FIPS 203 implementation written straight from the standard's algorithms,
independent of the C++ code. For ML-KEM-768 and ML-KEM-1024 it is first checked against the
Python `cryptography` package (key generation from the seed d || z, and decapsulation of a
ciphertext in both directions); that package also supplies one ciphertext per set made with
its own random m, which the C++ decapsulation must open. ML-KEM-512 rests on this reference
alone, as no other implementation of it is at hand here.

Run once: python3 mlkem_reference.py > mlkem_vectors.txt
"""
import hashlib
import sys

Q = 3329


def bitrev7(i):
    return int(f"{i:07b}"[::-1], 2)


ZETAS = [pow(17, bitrev7(i), Q) for i in range(128)]
GAMMAS = [pow(17, 2 * bitrev7(i) + 1, Q) for i in range(128)]


def params(k):
    return {"k": k, "eta1": 3 if k == 2 else 2, "eta2": 2, "du": 11 if k == 4 else 10, "dv": 5 if k == 4 else 4}


def G(data):
    h = hashlib.sha3_512(data).digest()
    return h[:32], h[32:]


def H(data):
    return hashlib.sha3_256(data).digest()


def J(data):
    return hashlib.shake_256(data).digest(32)


def PRF(eta, s, b):
    return hashlib.shake_256(s + bytes([b])).digest(64 * eta)


def bytes_to_bits(b):
    return [(b[i // 8] >> (i % 8)) & 1 for i in range(8 * len(b))]


def byte_encode(f, d):
    bits = []
    for a in f:
        bits += [(a >> j) & 1 for j in range(d)]
    out = bytearray(len(bits) // 8)
    for i, bit in enumerate(bits):
        out[i // 8] |= bit << (i % 8)
    return bytes(out)


def byte_decode(b, d):
    bits = bytes_to_bits(b)
    m = Q if d == 12 else 1 << d
    return [sum(bits[i * d + j] << j for j in range(d)) % m for i in range(256)]


def compress(x, d):
    # round(2^d / q * x) mod 2^d with exact rationals
    return ((x * (1 << d) * 2 + Q) // (2 * Q)) % (1 << d)


def decompress(y, d):
    return (y * Q * 2 + (1 << d)) // (1 << (d + 1))


def sample_ntt(seed):
    xof = hashlib.shake_128(seed).digest(168 * 40)
    a, pos = [], 0
    while len(a) < 256:
        c0, c1, c2 = xof[pos], xof[pos + 1], xof[pos + 2]
        pos += 3
        d1 = c0 + 256 * (c1 % 16)
        d2 = c1 // 16 + 16 * c2
        if d1 < Q:
            a.append(d1)
        if d2 < Q and len(a) < 256:
            a.append(d2)
    return a


def sample_cbd(b, eta):
    bits = bytes_to_bits(b)
    return [(sum(bits[2 * i * eta + j] for j in range(eta)) - sum(bits[2 * i * eta + eta + j] for j in range(eta))) % Q
            for i in range(256)]


def ntt(f):
    f = list(f)
    i, length = 1, 128
    while length >= 2:
        for start in range(0, 256, 2 * length):
            zeta = ZETAS[i]
            i += 1
            for j in range(start, start + length):
                t = zeta * f[j + length] % Q
                f[j + length] = (f[j] - t) % Q
                f[j] = (f[j] + t) % Q
        length //= 2
    return f


def ntt_inverse(f):
    f = list(f)
    i, length = 127, 2
    while length <= 128:
        for start in range(0, 256, 2 * length):
            zeta = ZETAS[i]
            i -= 1
            for j in range(start, start + length):
                t = f[j]
                f[j] = (t + f[j + length]) % Q
                f[j + length] = zeta * (f[j + length] - t) % Q
        length *= 2
    return [x * 3303 % Q for x in f]


def multiply_ntts(f, g):
    h = []
    for i in range(128):
        a0, a1, b0, b1 = f[2 * i], f[2 * i + 1], g[2 * i], g[2 * i + 1]
        h += [(a0 * b0 + a1 * b1 * GAMMAS[i]) % Q, (a0 * b1 + a1 * b0) % Q]
    return h


def add(f, g):
    return [(a + b) % Q for a, b in zip(f, g)]


def sub(f, g):
    return [(a - b) % Q for a, b in zip(f, g)]


def kpke_keygen(p, d):
    k = p["k"]
    rho, sigma = G(d + bytes([k]))
    n = 0
    a = [[sample_ntt(rho + bytes([j, i])) for j in range(k)] for i in range(k)]
    s, e = [], []
    for _ in range(k):
        s.append(sample_cbd(PRF(p["eta1"], sigma, n), p["eta1"]))
        n += 1
    for _ in range(k):
        e.append(sample_cbd(PRF(p["eta1"], sigma, n), p["eta1"]))
        n += 1
    s_hat = [ntt(x) for x in s]
    e_hat = [ntt(x) for x in e]
    t_hat = []
    for i in range(k):
        acc = e_hat[i]
        for j in range(k):
            acc = add(acc, multiply_ntts(a[i][j], s_hat[j]))
        t_hat.append(acc)
    ek = b"".join(byte_encode(t, 12) for t in t_hat) + rho
    dk = b"".join(byte_encode(x, 12) for x in s_hat)
    return ek, dk


def kpke_encrypt(p, ek, m, r):
    k, n = p["k"], 0
    t_hat = [byte_decode(ek[384 * i:384 * i + 384], 12) for i in range(k)]
    rho = ek[384 * k:]
    a = [[sample_ntt(rho + bytes([j, i])) for j in range(k)] for i in range(k)]
    y, e1 = [], []
    for _ in range(k):
        y.append(sample_cbd(PRF(p["eta1"], r, n), p["eta1"]))
        n += 1
    for _ in range(k):
        e1.append(sample_cbd(PRF(p["eta2"], r, n), p["eta2"]))
        n += 1
    e2 = sample_cbd(PRF(p["eta2"], r, n), p["eta2"])
    y_hat = [ntt(x) for x in y]
    u = []
    for i in range(k):
        acc = [0] * 256
        for j in range(k):
            acc = add(acc, multiply_ntts(a[j][i], y_hat[j]))
        u.append(add(ntt_inverse(acc), e1[i]))
    mu = [decompress(bit, 1) for bit in bytes_to_bits(m)]
    acc = [0] * 256
    for i in range(k):
        acc = add(acc, multiply_ntts(t_hat[i], y_hat[i]))
    v = add(add(ntt_inverse(acc), e2), mu)
    c1 = b"".join(byte_encode([compress(x, p["du"]) for x in ui], p["du"]) for ui in u)
    c2 = byte_encode([compress(x, p["dv"]) for x in v], p["dv"])
    return c1 + c2


def kpke_decrypt(p, dk, c):
    k, du, dv = p["k"], p["du"], p["dv"]
    u = [[decompress(x, du) for x in byte_decode(c[32 * du * i:32 * du * (i + 1)], du)] for i in range(k)]
    v = [decompress(x, dv) for x in byte_decode(c[32 * du * k:], dv)]
    s_hat = [byte_decode(dk[384 * i:384 * i + 384], 12) for i in range(k)]
    acc = [0] * 256
    for i in range(k):
        acc = add(acc, multiply_ntts(s_hat[i], ntt(u[i])))
    w = sub(v, ntt_inverse(acc))
    return byte_encode([compress(x, 1) for x in w], 1)


def keygen(k, d, z):
    p = params(k)
    ek, dk_pke = kpke_keygen(p, d)
    return ek, dk_pke + ek + H(ek) + z


def encaps(k, ek, m):
    p = params(k)
    key, r = G(m + H(ek))
    return kpke_encrypt(p, ek, m, r), key


def decaps(k, dk, c):
    p = params(k)
    dk_pke, ek = dk[:384 * k], dk[384 * k:768 * k + 32]
    h, z = dk[768 * k + 32:768 * k + 64], dk[768 * k + 64:]
    m2 = kpke_decrypt(p, dk_pke, c)
    key2, r2 = G(m2 + h)
    rejected = J(z + c)
    return key2 if kpke_encrypt(p, ek, m2, r2) == c else rejected


def cross_check(k, d, z, ek, dk, c, key):
    """Independent check with the `cryptography` package; returns its own (ciphertext, key)."""
    from cryptography.hazmat.primitives.asymmetric import mlkem
    cls = {3: mlkem.MLKEM768PrivateKey, 4: mlkem.MLKEM1024PrivateKey}[k]
    private = cls.from_seed_bytes(d + z)
    assert private.public_key().public_bytes_raw() == ek, "encapsulation key differs"
    assert private.decapsulate(c) == key, "decapsulation of the reference ciphertext differs"
    their_key, theirs = private.public_key().encapsulate()
    assert decaps(k, dk, theirs) == their_key, "reference decapsulation of a foreign ciphertext differs"
    return theirs, their_key


def main():
    out = sys.stdout
    out.write("# ML-KEM known-answer values (FIPS 203), written by mlkem_reference.py.\n")
    for k in (2, 3, 4):
        d = bytes((i * 7 + k) & 0xFF for i in range(32))
        z = bytes((i * 13 + 100 + k) & 0xFF for i in range(32))
        m = bytes((i * 29 + 3 * k) & 0xFF for i in range(32))
        ek, dk = keygen(k, d, z)
        c, key = encaps(k, ek, m)
        assert decaps(k, dk, c) == key
        tampered = bytearray(c)
        tampered[len(c) // 2] ^= 0x01
        tampered = bytes(tampered)
        rejected = decaps(k, dk, tampered)
        assert rejected == J(z + tampered)
        out.write(f"k = {k}\n")
        for name, value in (("d", d), ("z", z), ("m", m), ("ek_sha3_256", H(ek)), ("dk_sha3_256", H(dk)),
                            ("ct_sha3_256", H(c)), ("shared_secret", key), ("tampered_shared_secret", rejected)):
            out.write(f"{name} = {value.hex()}\n")
        out.write(f"tampered_index = {len(c) // 2}\n")
        if k in (3, 4):
            theirs, their_key = cross_check(k, d, z, ek, dk, c, key)
            out.write(f"foreign_ct = {theirs.hex()}\n")
            out.write(f"foreign_shared_secret = {their_key.hex()}\n")
    out.write("end\n")


if __name__ == "__main__":
    main()
