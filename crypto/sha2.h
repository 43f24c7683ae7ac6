// SHA-256 and SHA-512 (FIPS 180-4) with streaming contexts owned by the caller.
#pragma once

#include <cstdint>

struct Sha256Context {
    uint32_t state[8];   // chaining words
    uint64_t count;      // bytes absorbed so far
    uint32_t fill;       // bytes waiting in buffer, 0..63
    uint8_t buffer[64];
};

struct Sha512Context {
    uint64_t state[8];
    uint64_t count;
    uint32_t fill;       // 0..127
    uint8_t buffer[128];
};

// Data may be null when length is 0. Final writes the big-endian digest and then
// leaves the whole context zero; start a new message with Init.
void Sha256Init(Sha256Context* context);
void Sha256Update(Sha256Context* context, const uint8_t* data, uint32_t length);
void Sha256Final(Sha256Context* context, uint8_t digest[32]);
void Sha256(const uint8_t* data, uint32_t length, uint8_t digest[32]);
void Sha256Compress(uint32_t state[8], const uint8_t block[64]);

void Sha512Init(Sha512Context* context);
void Sha512Update(Sha512Context* context, const uint8_t* data, uint32_t length);
void Sha512Final(Sha512Context* context, uint8_t digest[64]);
void Sha512Compress(uint64_t state[8], const uint8_t block[128]);
