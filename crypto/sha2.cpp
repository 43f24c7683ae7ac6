// SHA-256 and SHA-512 exactly as FIPS 180-4: streaming contexts, whole blocks compressed
// straight from the caller's data when the buffer is empty, context wiped by Final.
#include "sha2.h"

#include <cstring>

#include "bytes.h"
#include "random.h"

namespace {

const uint32_t Sha256Initial[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

const uint32_t Sha256Constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The upper half of each word equals the Sha256Initial word at the same index, but the two tables
// are not interchangeable: the lower halves matter too.
const uint64_t Sha512Initial[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL,
};

const uint64_t Sha512Constants[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL,
};

// n must stay within 1..31, because a shift by 32 is undefined for a 32-bit value. The hash uses
// counts from 2 to 25.
inline uint32_t Ror32(uint32_t x, unsigned n)
{
    return (x >> n) | (x << (32 - n));
}

// n must stay within 1..63 for the same reason; the counts used run from 1 to 61.
inline uint64_t Ror64(uint64_t x, unsigned n)
{
    return (x >> n) | (x << (64 - n));
}

}  // namespace

// Mixes one block into state in place. It knows nothing of padding or message length, so the
// caller must supply complete, already padded blocks in message order. The sums rely on unsigned
// arithmetic wrapping modulo 2^32.
void Sha256Compress(uint32_t state[8], const uint8_t block[64])
{
    uint32_t w[64];
    for (int t = 0; t < 16; ++t)
        w[t] = Load32Be(block + 4 * t);
    // Each new word depends on the one two places back, so the schedule must be filled in
    // ascending order. For example, w[16] is built from w[0], w[1], w[9] and w[14].
    for (int t = 16; t < 64; ++t) {
        uint32_t s0 = Ror32(w[t - 15], 7) ^ Ror32(w[t - 15], 18) ^ (w[t - 15] >> 3);
        uint32_t s1 = Ror32(w[t - 2], 17) ^ Ror32(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
        // The term in e, f and g selects bit by bit: f where e has a 1, g where it has a 0.
        uint32_t t1 = h + (Ror32(e, 6) ^ Ror32(e, 11) ^ Ror32(e, 25)) + ((e & f) ^ (~e & g)) +
                      Sha256Constants[t] + w[t];
        // The term in a, b and c is their bitwise majority. Both temporaries must be complete
        // before the shift below overwrites their inputs.
        uint32_t t2 = (Ror32(a, 2) ^ Ror32(a, 13) ^ Ror32(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The variables move from h upwards so that each takes its neighbour's old value.
        // Assigning a or e earlier would feed a new value into b or f.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding the incoming state back keeps the block step from being undone by running the rounds
    // in reverse, and chains this block to the ones before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// Same structure as Sha256Compress with 64-bit words, 80 rounds and 128-byte blocks. The rotation
// and shift counts differ as well, so the two bodies can't share them.
void Sha512Compress(uint64_t state[8], const uint8_t block[128])
{
    uint64_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = Load64Be(block + 8 * t);
    for (int t = 16; t < 80; ++t) {
        uint64_t s0 = Ror64(w[t - 15], 1) ^ Ror64(w[t - 15], 8) ^ (w[t - 15] >> 7);
        uint64_t s1 = Ror64(w[t - 2], 19) ^ Ror64(w[t - 2], 61) ^ (w[t - 2] >> 6);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 80; ++t) {
        uint64_t t1 = h + (Ror64(e, 14) ^ Ror64(e, 18) ^ Ror64(e, 41)) + ((e & f) ^ (~e & g)) +
                      Sha512Constants[t] + w[t];
        uint64_t t2 = (Ror64(a, 28) ^ Ror64(a, 34) ^ Ror64(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// Shared by both hashes: whole blocks straight from the caller's data, the rest buffered.
template <typename Context, typename Word, uint32_t BlockBytes>
static inline void AbsorbBlocks(Context* context, const uint8_t* data, uint32_t length,
                                void (*compress)(Word*, const uint8_t*))
{
    // Counted before the loop uses up length. On entry fill is below BlockBytes, and the loop
    // restores that before it returns.
    context->count += length;
    while (length > 0) {
        // Direct compression is allowed only with an empty buffer, since otherwise these bytes
        // would overtake the ones waiting there. With 64-byte blocks, fill 10 and length 200, 54
        // bytes complete the buffer, 128 are compressed directly and 18 stay buffered.
        if (context->fill == 0 && length >= BlockBytes) {
            do {
                compress(context->state, data);
                data += BlockBytes;
                length -= BlockBytes;
            } while (length >= BlockBytes);
            // Less than a block is left: a remainder goes to the buffer on the next pass, and zero
            // ends the loop.
            continue;
        }
        uint32_t take = BlockBytes - context->fill;
        if (take > length)
            take = length;
        // length is above zero here, so null data with length 0 never reaches memcpy.
        memcpy(context->buffer + context->fill, data, take);
        context->fill += take;
        data += take;
        length -= take;
        // A full buffer is compressed at once rather than on the next call; the padding
        // calculation in Final depends on fill being less than a block.
        if (context->fill == BlockBytes) {
            compress(context->state, context->buffer);
            context->fill = 0;
        }
    }
}

void Sha256Init(Sha256Context* context)
{
    // The buffer needs no clearing, because only the first fill bytes are ever read and those are
    // written first.
    memcpy(context->state, Sha256Initial, sizeof context->state);
    context->count = 0;
    context->fill = 0;
}

void Sha256Update(Sha256Context* context, const uint8_t* data, uint32_t length)
{
    AbsorbBlocks<Sha256Context, uint32_t, 64>(context, data, length, Sha256Compress);
}

void Sha256Final(Sha256Context* context, uint8_t digest[32])
{
    // Sized for the worst case: fill 56 gives a padLength of 64, followed by the 8 length bytes.
    uint8_t padding[64 + 8] = {0x80};
    // Must be read before the padding goes through Sha256Update, which adds to count.
    uint64_t bits = context->count * 8;
    // Puts the length field in the last 8 bytes of a block. Fill 3 gives 53, and 3 + 53 + 8 = 64.
    // From fill 56 on, the marker byte and length no longer fit together, so the padding runs into
    // a second block.
    uint32_t padLength = context->fill <= 55 ? 56 - context->fill : 120 - context->fill;
    Store64Be(padding + padLength, bits);
    Sha256Update(context, padding, padLength + 8);
    for (int i = 0; i < 8; ++i)
        Store32Be(digest + 4 * i, context->state[i]);
    // Must come after the digest is stored, since it erases the state the digest is read from.
    WipeBytes(context, sizeof *context);
}

void Sha256(const uint8_t* data, uint32_t length, uint8_t digest[32])
{
    Sha256Context context;
    Sha256Init(&context);
    Sha256Update(&context, data, length);
    Sha256Final(&context, digest);
}

void Sha512Init(Sha512Context* context)
{
    memcpy(context->state, Sha512Initial, sizeof context->state);
    context->count = 0;
    context->fill = 0;
}

void Sha512Update(Sha512Context* context, const uint8_t* data, uint32_t length)
{
    AbsorbBlocks<Sha512Context, uint64_t, 128>(context, data, length, Sha512Compress);
}

void Sha512Final(Sha512Context* context, uint8_t digest[64])
{
    // 0x80, zeros, then a 128-bit length whose upper half is always zero.
    uint8_t padding[128 + 16] = {0x80};
    uint64_t bits = context->count * 8;
    // Works as in SHA-256 but with a 16-byte length field: fill 111 gives 1, while fill 112 gives
    // 128 and uses the whole 144-byte padding array.
    uint32_t padLength = context->fill <= 111 ? 112 - context->fill : 240 - context->fill;
    // The offset of 8 skips the upper half of the length, which stays zero from the array
    // initialiser.
    Store64Be(padding + padLength + 8, bits);
    Sha512Update(context, padding, padLength + 16);
    for (int i = 0; i < 8; ++i)
        Store64Be(digest + 8 * i, context->state[i]);
    WipeBytes(context, sizeof *context);
}
