// Keccak-f[1600] and the sponge of FIPS 202: SHA3-256, SHA3-512, SHAKE128, SHAKE256.
// SHAKE128 has no one-shot entry: KeccakInit(&s, 168, 0x1F), KeccakAbsorb, KeccakFinalize,
// then KeccakSqueeze as often as needed. The sponges hold no secret the library erases.
#pragma once

#include <cstdint>

struct KeccakSponge {
    uint64_t state[25];  // lane x + 5y, bytes of a lane little-endian
    uint32_t rate;       // bytes
    uint32_t position;   // bytes absorbed into, or squeezed from, the current block
    uint8_t suffix;      // domain suffix: 0x06 for SHA-3, 0x1F for SHAKE
};

void KeccakF1600(uint64_t state[25]);
void KeccakInit(KeccakSponge* sponge, uint32_t rate, uint8_t suffix);
void KeccakAbsorb(KeccakSponge* sponge, const uint8_t* data, uint32_t length);
void KeccakFinalize(KeccakSponge* sponge);
void KeccakSqueeze(KeccakSponge* sponge, uint8_t* output, uint32_t length);

void Sha3_256(const uint8_t* data, uint32_t length, uint8_t digest[32]);
void Sha3_512(const uint8_t* data, uint32_t length, uint8_t digest[64]);
void Shake256(const uint8_t* data, uint32_t length, uint8_t* output, uint32_t outputLength);
