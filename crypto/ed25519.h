// Pure Ed25519 signatures (RFC 8032 section 5.1) on the field arithmetic of field.h and
// SHA-512. Verification handles public data only and uses the faster variable-time ladder.
#pragma once
#include <cstdint>

#include "field.h"

// Extended coordinates: x = X/Z, y = Y/Z, T = X*Y/Z.
struct EdwardsPoint {
    FieldElement X, Y, Z, T;
};

typedef uint8_t Ed25519PublicKey[32];
typedef uint8_t Ed25519Signature[64];

extern const uint8_t kEd25519OrderBytes[32];  // L, little-endian

// 1 valid, 0 invalid: null pointers, bad encodings, a small-order key and S >= L are refused.
int Ed25519Verify(const uint8_t publicKey[32], const uint8_t* message, uint32_t length,
                  const uint8_t signature[64]);
// 0 for a null signature or seed, or a null message with a nonzero length; else 1.
int Ed25519Sign(uint8_t signature[64], const uint8_t seed[32], const uint8_t* message, uint32_t length);
void Ed25519DerivePublicKey(uint8_t publicKey[32], const uint8_t seed[32]);

int PointDecode(EdwardsPoint* out, const uint8_t in[32]);
void PointEncode(uint8_t out[32], const EdwardsPoint* p);
void PointAdd(EdwardsPoint* out, const EdwardsPoint* p, const EdwardsPoint* q);
void ScalarMultVartime(EdwardsPoint* out, const uint32_t scalar[8], const EdwardsPoint* p);
void ScalarMultBase(EdwardsPoint* out, const uint32_t scalar[8]);
// 1 when the 32-byte little-endian scalar is below L; public values only.
int ScalarIsBelowOrder(const uint8_t s[32]);
// out = value mod L, without a branch on the value.
void ScalarReduce(uint32_t out[8], const uint8_t value[64]);
