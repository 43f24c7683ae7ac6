// AEAD_CHACHA20_POLY1305 of RFC 8439: ChaCha20 with a 32-bit block counter and a 96-bit
// nonce, Poly1305 in 26-bit limbs, and the AEAD construction of its section 2.8.
#pragma once

#include <cstdint>

typedef uint8_t AeadKey[32];
typedef uint8_t AeadNonce[12];
typedef uint8_t AeadTag[16];

struct Poly1305State {
    uint32_t r[5];          // clamped, 26-bit limbs
    uint32_t h[5];          // accumulator, 26-bit limbs
    uint32_t s[4];          // second half of the one-time key
    uint8_t partial[16];
    uint32_t partialLength; // 0..15
};

// Output may be the same buffer as input for ChaCha20Xor, Seal and Open.
void ChaCha20Poly1305Seal(const uint8_t key[32], const uint8_t nonce[12], const uint8_t* aad,
                          uint32_t aadLength, const uint8_t* plaintext, uint32_t length,
                          uint8_t* ciphertext, uint8_t tag[16]);
// 1 when the tag matches and the plaintext was written; 0 otherwise, output untouched.
int ChaCha20Poly1305Open(const uint8_t key[32], const uint8_t nonce[12], const uint8_t* aad,
                         uint32_t aadLength, const uint8_t* ciphertext, uint32_t length,
                         const uint8_t tag[16], uint8_t* plaintext);

void ChaCha20Block(const uint8_t key[32], uint32_t counter, const uint8_t nonce[12], uint8_t block[64]);
// Keystream from block counter 1; length 0 does nothing (input may then be null).
void ChaCha20Xor(const uint8_t key[32], const uint8_t nonce[12], const uint8_t* input, uint8_t* output,
                 uint32_t length);
void ChaCha20Poly1305Tag(const uint8_t key[32], const uint8_t nonce[12], const uint8_t* aad,
                         uint32_t aadLength, const uint8_t* ciphertext, uint32_t length, uint8_t tag[16]);

void Poly1305Init(Poly1305State* state, const uint8_t key[32]);
void Poly1305Update(Poly1305State* state, const uint8_t* data, uint32_t length);
// highBit is 1 for a full message block, 0 for the padded last one.
void Poly1305Block(Poly1305State* state, const uint8_t block[16], uint32_t highBit);
// Writes the tag and wipes the state.
void Poly1305Finish(Poly1305State* state, uint8_t tag[16]);
