// GF(2^255 - 19) on eight 32-bit limbs. Straight-line code: every operation runs the same
// instructions whatever the values, so the ladder and the base-point multiplication stay
// constant time. Reduction uses only masked subtraction, never a division.
#include "field.h"

#include "bytes.h"
#include "random.h"

const uint8_t kFieldZeroBytes[32] = {0};
const uint8_t kFieldOneBytes[32] = {1};
const uint8_t kFieldNineBytes[32] = {9};
// Little-endian 2^255 - 19: the lowest byte is 256 - 19 = 0xed and the top byte 0x7f leaves bit
// 255 clear.
const uint8_t kFieldPrimeBytes[32] = {0xed, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                      0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                      0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f};
// By Fermat's little theorem a^(p-2) is the inverse of a nonzero a, so this is the exponent to
// give FieldPow for an inversion.
const uint8_t kFieldPrimeMinus2Bytes[32] = {0xeb, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                            0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                            0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f};

static const uint32_t kPrimeLimbs[8] = {0xffffffed, 0xffffffff, 0xffffffff, 0xffffffff,
                                        0xffffffff, 0xffffffff, 0xffffffff, 0x7fffffff};

// Nothing is masked or reduced: bit 255 lands in limb 7, and an input of p or more keeps its form
// until FieldReduce.
void FieldFromBytes(FieldElement* out, const uint8_t in[32])
{
    for (int i = 0; i < 8; i++) out->limb[i] = Load32Le(in + 4 * i);
}

// Writes the limbs as they stand, so the bytes are the unique encoding only if FieldReduce ran
// first.
void FieldToBytes(uint8_t out[32], const FieldElement* a)
{
    for (int i = 0; i < 8; i++) Store32Le(out + 4 * i, a->limb[i]);
}

// Adds carry * 2^256 as carry * 38. Example: adding 2^256 - 1 to itself leaves 2^256 - 2 with
// carry 1; the first pass gives 36 and wraps, the second adds 38 for 74, which is 2 * 37 as
// expected.
void FieldFoldCarry(FieldElement* e, uint64_t carry)
{
    // carry * 38 needs up to 70 bits: its low and high 32-bit halves are scaled apart.
    uint64_t low = (uint64_t)(uint32_t)carry * 38;
    uint64_t high = (carry >> 32) * 38;
    uint64_t acc = (uint64_t)e->limb[0] + (uint32_t)low;
    e->limb[0] = (uint32_t)acc;
    acc = (acc >> 32) + e->limb[1] + (low >> 32) + (uint32_t)high;
    e->limb[1] = (uint32_t)acc;
    acc = (acc >> 32) + e->limb[2] + (high >> 32);
    e->limb[2] = (uint32_t)acc;
    for (int i = 3; i < 8; i++) {
        acc = (acc >> 32) + e->limb[i];
        e->limb[i] = (uint32_t)acc;
    }
    // The second pass starts from limbs that just wrapped, so it cannot carry out again.
    acc = (uint64_t)e->limb[0] + (acc >> 32) * 38;
    e->limb[0] = (uint32_t)acc;
    for (int i = 1; i < 8; i++) {
        acc = (acc >> 32) + e->limb[i];
        e->limb[i] = (uint32_t)acc;
    }
}

void FieldAdd(FieldElement* out, const FieldElement* a, const FieldElement* b)
{
    uint64_t acc = 0;
    for (int i = 0; i < 8; i++) {
        acc = (acc >> 32) + a->limb[i] + b->limb[i];
        out->limb[i] = (uint32_t)acc;
    }
    FieldFoldCarry(out, acc >> 32);
}

// Subtracts borrow * 38 and returns the new borrow out of limb 7.
static uint32_t SubtractFolded(FieldElement* e, uint32_t borrow)
{
    uint64_t acc = (uint64_t)e->limb[0] - (uint64_t)(borrow * 38);
    e->limb[0] = (uint32_t)acc;
    for (int i = 1; i < 8; i++) {
        // A negative difference wraps and sets bit 63, which serves as the borrow for the next
        // limb.
        acc = (uint64_t)e->limb[i] - (uint32_t)(acc >> 63);
        e->limb[i] = (uint32_t)acc;
    }
    return (uint32_t)(acc >> 63);
}

