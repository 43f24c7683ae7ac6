#!/usr/bin/env python3
"""Writes curve_vectors.txt: X25519 and Ed25519 values made by the Python `cryptography`
package (OpenSSL), an implementation independent of the library, for the differential tests.

Run once: python3 curve_reference.py > curve_vectors.txt
"""
import random

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey

RAW = (serialization.Encoding.Raw, serialization.PublicFormat.Raw)


def main():
    rng = random.Random(7748)
    print("# scalar u output, then seed message public-key signature; written by curve_reference.py")
    p = 2**255 - 19
    count = 0
    while count < 48:
        scalar = rng.randbytes(32)
        if count % 4 == 3:
            # non-canonical: p .. 2^255 - 1, with or without bit 255
            u = (p + rng.randrange(19)) | (rng.randrange(2) << 255)
            u = u.to_bytes(32, "little")
        else:
            u = rng.randbytes(32)
        try:
            out = X25519PrivateKey.from_private_bytes(scalar).exchange(X25519PublicKey.from_public_bytes(u))
        except ValueError:
            continue  # small-order result
        print("x25519", scalar.hex(), u.hex(), out.hex())
        count += 1
    for i in range(48):
        seed = rng.randbytes(32)
        message = rng.randbytes(rng.choice([0, 1, 31, 64, 111, 112, 127, 128, 129, 255, rng.randrange(600)]))
        key = Ed25519PrivateKey.from_private_bytes(seed)
        public = key.public_key().public_bytes(*RAW)
        print("ed25519", seed.hex(), message.hex() or "-", public.hex(), key.sign(message).hex())


if __name__ == "__main__":
    main()
