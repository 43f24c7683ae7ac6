// Arithmetic modulo p = 2^255 - 19 on eight 32-bit limbs (radix 2^32, no spare bits).
// An element is any 256-bit value congruent to the field value; carries and borrows out of
// the top limb fold back as 2^256 = 38 (mod p), and only FieldReduce brings a value below p.
#pragma once
#include <cstdint>

struct FieldElement {
    uint32_t limb[8];
};

extern const uint8_t kFieldZeroBytes[32];
extern const uint8_t kFieldOneBytes[32];
extern const uint8_t kFieldNineBytes[32];
extern const uint8_t kFieldPrimeBytes[32];
extern const uint8_t kFieldPrimeMinus2Bytes[32];

// Every operation accepts outputs that alias inputs.
void FieldFromBytes(FieldElement* out, const uint8_t in[32]);
void FieldToBytes(uint8_t out[32], const FieldElement* a);
void FieldAdd(FieldElement* out, const FieldElement* a, const FieldElement* b);
void FieldSub(FieldElement* out, const FieldElement* a, const FieldElement* b);
void FieldMul(FieldElement* out, const FieldElement* a, const FieldElement* b);
void FieldMulSmall(FieldElement* out, const FieldElement* a, uint32_t small);
void FieldFoldCarry(FieldElement* e, uint64_t carry);
// The exponent must be public: its bits drive branches.
void FieldPow(FieldElement* out, const FieldElement* base, const uint8_t exponent[32]);
void FieldReduce(FieldElement* e);
// Public values only: returns at the first differing limb.
int FieldEqual(const FieldElement* a, const FieldElement* b);

// Swaps a and b when bit is 1, without a branch.
void FieldSwap(FieldElement* a, FieldElement* b, uint32_t bit);
void FieldWipe(FieldElement* e);
