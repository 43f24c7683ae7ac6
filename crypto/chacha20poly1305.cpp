// AEAD_CHACHA20_POLY1305 as RFC 8439: the ChaCha20 block function (20 rounds, 32-bit
// counter, 96-bit nonce), Poly1305 in five 26-bit limbs with 64-bit partial products,
// and the AEAD of section 2.8. Straight-line arithmetic throughout: nothing branches on or
// indexes by key or message bytes. Open checks the whole tag before decrypting anything.
#include "chacha20poly1305.h"

#include <cstring>

#include "bytes.h"
#include "hmac_hkdf.h"
#include "random.h"

namespace {

// Mask of one limb, 2^26 - 1.
const uint32_t Limb26 = 0x3FFFFFF;

inline uint32_t Rol32(uint32_t x, unsigned n)
{
    // n must lie in 1..31: with 0 the right shift would be by 32, which is undefined. QuarterRound
    // passes 16, 12, 8 and 7.
    return (x << n) | (x >> (32 - n));
}

inline void QuarterRound(uint32_t* x, int a, int b, int c, int d)
{
    // Additions wrap modulo 2^32. Each line uses the word the line before it has just changed, so
    // the order is part of the function.
    x[a] += x[b];
    x[d] = Rol32(x[d] ^ x[a], 16);
    x[c] += x[d];
    x[b] = Rol32(x[b] ^ x[c], 12);
    x[a] += x[b];
    x[d] = Rol32(x[d] ^ x[a], 8);
    x[c] += x[d];
    x[b] = Rol32(x[b] ^ x[c], 7);
}

void SetUpState(uint32_t state[16], const uint8_t key[32], uint32_t counter, const uint8_t nonce[12])
{
    state[0] = 0x61707865;  // "expand 32-byte k"
    state[1] = 0x3320646e;
    state[2] = 0x79622d32;
    state[3] = 0x6b206574;
    // The eight key words fill state[4] to state[11]. Only state[12] changes from block to block,
    // which lets ChaCha20Xor set the state up once.
    for (int i = 0; i < 8; ++i)
        state[4 + i] = Load32Le(key + 4 * i);
    state[12] = counter;
    state[13] = Load32Le(nonce);
    state[14] = Load32Le(nonce + 4);
    state[15] = Load32Le(nonce + 8);
}

// 20 rounds as 10 double rounds, then each word plus its input word, little-endian. The
// sum is kept in place so no key-dependent intermediate outlives the keystream.
void BlockFromState(const uint32_t input[16], uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = input[i];
    for (int round = 0; round < 10; ++round) {
        // With the 16 words seen as a 4 by 4 matrix, these four calls mix the columns and the next
        // four the diagonals. Together they are one double round.
        QuarterRound(x, 0, 4, 8, 12);
        QuarterRound(x, 1, 5, 9, 13);
        QuarterRound(x, 2, 6, 10, 14);
        QuarterRound(x, 3, 7, 11, 15);
        QuarterRound(x, 0, 5, 10, 15);
        QuarterRound(x, 1, 6, 11, 12);
        QuarterRound(x, 2, 7, 8, 13);
        QuarterRound(x, 3, 4, 9, 14);
    }
    for (int i = 0; i < 16; ++i) {
        // The rounds alone can be run backwards; adding the input words is what stops a block from
        // giving back the key.
        x[i] += input[i];
        Store32Le(block + 4 * i, x[i]);
    }
}

void Poly1305Pad(Poly1305State* state, uint32_t length)
{
    static const uint8_t zeros[16] = {0};
    // A length of 20 leaves 4, so 12 zeros follow; a length of 0 or 32 adds nothing.
    uint32_t rest = length & 15;
    if (rest != 0)
        Poly1305Update(state, zeros, 16 - rest);
}

}  // namespace

void ChaCha20Block(const uint8_t key[32], uint32_t counter, const uint8_t nonce[12], uint8_t block[64])
{
    uint32_t input[16];
    SetUpState(input, key, counter, nonce);
    BlockFromState(input, block);
    // The input words include the whole key.
    WipeBytes(input, sizeof input);
}

