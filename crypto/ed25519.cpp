// Ed25519 (RFC 8032 section 5.1): point decoding and encoding, the unified addition of
// extended coordinates (it also doubles), a masked double-and-add for secret scalars and a
// bit-serial reduction modulo L with masked subtraction.
#include "ed25519.h"

#include "bytes.h"
#include "random.h"
#include "sha2.h"

static const uint8_t kD2Bytes[32] = {0x59, 0xf1, 0xb2, 0x26, 0x94, 0x9b, 0xd6, 0xeb, 0x56, 0xb1, 0x83,
                                     0x82, 0x9a, 0x14, 0xe0, 0x00, 0x30, 0xd1, 0xf3, 0xee, 0xf2, 0x80,
                                     0x8e, 0x19, 0xe7, 0xfc, 0xdf, 0x56, 0xdc, 0xd9, 0x06, 0x24};
static const uint8_t kDBytes[32] = {0xa3, 0x78, 0x59, 0x13, 0xca, 0x4d, 0xeb, 0x75, 0xab, 0xd8, 0x41,
                                    0x41, 0x4d, 0x0a, 0x70, 0x00, 0x98, 0xe8, 0x79, 0x77, 0x79, 0x40,
                                    0xc7, 0x8c, 0x73, 0xfe, 0x6f, 0x2b, 0xee, 0x6c, 0x03, 0x52};
static const uint8_t kSqrtMinus1Bytes[32] = {0xb0, 0xa0, 0x0e, 0x4a, 0x27, 0x1b, 0xee, 0xc4, 0x78, 0xe4, 0x2f,
                                             0xad, 0x06, 0x18, 0x43, 0x2f, 0xa7, 0xd7, 0xfb, 0x3d, 0x99, 0x00,
                                             0x4d, 0x2b, 0x0b, 0xdf, 0xc1, 0x4f, 0x80, 0x24, 0x83, 0x2b};
static const uint8_t kBaseXBytes[32] = {0x1a, 0xd5, 0x25, 0x8f, 0x60, 0x2d, 0x56, 0xc9, 0xb2, 0xa7, 0x25,
                                        0x95, 0x60, 0xc7, 0x2c, 0x69, 0x5c, 0xdc, 0xd6, 0xfd, 0x31, 0xe2,
                                        0xa4, 0xc0, 0xfe, 0x53, 0x6e, 0xcd, 0xd3, 0x36, 0x69, 0x21};
static const uint8_t kBaseYBytes[32] = {0x58, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
                                        0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
                                        0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66};
static const uint8_t kBaseTBytes[32] = {0xa3, 0xdd, 0xb7, 0xa5, 0xb3, 0x8a, 0xde, 0x6d, 0xf5, 0x52, 0x51,
                                        0x77, 0x80, 0x9f, 0xf0, 0x20, 0x7d, 0xe3, 0xab, 0x64, 0x8e, 0x4e,
                                        0xea, 0x66, 0x65, 0x76, 0x8b, 0xd7, 0x0f, 0x5f, 0x87, 0x67};
