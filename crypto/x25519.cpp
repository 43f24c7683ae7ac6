// X25519 (RFC 7748 section 5): the Montgomery ladder with masked swaps, so the scalar bits
// act only through masks, then one inversion by Fermat's little theorem.
#include "x25519.h"

#include "field.h"
#include "bytes.h"
#include "random.h"

// (486662 - 2) / 4, from the curve coefficient A = 486662; it goes with the aa term in z2 = e *
// (aa + kA24 * e).
static const uint32_t kA24 = 121665;

// Kept out of line so that its frame is gone, and lies below the caller, when the caller wipes the
// stack.
__attribute__((noinline)) int X25519Ladder(uint8_t out[32], const uint8_t scalar[32], const uint8_t u[32])
{
    // Clamping works on copies: the caller's key stays as given, and out may overlap either input.
    uint8_t k[32], uCopy[32];
    for (int i = 0; i < 32; i++) {
        k[i] = scalar[i];
        uCopy[i] = u[i];
    }
    // Clearing the low three bits makes the scalar a multiple of 8, which sends small-order points
    // to zero. Setting bit 254 fixes the top of the ladder.
    k[0] &= 248;
    k[31] &= 127;
    k[31] |= 64;
    uCopy[31] &= 127;

    FieldElement x1, x2, z2, x3, z3, a, aa, b, bb, e, c, d, da, cb;
    FieldFromBytes(&x1, uCopy);
    FieldFromBytes(&x2, kFieldOneBytes);
    FieldFromBytes(&z2, kFieldZeroBytes);
    x3 = x1;
    FieldFromBytes(&z3, kFieldOneBytes);
    uint32_t swap = 0;
    for (int t = 254; t >= 0; t--) {
        uint32_t bit = (k[t >> 3] >> (t & 7)) & 1;
        // Swaps only when the bit differs from the previous one: bits 1, 1, 0 give swap 1, 0, 1.
        swap ^= bit;
        FieldSwap(&x2, &x3, swap);
        FieldSwap(&z2, &z3, swap);
        swap = bit;
        FieldAdd(&a, &x2, &z2);
        FieldMul(&aa, &a, &a);
        FieldSub(&b, &x2, &z2);
        FieldMul(&bb, &b, &b);
        FieldSub(&e, &aa, &bb);
        FieldAdd(&c, &x3, &z3);
        FieldSub(&d, &x3, &z3);
        FieldMul(&da, &d, &a);
        FieldMul(&cb, &c, &b);
        FieldAdd(&x3, &da, &cb);
        FieldMul(&x3, &x3, &x3);
        FieldSub(&z3, &da, &cb);
        FieldMul(&z3, &z3, &z3);
        FieldMul(&z3, &x1, &z3);
        FieldMul(&x2, &aa, &bb);
        FieldMulSmall(&z2, &e, kA24);
        FieldAdd(&z2, &aa, &z2);
        FieldMul(&z2, &e, &z2);
    }
    FieldSwap(&x2, &x3, swap);
    FieldSwap(&z2, &z3, swap);

    // Raising to p - 2 inverts z2 and maps 0 to 0, so the point at infinity comes out as zero.
    FieldPow(&z2, &z2, kFieldPrimeMinus2Bytes);
    FieldMul(&x2, &x2, &z2);
    FieldReduce(&x2);
    FieldToBytes(out, &x2);

    uint32_t any = 0;
    for (int i = 0; i < 32; i++) any |= out[i];
    // Gives 0 for any = 0 and 1 for 1 to 255 (256 >> 8 and 510 >> 8 are both 1), with no branch.
    int result = (int)((any + 255) >> 8);

    FieldElement* temporaries[] = {&x1, &x2, &z2, &x3, &z3, &a, &aa, &b, &bb, &e, &c, &d, &da, &cb};
    for (FieldElement* f : temporaries) FieldWipe(f);
    WipeBytes(k, sizeof k);
    WipeBytes(uCopy, sizeof uCopy);
    WipeBytes(&swap, sizeof swap);
    return result;
}

int X25519(uint8_t out[32], const uint8_t scalar[32], const uint8_t peerU[32])
{
    int result = X25519Ladder(out, scalar, peerU);
    WipeStack4096();
    return result;
}

int X25519DerivePublicKey(uint8_t publicKey[32], const uint8_t secret[32])
{
    int result = X25519Ladder(publicKey, secret, kFieldNineBytes);
    WipeStack4096();
    return result;
}