void ChaCha20Xor(const uint8_t key[32], const uint8_t nonce[12], const uint8_t* input, uint8_t* output,
                 uint32_t length)
{
    if (length == 0)
        return;
    uint32_t state[16];
    SetUpState(state, key, 1, nonce);  // block 0 gives the Poly1305 key
    uint8_t stream[64];
    while (length > 0) {
        BlockFromState(state, stream);
        // The last block may be partial. The rest of its keystream is dropped, so a message cannot
        // be continued by a second call.
        uint32_t take = length < 64 ? length : 64;
        // Each input byte is read before the output byte at the same index is written, which is
        // what makes in-place use work.
        for (uint32_t i = 0; i < take; ++i)
            output[i] = input[i] ^ stream[i];
        input += take;
        output += take;
        length -= take;
        // A 32-bit length covers at most 2^26 blocks, so a counter that starts at 1 cannot wrap
        // here.
        ++state[12];
    }
    WipeBytes(state, sizeof state);
    WipeBytes(stream, sizeof stream);
}

void Poly1305Init(Poly1305State* state, const uint8_t key[32])
{
    // Loads at bytes 0, 3, 6, 9 and 12 shifted by 0, 2, 4, 6 and 8 start at bits 0, 26, 52, 78 and
    // 104. The masks cut each limb to 26 bits and clear the clamped bits of r in one step.
    state->r[0] = Load32Le(key + 0) & 0x3FFFFFF;
    state->r[1] = (Load32Le(key + 3) >> 2) & 0x3FFFF03;
    state->r[2] = (Load32Le(key + 6) >> 4) & 0x3FFC0FF;
    state->r[3] = (Load32Le(key + 9) >> 6) & 0x3F03FFF;
    state->r[4] = (Load32Le(key + 12) >> 8) & 0x00FFFFF;
    for (int i = 0; i < 5; ++i)
        state->h[i] = 0;
    for (int i = 0; i < 4; ++i)
        state->s[i] = Load32Le(key + 16 + 4 * i);
    memset(state->partial, 0, sizeof state->partial);
    state->partialLength = 0;
}

void Poly1305Block(Poly1305State* state, const uint8_t block[16], uint32_t highBit)
{
    const uint32_t r0 = state->r[0], r1 = state->r[1], r2 = state->r[2], r3 = state->r[3], r4 = state->r[4];
    // Limbs past 2^130 fold back times 5, since 2^130 = 5 modulo 2^130 - 5.
    const uint32_t s1 = r1 * 5, s2 = r2 * 5, s3 = r3 * 5, s4 = r4 * 5;
    // The block is cut at the same bit positions as r. Each sum stays near 2^27 at most, as h
    // enters almost fully carried.
    uint32_t h0 = state->h[0] + (Load32Le(block + 0) & Limb26);
    uint32_t h1 = state->h[1] + ((Load32Le(block + 3) >> 2) & Limb26);
    uint32_t h2 = state->h[2] + ((Load32Le(block + 6) >> 4) & Limb26);
    uint32_t h3 = state->h[3] + ((Load32Le(block + 9) >> 6) & Limb26);
    // Limb 4 starts at bit 104, so highBit << 24 adds 2^128, the marker just above a full 16-byte
    // block.
    uint32_t h4 = state->h[4] + ((Load32Le(block + 12) >> 8) | (highBit << 24));

    // d[k] gathers the products whose limb indices add up to k, plus those that add up to k + 5
    // taken times 5. The sums stay below 2^58, so they fit 64 bits and their carries fit 32.
    uint64_t d0 = (uint64_t)h0 * r0 + (uint64_t)h1 * s4 + (uint64_t)h2 * s3 + (uint64_t)h3 * s2 + (uint64_t)h4 * s1;
    uint64_t d1 = (uint64_t)h0 * r1 + (uint64_t)h1 * r0 + (uint64_t)h2 * s4 + (uint64_t)h3 * s3 + (uint64_t)h4 * s2;
    uint64_t d2 = (uint64_t)h0 * r2 + (uint64_t)h1 * r1 + (uint64_t)h2 * r0 + (uint64_t)h3 * s4 + (uint64_t)h4 * s3;
    uint64_t d3 = (uint64_t)h0 * r3 + (uint64_t)h1 * r2 + (uint64_t)h2 * r1 + (uint64_t)h3 * r0 + (uint64_t)h4 * s4;
    uint64_t d4 = (uint64_t)h0 * r4 + (uint64_t)h1 * r3 + (uint64_t)h2 * r2 + (uint64_t)h3 * r1 + (uint64_t)h4 * r0;

    uint32_t carry = (uint32_t)(d0 >> 26);
    h0 = (uint32_t)d0 & Limb26;
    d1 += carry;
    carry = (uint32_t)(d1 >> 26);
    h1 = (uint32_t)d1 & Limb26;
    d2 += carry;
    carry = (uint32_t)(d2 >> 26);
    h2 = (uint32_t)d2 & Limb26;
    d3 += carry;
    carry = (uint32_t)(d3 >> 26);
    h3 = (uint32_t)d3 & Limb26;
    d4 += carry;
    carry = (uint32_t)(d4 >> 26);
    h4 = (uint32_t)d4 & Limb26;
    // A carry out of limb 4 has weight 2^130 and so returns to limb 0 times 5.
    h0 += carry * 5;
    carry = h0 >> 26;
    h0 &= Limb26;
    // This carry is left in h1, which may end slightly over 26 bits. The next block has room for
    // it, and Poly1305Finish starts its carry chain at h1.
    h1 += carry;

    state->h[0] = h0;
    state->h[1] = h1;
    state->h[2] = h2;
    state->h[3] = h3;
    state->h[4] = h4;
}