const uint8_t kEd25519OrderBytes[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                        0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
static const uint8_t kPMinus5Over8Bytes[32] = {
    0xfd, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x0f};

// The point x = 0, y = 1. Coordinates stand for x = X/Z and y = Y/Z, with T = X*Y/Z kept by the
// functions that build points.
static void PointNeutral(EdwardsPoint* p)
{
    FieldFromBytes(&p->X, kFieldZeroBytes);
    FieldFromBytes(&p->Y, kFieldOneBytes);
    FieldFromBytes(&p->Z, kFieldOneBytes);
    FieldFromBytes(&p->T, kFieldZeroBytes);
}

// Z is 1, so the stored T has to equal x * y; the three base constants belong together.
static void PointBase(EdwardsPoint* p)
{
    FieldFromBytes(&p->X, kBaseXBytes);
    FieldFromBytes(&p->Y, kBaseYBytes);
    FieldFromBytes(&p->Z, kFieldOneBytes);
    FieldFromBytes(&p->T, kBaseTBytes);
}

static void PointWipe(EdwardsPoint* p)
{
    WipeBytes(p, sizeof *p);
}

// p = q when bit is 1, by mask over all four coordinates.
static void PointSelect(EdwardsPoint* p, const EdwardsPoint* q, uint32_t bit)
{
    // bit must be 0 or 1. 0 - 1 gives 0xFFFFFFFF and the XOR below turns p into q; 0 leaves p as
    // it was. The same limbs are read and written either way.
    uint32_t mask = 0 - bit;
    FieldElement* dst[4] = {&p->X, &p->Y, &p->Z, &p->T};
    const FieldElement* src[4] = {&q->X, &q->Y, &q->Z, &q->T};
    for (int c = 0; c < 4; c++)
        for (int i = 0; i < 8; i++) dst[c]->limb[i] ^= mask & (dst[c]->limb[i] ^ src[c]->limb[i]);
}

// The operands are fully read into locals before out is written, so out may be p or q, as the
// doublings rely on. X*Y and T*Z of the result are both e*f*g*h, which keeps T = X*Y/Z true.
void PointAdd(EdwardsPoint* out, const EdwardsPoint* p, const EdwardsPoint* q)
{
    FieldElement a, b, c, d, e, f, g, h, t, d2;
    FieldFromBytes(&d2, kD2Bytes);
    FieldSub(&a, &p->Y, &p->X);
    FieldSub(&t, &q->Y, &q->X);
    FieldMul(&a, &a, &t);
    FieldAdd(&b, &p->Y, &p->X);
    FieldAdd(&t, &q->Y, &q->X);
    FieldMul(&b, &b, &t);
    FieldMul(&c, &p->T, &d2);
    FieldMul(&c, &c, &q->T);
    FieldMul(&d, &p->Z, &q->Z);
    FieldAdd(&d, &d, &d);
    FieldSub(&e, &b, &a);
    FieldSub(&f, &d, &c);
    FieldAdd(&g, &d, &c);
    FieldAdd(&h, &b, &a);
    FieldMul(&out->X, &e, &f);
    FieldMul(&out->Y, &g, &h);
    FieldMul(&out->T, &e, &h);
    FieldMul(&out->Z, &f, &g);
}

int PointDecode(EdwardsPoint* out, const uint8_t in[32])
{
    uint8_t yBytes[32];
    for (int i = 0; i < 32; i++) yBytes[i] = in[i];
    // Bit 255 carries the parity of x. It must be removed before the remaining 255 bits are read
    // as y.
    uint32_t sign = yBytes[31] >> 7;
    yBytes[31] &= 127;
    FieldElement y, prime;
    FieldFromBytes(&y, yBytes);
    FieldFromBytes(&prime, kFieldPrimeBytes);
    // Compares from the top limb down. Reaching limb 0 without finding a smaller limb means y is
    // at least p, and equality is refused too, so a y has one accepted encoding.
    for (int i = 7; i >= 0; i--) {
        if (y.limb[i] < prime.limb[i]) break;
        if (y.limb[i] > prime.limb[i] || i == 0) return 0;  // y >= p
    }

    FieldElement one, d, u, v, v3, v7, x, vx2, negU, t;
    FieldFromBytes(&one, kFieldOneBytes);
    FieldFromBytes(&d, kDBytes);
    // The curve equation gives x^2 = u / v with u = y^2 - 1 and v = d*y^2 + 1. u first holds plain
    // y^2 because v is built from it; subtracting 1 earlier would spoil v.
    FieldMul(&u, &y, &y);
    FieldMul(&v, &d, &u);
    FieldSub(&u, &u, &one);
    FieldAdd(&v, &v, &one);
    FieldMul(&v3, &v, &v);
    FieldMul(&v3, &v3, &v);
    FieldMul(&v7, &v3, &v3);
    FieldMul(&v7, &v7, &v);
    FieldMul(&t, &u, &v7);
    // The candidate is x = u * v^3 * (u * v^7)^((p - 5) / 8), which does the division and the
    // square root with one exponentiation.
    FieldPow(&t, &t, kPMinus5Over8Bytes);
    FieldMul(&x, &u, &v3);
    FieldMul(&x, &x, &t);

    FieldMul(&vx2, &x, &x);
    FieldMul(&vx2, &vx2, &v);
    FieldFromBytes(&t, kFieldZeroBytes);
    FieldSub(&negU, &t, &u);
    // v*x^2 is u when x is already the root. If it is -u, multiplying x by the square root of -1
    // corrects the sign; with any other value no point has this y.
    if (!FieldEqual(&vx2, &u)) {
        if (!FieldEqual(&vx2, &negU)) return 0;
        FieldElement root;
        FieldFromBytes(&root, kSqrtMinus1Bytes);
        FieldMul(&x, &x, &root);
    }
    // The zero and parity tests look at the limbs, so x must be reduced first: p is odd, and x and
    // x + p have opposite low bits.
    FieldReduce(&x);
    uint32_t xIsZero = 1;
    for (int i = 0; i < 8; i++)
        if (x.limb[i] != 0) xIsZero = 0;
    // Zero is its own negative, so a set sign bit would be a second encoding of the same point.
    if (xIsZero && sign) return 0;
    if ((x.limb[0] & 1) != sign) {
        // t still holds zero from the negU step, so this negates x. For nonzero x that is p - x,
        // which has the other parity as p is odd.
        FieldSub(&x, &t, &x);
        FieldReduce(&x);
    }
    out->X = x;
    out->Y = y;
    FieldFromBytes(&out->Z, kFieldOneBytes);
    FieldMul(&out->T, &x, &y);
    return 1;
}

void PointEncode(uint8_t out[32], const EdwardsPoint* p)
{
    FieldElement inverse, x, y;
    // Z^(p - 2) is 1/Z by Fermat's little theorem; both coordinates share this one costly power.
    FieldPow(&inverse, &p->Z, kFieldPrimeMinus2Bytes);
    FieldMul(&x, &p->X, &inverse);
    FieldMul(&y, &p->Y, &inverse);
    FieldReduce(&x);
    FieldReduce(&y);
    FieldToBytes(out, &y);
    // Reduced y is below 2^255, so the top bit of byte 31 is free for the parity of x.
    out[31] |= (uint8_t)((x.limb[0] & 1) << 7);
    FieldWipe(&inverse);
    FieldWipe(&x);
    FieldWipe(&y);
}

// The branch on each scalar bit makes the running time depend on the scalar. It suits public
// values such as those in Ed25519Verify; secret scalars go through ScalarMultBase.
void ScalarMultVartime(EdwardsPoint* out, const uint32_t scalar[8], const EdwardsPoint* p)
{
    EdwardsPoint q;
    PointNeutral(&q);
    for (int bit = 255; bit >= 0; bit--) {
        // Leading zero bits only double the neutral point, which the unified addition handles
        // without a special case.
        PointAdd(&q, &q, &q);
        if ((scalar[bit >> 5] >> (bit & 31)) & 1) PointAdd(&q, &q, p);
    }
    *out = q;
}

void ScalarMultBase(EdwardsPoint* out, const uint32_t scalar[8])
{
    EdwardsPoint q, t, base;
    PointNeutral(&q);
    PointBase(&base);
    for (int bit = 255; bit >= 0; bit--) {
        PointAdd(&q, &q, &q);
        // The sum is computed for each bit and then taken or dropped by mask, so a 0 bit costs the
        // same work as a 1. Bit 37 is bit 5 of scalar word 1.
        PointAdd(&t, &q, &base);
        PointSelect(&q, &t, (scalar[bit >> 5] >> (bit & 31)) & 1);
    }
    *out = q;
    PointWipe(&q);
    PointWipe(&t);
}

// Long division by bits, from the top one down. r is below L before each step, so 2r + in is below
// 2L and one subtraction restores the range. L is a little over 2^252, so the shift cannot push a
// bit out of r[7].
void ScalarReduce(uint32_t out[8], const uint8_t value[64])
{
    uint32_t order[8], r[8] = {0}, t[8];
    for (int i = 0; i < 8; i++) order[i] = Load32Le(kEd25519OrderBytes + 4 * i);
    for (int bit = 511; bit >= 0; bit--) {
        uint32_t in = (value[bit >> 3] >> (bit & 7)) & 1;
        for (int i = 7; i > 0; i--) r[i] = (r[i] << 1) | (r[i - 1] >> 31);
        r[0] = (r[0] << 1) | in;
        uint64_t acc = 0;
        for (int i = 0; i < 8; i++) {
            // A borrow makes the 64-bit result wrap, which sets its top bit: 0 - 1 gives all ones,
            // and acc >> 63 passes 1 to the next word.
            acc = (uint64_t)r[i] - order[i] - (uint32_t)(acc >> 63);
            t[i] = (uint32_t)acc;
        }
        // A final borrow means r was below L: keep becomes 0 and r stays. Without one, keep is all
        // ones and the difference in t is taken.
        uint32_t keep = (uint32_t)(acc >> 63) - 1;
        for (int i = 0; i < 8; i++) r[i] = (t[i] & keep) | (r[i] & ~keep);
    }
    for (int i = 0; i < 8; i++) out[i] = r[i];
    WipeBytes(t, sizeof t);
    WipeBytes(r, sizeof r);
}

static void ScalarFromBytes(uint32_t out[8], const uint8_t in[32])
{
    for (int i = 0; i < 8; i++) out[i] = Load32Le(in + 4 * i);
}

// Scans from the most significant byte and stops at the first difference, so its time depends on
// s. Ed25519Verify gives it the S half of a signature, which is public.
int ScalarIsBelowOrder(const uint8_t s[32])
{
    for (int i = 31; i >= 0; i--) {
        if (s[i] < kEd25519OrderBytes[i]) return 1;
        if (s[i] > kEd25519OrderBytes[i]) return 0;
    }
    return 0;  // equal to L
}

static void ClampedScalar(uint32_t s[8], const uint8_t hash[64])
{
    uint8_t bytes[32];
    for (int i = 0; i < 32; i++) bytes[i] = hash[i];
    // Clearing three low bits makes the scalar a multiple of 8. Bit 255 is cleared and bit 254
    // set, so the scalar is at least 2^254 and is used without reduction modulo L.
    bytes[0] &= 248;
    bytes[31] &= 127;
    bytes[31] |= 64;
    ScalarFromBytes(s, bytes);
    WipeBytes(bytes, sizeof bytes);
}

// noinline keeps the secret locals in a frame of their own, which has been released by the time
// the caller runs WipeStack4096.
__attribute__((noinline)) static void DerivePublicKeyWork(uint8_t publicKey[32], const uint8_t seed[32])
{
    uint8_t h[64];
    uint32_t s[8];
    EdwardsPoint a;
    Sha512Context sha;
    Sha512Init(&sha);
    Sha512Update(&sha, seed, 32);
    Sha512Final(&sha, h);
    ClampedScalar(s, h);
    ScalarMultBase(&a, s);
    PointEncode(publicKey, &a);
    WipeBytes(h, sizeof h);
    WipeBytes(s, sizeof s);
    PointWipe(&a);
}

void Ed25519DerivePublicKey(uint8_t publicKey[32], const uint8_t seed[32])
{
    DerivePublicKeyWork(publicKey, seed);
    WipeStack4096();
}

// Derives the key pair from the seed again, then computes R = r*B, k from the hash of R, public
// key and message, and S. R and S fill the two halves of signature.
__attribute__((noinline)) static void SignWork(uint8_t signature[64], const uint8_t seed[32],
                                               const uint8_t* message, uint32_t length)
{
    uint8_t h[64], rHash[64], kHash[64], publicKey[32], wide[64];
    uint32_t s[8], r[8], k[8], product[16];
    EdwardsPoint point;
    Sha512Context sha;

    Sha512Init(&sha);
    Sha512Update(&sha, seed, 32);
    Sha512Final(&sha, h);
    ClampedScalar(s, h);
    ScalarMultBase(&point, s);
    PointEncode(publicKey, &point);

    Sha512Init(&sha);
    // r comes from the second half of the seed hash and the message, so the same input gives the
    // same signature. It must differ between messages, as one r used for two of them would reveal
    // s.
    Sha512Update(&sha, h + 32, 32);
    Sha512Update(&sha, message, length);
    Sha512Final(&sha, rHash);
    ScalarReduce(r, rHash);
    ScalarMultBase(&point, r);
    // R has to be in place before the next hash reads it. The message is also hashed again after
    // this write, so it must not overlap signature.
    PointEncode(signature, &point);

    Sha512Init(&sha);
    Sha512Update(&sha, signature, 32);
    Sha512Update(&sha, publicKey, 32);
    Sha512Update(&sha, message, length);
    Sha512Final(&sha, kHash);
    ScalarReduce(k, kHash);

    // S = (r + k*s) mod L: the 512-bit product plus r, then one reduction.
    for (int i = 0; i < 16; i++) product[i] = 0;
    for (int i = 0; i < 8; i++) {
        uint64_t carry = 0;
        for (int j = 0; j < 8; j++) {
            // The largest case, (2^32 - 1)^2 + 2 * (2^32 - 1), is exactly 2^64 - 1, so t cannot
            // overflow.
            uint64_t t = (uint64_t)k[i] * s[j] + product[i + j] + carry;
            product[i + j] = (uint32_t)t;
            carry = t >> 32;
        }
        // Earlier rows reach only up to product[i + 7], so this word is set and not added to.
        product[i + 8] = (uint32_t)carry;
    }
    uint64_t acc = 0;
    for (int i = 0; i < 16; i++) {
        // r is added to the low eight words and the carry runs on through the high ones. k is
        // below 2^253 and s below 2^255, so the total stays far under 512 bits.
        acc = (acc >> 32) + product[i] + (i < 8 ? r[i] : 0);
        product[i] = (uint32_t)acc;
    }
    for (int i = 0; i < 16; i++) Store32Le(wide + 4 * i, product[i]);
    // k is no longer needed as the challenge and now receives S.
    ScalarReduce(k, wide);
    for (int i = 0; i < 8; i++) Store32Le(signature + 32 + 4 * i, k[i]);

    WipeBytes(h, sizeof h);
    WipeBytes(rHash, sizeof rHash);
    WipeBytes(kHash, sizeof kHash);
    WipeBytes(wide, sizeof wide);
    WipeBytes(s, sizeof s);
    WipeBytes(r, sizeof r);
    WipeBytes(k, sizeof k);
    WipeBytes(product, sizeof product);
    PointWipe(&point);
}

int Ed25519Sign(uint8_t signature[64], const uint8_t seed[32], const uint8_t* message, uint32_t length)
{
    // A null message is accepted only with length 0.
    if (!signature || !seed || (!message && length != 0)) return 0;
    SignWork(signature, seed, message, length);
    WipeStack4096();
    return 1;
}

int Ed25519Verify(const uint8_t publicKey[32], const uint8_t* message, uint32_t length,
                  const uint8_t signature[64])
{
    if (!publicKey || !signature || (!message && length != 0)) return 0;
    EdwardsPoint a, r;
    if (!PointDecode(&a, publicKey) || !PointDecode(&r, signature)) return 0;

    EdwardsPoint eightA;
    // Three doublings give 8 * A. The neutral result has X = 0 and Y = Z, and then A has an order
    // dividing 8; such keys are refused, since k * A could take only a few values.
    PointAdd(&eightA, &a, &a);
    PointAdd(&eightA, &eightA, &eightA);
    PointAdd(&eightA, &eightA, &eightA);
    FieldElement zero;
    FieldFromBytes(&zero, kFieldZeroBytes);
    if (FieldEqual(&eightA.X, &zero) && FieldEqual(&eightA.Y, &eightA.Z)) return 0;

    // S and S + L give the same point, so without this bound a second signature could be made from
    // a valid one.
    if (!ScalarIsBelowOrder(signature + 32)) return 0;
    uint32_t s[8], k[8];
    ScalarFromBytes(s, signature + 32);

    uint8_t kHash[64];
    Sha512Context sha;
    Sha512Init(&sha);
    Sha512Update(&sha, signature, 32);
    Sha512Update(&sha, publicKey, 32);
    Sha512Update(&sha, message, length);
    Sha512Final(&sha, kHash);
    ScalarReduce(k, kHash);

    // The equation checked is S*B = R + k*A: p1 is the left side, p2 the right.
    EdwardsPoint base, p1, p2;
    PointBase(&base);
    ScalarMultVartime(&p1, s, &base);
    ScalarMultVartime(&p2, k, &a);
    PointAdd(&p2, &p2, &r);

    FieldElement left, right;
    // X1/Z1 = X2/Z2 is tested as X1*Z2 = X2*Z1, which spares two inversions. Both coordinates must
    // agree, since a point and its negative share the same y.
    FieldMul(&left, &p1.X, &p2.Z);
    FieldMul(&right, &p2.X, &p1.Z);
    if (!FieldEqual(&left, &right)) return 0;
    FieldMul(&left, &p1.Y, &p2.Z);
    FieldMul(&right, &p2.Y, &p1.Z);
    return FieldEqual(&left, &right);
}
