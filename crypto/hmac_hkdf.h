// HMAC-SHA-256 (RFC 2104, key handling of FIPS 198-1), HKDF-SHA-256 (RFC 5869) and a
// constant-time comparison of byte strings.
#pragma once

#include <cstdint>

#include "sha2.h"

// The key schedule: both hash states after absorbing the padded key blocks. Reusable for
// any number of MACs under the same key; a MAC never changes it.
struct HmacSha256Context {
    Sha256Context inner;   // after key XOR 0x36
    Sha256Context outer;   // after key XOR 0x5C
};

void HmacSha256Init(HmacSha256Context* context, const uint8_t* key, uint32_t keyLength);
// MAC over piece1 || piece2 || piece3; a piece of length 0 may be null.
void HmacSha256Finish(const HmacSha256Context* context, const uint8_t* piece1, uint32_t length1,
                      const uint8_t* piece2, uint32_t length2, const uint8_t* piece3, uint32_t length3,
                      uint8_t tag[32]);
void HmacSha256(const uint8_t* key, uint32_t keyLength, const uint8_t* message, uint32_t length,
                uint8_t tag[32]);

void HkdfSha256Extract(const uint8_t* salt, uint32_t saltLength, const uint8_t* inputKey,
                       uint32_t inputKeyLength, uint8_t prk[32]);
// 0 when length > 8160 (nothing written), else 1.
int HkdfSha256Expand(const uint8_t prk[32], const uint8_t* info, uint32_t infoLength, uint8_t* output,
                     uint32_t length);
int HkdfSha256(const uint8_t* salt, uint32_t saltLength, const uint8_t* inputKey, uint32_t inputKeyLength,
               const uint8_t* info, uint32_t infoLength, uint8_t* output, uint32_t length);

// 1 when the length bytes of a and b are equal (also for length 0), else 0; no early exit.
int ConstantTimeEqual(const uint8_t* a, const uint8_t* b, uint32_t length);