void Poly1305Update(Poly1305State* state, const uint8_t* data, uint32_t length)
{
    while (length > 0) {
        // With nothing buffered, whole blocks are read straight from data. The continue tests
        // length again, so a call that ends on a block boundary buffers nothing.
        if (state->partialLength == 0 && length >= 16) {
            do {
                Poly1305Block(state, data, 1);
                data += 16;
                length -= 16;
            } while (length >= 16);
            continue;
        }
        // With 10 bytes buffered and 20 arriving, 10 complete the block and the other 10 are
        // buffered in the next pass.
        uint32_t take = 16 - state->partialLength;
        if (take > length)
            take = length;
        memcpy(state->partial + state->partialLength, data, take);
        state->partialLength += take;
        data += take;
        length -= take;
        if (state->partialLength == 16) {
            Poly1305Block(state, state->partial, 1);
            state->partialLength = 0;
        }
    }
}

void Poly1305Finish(Poly1305State* state, uint8_t tag[16])
{
    // A message that is a multiple of 16 bytes gets no extra block. Otherwise a 1 byte follows the
    // data and takes the place of highBit, so trailing zeros still change the tag.
    if (state->partialLength > 0) {
        state->partial[state->partialLength] = 1;
        for (uint32_t i = state->partialLength + 1; i < 16; ++i)
            state->partial[i] = 0;
        Poly1305Block(state, state->partial, 0);
    }
    uint32_t h0 = state->h[0], h1 = state->h[1], h2 = state->h[2], h3 = state->h[3], h4 = state->h[4];
    // The limbs must be fully carried before h is compared with the prime.
    uint32_t carry = h1 >> 26;
    h1 &= Limb26;
    h2 += carry;
    carry = h2 >> 26;
    h2 &= Limb26;
    h3 += carry;
    carry = h3 >> 26;
    h3 &= Limb26;
    h4 += carry;
    carry = h4 >> 26;
    h4 &= Limb26;
    h0 += carry * 5;
    carry = h0 >> 26;
    h0 &= Limb26;
    h1 += carry;

    // g = h + 5 - 2^130; it did not borrow exactly when h >= 2^130 - 5.
    uint32_t g0 = h0 + 5;
    carry = g0 >> 26;
    g0 &= Limb26;
    uint32_t g1 = h1 + carry;
    carry = g1 >> 26;
    g1 &= Limb26;
    uint32_t g2 = h2 + carry;
    carry = g2 >> 26;
    g2 &= Limb26;
    uint32_t g3 = h3 + carry;
    carry = g3 >> 26;
    g3 &= Limb26;
    uint32_t g4 = h4 + carry - (1u << 26);

    // For h = 7, g4 is 0xFC000000, so useG is 0 and h stays. For h equal to the prime, g is 0 and
    // useG is all ones, which gives 0.
    uint32_t useG = (g4 >> 31) - 1;  // all ones when no borrow
    h0 = (h0 & ~useG) | (g0 & useG);
    h1 = (h1 & ~useG) | (g1 & useG);
    h2 = (h2 & ~useG) | (g2 & useG);
    h3 = (h3 & ~useG) | (g3 & useG);
    h4 = (h4 & ~useG) | (g4 & useG);

    // h modulo 2^128 as four words, plus s.
    uint32_t w0 = h0 | (h1 << 26);
    // w0 took the low 6 bits of h1, so w1 holds its other 20 bits and the low 12 of h2, and so on.
    // In w3 the shift h4 << 8 drops the bits from 2^128 up.
    uint32_t w1 = (h1 >> 6) | (h2 << 20);
    uint32_t w2 = (h2 >> 12) | (h3 << 14);
    uint32_t w3 = (h3 >> 18) | (h4 << 8);
    // f >> 32 carries from word to word; the carry out of the last word is dropped, which makes
    // the sum modulo 2^128.
    uint64_t f = (uint64_t)w0 + state->s[0];
    Store32Le(tag + 0, (uint32_t)f);
    f = (uint64_t)w1 + state->s[1] + (f >> 32);
    Store32Le(tag + 4, (uint32_t)f);
    f = (uint64_t)w2 + state->s[2] + (f >> 32);
    Store32Le(tag + 8, (uint32_t)f);
    f = (uint64_t)w3 + state->s[3] + (f >> 32);
    Store32Le(tag + 12, (uint32_t)f);

    WipeBytes(state, sizeof *state);
}