// A borrow means the limbs hold the true difference plus 2^256, so 38 comes off. Example: 0 -
// (2^256 - 1) leaves 1 with a borrow; 1 - 38 borrows again, and the second fold ends at 2^256 -
// 75, congruent to -37. A third is never needed, since a value that just wrapped is far above 38.
void FieldSub(FieldElement* out, const FieldElement* a, const FieldElement* b)
{
    uint64_t acc = 0;
    for (int i = 0; i < 8; i++) {
        acc = (uint64_t)a->limb[i] - b->limb[i] - (uint32_t)(acc >> 63);
        out->limb[i] = (uint32_t)acc;
    }
    uint32_t borrow = SubtractFolded(out, (uint32_t)(acc >> 63));
    SubtractFolded(out, borrow);
}

void FieldMul(FieldElement* out, const FieldElement* a, const FieldElement* b)
{
    uint32_t wide[16] = {0};
    for (int i = 0; i < 8; i++) {
        uint64_t carry = 0;
        for (int j = 0; j < 8; j++) {
            // The largest sum is (2^32 - 1)^2 + 2 * (2^32 - 1) = 2^64 - 1, so it just fits.
            uint64_t t = (uint64_t)a->limb[i] * b->limb[j] + wide[i + j] + carry;
            wide[i + j] = (uint32_t)t;
            carry = t >> 32;
        }
        wide[i + 8] = (uint32_t)carry;
    }
    uint64_t acc = 0;
    for (int i = 0; i < 8; i++) {
        // The upper eight limbs weigh 2^256 more, hence the factor 38; the carry left over is at
        // most 38. Output is written only after both inputs were consumed, which makes aliasing
        // work.
        acc = (acc >> 32) + wide[i] + (uint64_t)wide[i + 8] * 38;
        out->limb[i] = (uint32_t)acc;
    }
    FieldFoldCarry(out, acc >> 32);
}

void FieldMulSmall(FieldElement* out, const FieldElement* a, uint32_t small)
{
    uint64_t acc = 0;
    for (int i = 0; i < 8; i++) {
        acc = (acc >> 32) + (uint64_t)a->limb[i] * small;
        out->limb[i] = (uint32_t)acc;
    }
    FieldFoldCarry(out, acc >> 32);
}

// Two passes suffice because any 256-bit value is at most 2p + 37. The largest, 2^256 - 1, goes to
// p + 37 and then to 37. Both passes run for smaller values too, and the mask then keeps the old
// limbs.
void FieldReduce(FieldElement* e)
{
    FieldElement t;
    for (int pass = 0; pass < 2; pass++) {
        uint64_t acc = 0;
        for (int i = 0; i < 8; i++) {
            acc = (uint64_t)e->limb[i] - kPrimeLimbs[i] - (uint32_t)(acc >> 63);
            t.limb[i] = (uint32_t)acc;
        }
        uint32_t keep = (uint32_t)(acc >> 63) - 1;  // all ones when no borrow
        for (int i = 0; i < 8; i++) e->limb[i] = (t.limb[i] & keep) | (e->limb[i] & ~keep);
    }
    FieldWipe(&t);
}

void FieldPow(FieldElement* out, const FieldElement* base, const uint8_t exponent[32])
{
    FieldElement acc, b = *base;
    FieldFromBytes(&acc, kFieldOneBytes);
    // Square-and-multiply from the top bit of the little-endian exponent. For exponent 5, binary
    // 101, acc becomes b, b^2, then b^4 * b. A zero exponent gives 1.
    for (int bit = 255; bit >= 0; bit--) {
        FieldMul(&acc, &acc, &acc);
        if ((exponent[bit >> 3] >> (bit & 7)) & 1) FieldMul(&acc, &acc, &b);
    }
    *out = acc;
    FieldWipe(&acc);
    FieldWipe(&b);
}

int FieldEqual(const FieldElement* a, const FieldElement* b)
{
    // One field value has several limb forms, for instance 0, p and 2p, so reduced copies are
    // compared and the arguments stay unchanged.
    FieldElement x = *a, y = *b;
    FieldReduce(&x);
    FieldReduce(&y);
    for (int i = 7; i >= 0; i--)
        if (x.limb[i] != y.limb[i]) return 0;
    return 1;
}

void FieldSwap(FieldElement* a, FieldElement* b, uint32_t bit)
{
    // bit must be 0 or 1, giving a mask of all zeros or all ones; any other value would exchange
    // only some of the bits.
    uint32_t mask = 0 - bit;
    for (int i = 0; i < 8; i++) {
        uint32_t t = mask & (a->limb[i] ^ b->limb[i]);
        a->limb[i] ^= t;
        b->limb[i] ^= t;
    }
}

void FieldWipe(FieldElement* e)
{
    WipeBytes(e, sizeof *e);
}
