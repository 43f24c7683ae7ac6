// Keccak-f[1600] and the FIPS 202 sponge with byte-granular absorb and squeeze, so SHAKE
// can be streamed a few bytes at a time; SHA3-256, SHA3-512 and SHAKE256 one-shot.
#include "sha3.h"

#include "bytes.h"

namespace {

const uint64_t RoundConstants[24] = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808AULL, 0x8000000080008000ULL,
    0x000000000000808BULL, 0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL,
    0x000000000000008AULL, 0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000AULL,
    0x000000008000808BULL, 0x800000000000008BULL, 0x8000000000008089ULL, 0x8000000000008003ULL,
    0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800AULL, 0x800000008000000AULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL,
};

// Rotation of lane x + 5y in rho.
const unsigned RotationOffsets[25] = {
    0, 1, 62, 28, 27,
    36, 44, 6, 55, 20,
    3, 10, 43, 25, 39,
    41, 45, 15, 21, 8,
    18, 2, 61, 56, 14,
};

// The zero case is real: lane 0 has rotation offset 0, and a right shift by 64 would be undefined.
inline uint64_t Rol64(uint64_t x, unsigned n)
{
    return n == 0 ? x : (x << n) | (x >> (64 - n));
}

// Byte 0 of a lane is its least significant byte whatever the host's byte order. Position 10, for
// example, is lane 1 shifted by 16 bits.
inline void XorByte(uint64_t* state, uint32_t position, uint8_t value)
{
    state[position / 8] ^= (uint64_t)value << (8 * (position % 8));
}

inline uint8_t StateByte(const uint64_t* state, uint32_t position)
{
    return (uint8_t)(state[position / 8] >> (8 * (position % 8)));
}

void Sponge(uint32_t rate, uint8_t suffix, const uint8_t* data, uint32_t length, uint8_t* output,
            uint32_t outputLength)
{
    KeccakSponge sponge;
    KeccakInit(&sponge, rate, suffix);
    KeccakAbsorb(&sponge, data, length);
    KeccakFinalize(&sponge);
    KeccakSqueeze(&sponge, output, outputLength);
}

}  // namespace

// Permutes the state in place through 24 rounds; the step order within a round is part of the
// definition.
void KeccakF1600(uint64_t state[25])
{
    for (int round = 0; round < 24; ++round) {
        // theta
        uint64_t c[5];
        // All five column parities are taken before any lane changes, since each correction uses
        // two neighbouring columns.
        for (int x = 0; x < 5; ++x)
            c[x] = state[x] ^ state[x + 5] ^ state[x + 10] ^ state[x + 15] ^ state[x + 20];
        for (int x = 0; x < 5; ++x) {
            // Adding 4 modulo 5 means the column to the left without a negative index.
            uint64_t d = c[(x + 4) % 5] ^ Rol64(c[(x + 1) % 5], 1);
            for (int y = 0; y < 25; y += 5)
                state[y + x] ^= d;
        }
        // rho and pi: lane (x, y) moves to (y, 2x + 3y)
        uint64_t b[25];
        // A separate array is needed because each destination is another lane's source. Lane 1 (x
        // = 1, y = 0), for example, lands at index 10, rotated by 1.
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y)
                b[y + 5 * ((2 * x + 3 * y) % 5)] = Rol64(state[x + 5 * y], RotationOffsets[x + 5 * y]);
        // chi
        for (int y = 0; y < 25; y += 5)
            for (int x = 0; x < 5; ++x)
                state[y + x] = b[y + x] ^ (~b[y + (x + 1) % 5] & b[y + (x + 2) % 5]);
        // iota
        state[0] ^= RoundConstants[round];
    }
}

void KeccakInit(KeccakSponge* sponge, uint32_t rate, uint8_t suffix)
{
    for (int i = 0; i < 25; ++i)
        sponge->state[i] = 0;
    sponge->rate = rate;
    sponge->position = 0;
    sponge->suffix = suffix;
}

void KeccakAbsorb(KeccakSponge* sponge, const uint8_t* data, uint32_t length)
{
    uint32_t position = sponge->position;
    while (length > 0) {
        // Takes a whole lane only when it is aligned and fits within the rate. From position 5
        // with 20 bytes, three single bytes reach position 8, two lanes reach 24 and one byte
        // remains.
        if (position % 8 == 0 && length >= 8 && position + 8 <= sponge->rate) {
            sponge->state[position / 8] ^= Load64Le(data);
            position += 8;
            data += 8;
            length -= 8;
        } else {
            XorByte(sponge->state, position, *data);
            ++position;
            ++data;
            --length;
        }
        // A full block is permuted at once, so position is below rate on return and KeccakFinalize
        // has room for the suffix.
        if (position == sponge->rate) {
            KeccakF1600(sponge->state);
            position = 0;
        }
    }
    sponge->position = position;
}

// Call once, after the last absorb; from here on position counts output bytes. If only one byte of
// the block is free, both XORs hit it: 0x06 and 0x80 combine to 0x86.
void KeccakFinalize(KeccakSponge* sponge)
{
    XorByte(sponge->state, sponge->position, sponge->suffix);
    XorByte(sponge->state, sponge->rate - 1, 0x80);
    KeccakF1600(sponge->state);
    sponge->position = 0;
}

void KeccakSqueeze(KeccakSponge* sponge, uint8_t* output, uint32_t length)
{
    uint32_t position = sponge->position;
    while (length > 0) {
        // Unlike absorbing, the permutation waits until another byte is wanted, so output that
        // ends exactly at the rate costs no extra round of work and the next call continues
        // correctly.
        if (position == sponge->rate) {
            KeccakF1600(sponge->state);
            position = 0;
        }
        if (position % 8 == 0 && length >= 8 && position + 8 <= sponge->rate) {
            Store64Le(output, sponge->state[position / 8]);
            position += 8;
            output += 8;
            length -= 8;
        } else {
            *output++ = StateByte(sponge->state, position);
            ++position;
            --length;
        }
    }
    sponge->position = position;
}

void Sha3_256(const uint8_t* data, uint32_t length, uint8_t digest[32])
{
    // The rate is the 200-byte state less twice the digest size: 200 - 64 = 136. The same rule
    // gives 72 for SHA3-512.
    Sponge(136, 0x06, data, length, digest, 32);
}

void Sha3_512(const uint8_t* data, uint32_t length, uint8_t digest[64])
{
    Sponge(72, 0x06, data, length, digest, 64);
}

void Shake256(const uint8_t* data, uint32_t length, uint8_t* output, uint32_t outputLength)
{
    // Shares its rate with SHA3-256, so the suffix alone separates the two functions' outputs for
    // the same message.
    Sponge(136, 0x1F, data, length, output, outputLength);
}