void ChaCha20Poly1305Tag(const uint8_t key[32], const uint8_t nonce[12], const uint8_t* aad, uint32_t aadLength,
                         const uint8_t* ciphertext, uint32_t length, uint8_t tag[16])
{
    uint8_t block0[64];
    // The one-time key is the first 32 bytes of block 0. ChaCha20Xor starts at block 1, so these
    // bytes never serve as message keystream.
    ChaCha20Block(key, 0, nonce, block0);
    Poly1305State state;
    Poly1305Init(&state, block0);
    WipeBytes(block0, sizeof block0);
    Poly1305Update(&state, aad, aadLength);
    Poly1305Pad(&state, aadLength);
    Poly1305Update(&state, ciphertext, length);
    Poly1305Pad(&state, length);
    uint8_t lengths[16];
    // The two lengths fix where aad ends and ciphertext begins; zero padding alone would let
    // different splits give the same MAC input.
    Store64Le(lengths, aadLength);
    Store64Le(lengths + 8, length);
    Poly1305Update(&state, lengths, 16);
    Poly1305Finish(&state, tag);
}

void ChaCha20Poly1305Seal(const uint8_t key[32], const uint8_t nonce[12], const uint8_t* aad, uint32_t aadLength,
                          const uint8_t* plaintext, uint32_t length, uint8_t* ciphertext, uint8_t tag[16])
{
    // The tag covers the ciphertext, so encryption has to come first.
    ChaCha20Xor(key, nonce, plaintext, ciphertext, length);
    ChaCha20Poly1305Tag(key, nonce, aad, aadLength, ciphertext, length, tag);
}

int ChaCha20Poly1305Open(const uint8_t key[32], const uint8_t nonce[12], const uint8_t* aad, uint32_t aadLength,
                         const uint8_t* ciphertext, uint32_t length, const uint8_t tag[16], uint8_t* plaintext)
{
    uint8_t expected[16];
    // The tag must also be computed before ChaCha20Xor because an in-place call overwrites the
    // ciphertext.
    ChaCha20Poly1305Tag(key, nonce, aad, aadLength, ciphertext, length, expected);
    int match = ConstantTimeEqual(expected, tag, 16);
    WipeBytes(expected, sizeof expected);
    if (!match)
        return 0;
    ChaCha20Xor(key, nonce, ciphertext, plaintext, length);
    return 1;
}
