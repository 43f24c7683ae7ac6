// ML-KEM (FIPS 203): K-PKE on polynomials modulo q = 3329 and the Fujisaki-Okamoto wrapper with
// implicit rejection. Every reduction and every Compress on secret values uses a multiplication
// by a reciprocal and a masked subtraction; only the public matrix sampling and the key checks
// branch on data.
#include "mlkem.h"

#include "sha3.h"

static const uint32_t kQ = 3329;
// The product with 3329 falls 1353 short of 2^32, so the scaled estimate loses less than 0.41 over
// the whole 32-bit range. That is why one correction step is enough.
static const uint32_t kReciprocal = 1290167;  // floor(2^32 / 3329)

// Subtracts q once when x >= q, for x < 2q.
static inline uint32_t SubtractQ(uint32_t x)
{
    // For x < q the subtraction wraps and sets bit 31, which becomes an all-ones mask that adds q
    // back. 3328 gives 0xFFFFFFFF and returns to 3328; 3330 gives 1 and stays 1.
    uint32_t t = x - kQ;
    return t + (kQ & (0 - (t >> 31)));
}

// x mod q for any 32-bit x: the estimated quotient is short by at most one.
static inline uint16_t Reduce(uint32_t x)
{
    // For x = 3329 the estimate is 0 instead of 1, the remainder is 3329, and SubtractQ brings it
    // to 0.
    uint32_t quotient = (uint32_t)(((uint64_t)x * kReciprocal) >> 32);
    return (uint16_t)SubtractQ(x - quotient * kQ);
}

// floor(x / q) for any 32-bit x, without a division instruction.
static inline uint32_t DivideQ(uint32_t x)
{
    uint32_t quotient = (uint32_t)(((uint64_t)x * kReciprocal) >> 32);
    uint32_t rest = x - quotient * kQ;
    uint32_t t = rest - kQ;
    // t has bit 31 set when the rest is already below q, which cancels the + 1. For x = 3329 the
    // rest is 3329, t is 0 and the result is 1.
    return quotient + 1 - (t >> 31);
}

// Both inputs must be below q; the sum is then at most 6656, within the range SubtractQ accepts.
static inline uint16_t AddModQ(uint32_t a, uint32_t b)
{
    return (uint16_t)SubtractQ(a + b);
}
static inline uint16_t SubModQ(uint32_t a, uint32_t b)
{
    // Adding q first keeps the difference from going below zero: 0 - 1 becomes 3328.
    return (uint16_t)SubtractQ(a + kQ - b);
}

// Reverses the low seven bits: 1 becomes 64, 2 becomes 32 and 3 becomes 96.
static uint32_t BitReverse7(uint32_t i)
{
    uint32_t r = 0;
    for (int b = 0; b < 7; b++) r |= ((i >> b) & 1) << (6 - b);
    return r;
}

// 17 has order 256 modulo q, so 17^128 is -1, a fact both transforms rely on. The running product
// stays at or below 3328 * 17 and fits easily.
static uint32_t PowerOf17(uint32_t e)
{
    uint32_t r = 1;
    for (uint32_t i = 0; i < e; i++) r = Reduce(r * 17);
    return r;
}

// Must not call Ntt or the other table users: they call MlKemTablesInit, which would re-enter the
// static while it is being initialised. Example: zetas[1] is 17^64 = 1729, and gammas[0] and
// gammas[1] are 17 and 17^129 = 3312.
static MlKemTables BuildTables()
{
    MlKemTables t;
    for (uint32_t i = 0; i < 128; i++) {
        t.zetas[i] = (uint16_t)PowerOf17(BitReverse7(i));
        t.gammas[i] = (uint16_t)PowerOf17(2 * BitReverse7(i) + 1);
    }
    return t;
}

const MlKemTables& MlKemTablesInit()
{
    // A function-local static is built exactly once, and other threads wait for it.
    static const MlKemTables tables = BuildTables();
    return tables;
}

// The range gate for k. On refusal params stays unset, so callers must return before using it.
static int ParametersFor(int k, MlKemParameterSet* params)
{
    if (k < 2 || k > 4) return 0;
    params->k = k;
    params->eta1 = k == 2 ? 3 : 2;
    params->du = k == 4 ? 11 : 10;
    params->dv = k == 4 ? 5 : 4;
    return 1;
}

uint32_t MlKemEncapsulationKeySize(int k)
{
    // 384 bytes for each polynomial of 256 twelve-bit values, then the 32-byte matrix seed; 1184
    // for k = 3. k is not range-checked here.
    return 384u * (uint32_t)k + 32;
}
uint32_t MlKemDecapsulationKeySize(int k)
{
    // 384k bytes of secret polynomials, the 384k + 32 byte encapsulation key, its 32-byte hash and
    // the 32-byte z.
    return 768u * (uint32_t)k + 96;
}

uint32_t MlKemCiphertextSize(int k)
{
    MlKemParameterSet params;
    if (!ParametersFor(k, &params)) return 0;
    // 256 values of d bits fill 32 * d bytes. For k = 3 this is 32 * (10 * 3 + 4) = 1088.
    return 32u * (uint32_t)(params.du * k + params.dv);
}

// Packs the values lowest bit first into exactly 32 * d bytes. Each coefficient must be below 2^d,
// or its upper bits would run into the next one. With d = 12, the values 1 and 2 become the bytes
// 01 20 00. At most 7 bits are carried over, so acc never holds more than 19.
void ByteEncode(const MlKemPolynomial* f, int d, uint8_t* out)
{
    uint32_t acc = 0;
    int bits = 0;
    for (int i = 0; i < 256; i++) {
        acc |= (uint32_t)f->c[i] << bits;
        bits += d;
        while (bits >= 8) {
            *out++ = (uint8_t)acc;
            acc >>= 8;
            bits -= 8;
        }
    }
}

void ByteDecode(const uint8_t* in, int d, MlKemPolynomial* f)
{
    uint32_t acc = 0, mask = (1u << d) - 1;
    int bits = 0;
    for (int i = 0; i < 256; i++) {
        // Bytes are fetched only when a value lacks bits, so exactly 32 * d bytes are read.
        while (bits < d) {
            acc |= (uint32_t)*in++ << bits;
            bits += 8;
        }
        uint32_t value = acc & mask;
        acc >>= d;
        bits -= d;
        // Twelve-bit values may reach 4095 and are taken modulo q; shorter ones stay below q.
        f->c[i] = (uint16_t)(d == 12 ? SubtractQ(value) : value);
    }
}

// Rounds c * 2^d / q to the nearest integer, with 1664 as half of q. The mask wraps the top step
// to zero: for d = 4, 3328 gives 54912 / 3329 = 16, which becomes 0.
static void Compress(MlKemPolynomial* f, int d)
{
    for (int i = 0; i < 256; i++)
        f->c[i] = (uint16_t)(DivideQ(((uint32_t)f->c[i] << d) + 1664) & ((1u << d) - 1));
}

// Maps a d-bit value back to the nearest multiple of q / 2^d; for d = 4, 1 becomes 3337 >> 4 =
// 208. The inputs must be below 2^d, which keeps the result below q.
static void Decompress(MlKemPolynomial* f, int d)
{
    for (int i = 0; i < 256; i++) f->c[i] = (uint16_t)(((uint32_t)f->c[i] * kQ + (1u << (d - 1))) >> d);
}

// Works in place through seven layers and stops at length 2, leaving 128 pairs that are residues
// modulo X^2 - gamma. The layers use zetas[1] to zetas[127] once each, in order.
void Ntt(MlKemPolynomial* f)
{
    const MlKemTables& tables = MlKemTablesInit();
    int i = 1;
    for (int len = 128; len >= 2; len /= 2) {
        for (int start = 0; start < 256; start += 2 * len) {
            uint32_t zeta = tables.zetas[i++];
            for (int j = start; j < start + len; j++) {
                uint16_t t = Reduce(zeta * f->c[j + len]);
                // The upper half is written first because it still needs the old f->c[j].
                f->c[j + len] = SubModQ(f->c[j], t);
                f->c[j] = AddModQ(f->c[j], t);
            }
        }
    }
}

void NttInverse(MlKemPolynomial* f)
{
    const MlKemTables& tables = MlKemTablesInit();
    int i = 127;
    for (int len = 2; len <= 128; len *= 2) {
        for (int start = 0; start < 256; start += 2 * len) {
            // Read backwards, this zeta times the one used by the same block in Ntt is -1. That
            // explains the upper-minus-lower order below: the two signs cancel and no table of
            // inverses is needed.
            uint32_t zeta = tables.zetas[i--];
            for (int j = start; j < start + len; j++) {
                uint16_t t = f->c[j];
                f->c[j] = AddModQ(t, f->c[j + len]);
                f->c[j + len] = Reduce(zeta * SubModQ(f->c[j + len], t));
            }
        }
    }
    // Each of the seven layers doubles the values. 3303 is the inverse of 128: 128 * 3303 = 127 *
    // 3329 + 1.
    for (int j = 0; j < 256; j++) f->c[j] = Reduce((uint32_t)f->c[j] * 3303);
}

// Multiplies pairs as a0 + a1 X and b0 + b1 X modulo X^2 - gamma and adds them to the accumulator,
// which must start out canonical, for example zeroed.
void MultiplyNttsAccumulate(MlKemPolynomial* accumulator, const MlKemPolynomial* f, const MlKemPolynomial* g)
{
    const MlKemTables& tables = MlKemTablesInit();
    for (int i = 0; i < 128; i++) {
        uint32_t a0 = f->c[2 * i], a1 = f->c[2 * i + 1];
        uint32_t b0 = g->c[2 * i], b1 = g->c[2 * i + 1];
        // a1 * b1 is reduced before the multiplication by gamma, since three factors up to 3328
        // would overflow 32 bits. As written, the sum stays below 2^25.
        uint32_t c0 = accumulator->c[2 * i] + a0 * b0 + (uint32_t)tables.gammas[i] * Reduce(a1 * b1);
        uint32_t c1 = accumulator->c[2 * i + 1] + a0 * b1 + a1 * b0;
        accumulator->c[2 * i] = Reduce(c0);
        accumulator->c[2 * i + 1] = Reduce(c1);
    }
}

static void PolynomialAdd(MlKemPolynomial* f, const MlKemPolynomial* g)
{
    for (int i = 0; i < 256; i++) f->c[i] = AddModQ(f->c[i], g->c[i]);
}

static void PolynomialZero(MlKemPolynomial* f)
{
    for (int i = 0; i < 256; i++) f->c[i] = 0;
}

// Rejection sampling from SHAKE128: three bytes give two twelve-bit candidates, and those of q or
// more are dropped. The number of rounds depends on the seed, which is public. The result is used
// directly as a polynomial in the NTT domain.
void SampleNtt(const uint8_t rho[32], uint8_t byte32, uint8_t byte33, MlKemPolynomial* out)
{
    KeccakSponge xof;
    uint8_t suffix[2] = {byte32, byte33};
    KeccakInit(&xof, 168, 0x1F);
    KeccakAbsorb(&xof, rho, 32);
    KeccakAbsorb(&xof, suffix, 2);
    KeccakFinalize(&xof);
    int j = 0;
    while (j < 256) {
        uint8_t b[3];
        KeccakSqueeze(&xof, b, 3);
        uint32_t d1 = b[0] + 256u * (b[1] & 15);
        uint32_t d2 = (b[1] >> 4) + 16u * b[2];
        if (d1 < kQ) out->c[j++] = (uint16_t)d1;
        // d1 may just have filled the last slot; without the second test d2 would be written past
        // the array.
        if (d2 < kQ && j < 256) out->c[j++] = (uint16_t)d2;
    }
}

// Each coefficient is the sum of eta bits minus the sum of the next eta bits. With eta = 2, the
// bits 0, 0, 1, 1 give -2, stored as 3327. n separates the samples drawn from one seed.
void SamplePolyCbd(const uint8_t seed[32], uint8_t n, int eta, MlKemPolynomial* out)
{
    uint8_t input[33], b[192];
    for (int i = 0; i < 32; i++) input[i] = seed[i];
    input[32] = n;
    Shake256(input, 33, b, (uint32_t)(64 * eta));
    for (int i = 0; i < 256; i++) {
        uint32_t x = 0, y = 0;
        for (int j = 0; j < eta; j++) {
            int bx = 2 * i * eta + j, by = bx + eta;
            x += (b[bx >> 3] >> (bx & 7)) & 1;
            y += (b[by >> 3] >> (by & 7)) & 1;
        }
        out->c[i] = SubModQ(x, y);
    }
}

void KPkeKeyGen(const MlKemParameterSet* params, const uint8_t d[32], uint8_t* encapsulationKey,
                uint8_t* decapsulationKeyPke)
{
    const int k = params->k;
    uint8_t input[33], rhoSigma[64];
    for (int i = 0; i < 32; i++) input[i] = d[i];
    // Appending k makes the same d give unrelated keys in different parameter sets.
    input[32] = (uint8_t)k;
    Sha3_512(input, 33, rhoSigma);
    const uint8_t* rho = rhoSigma;
    const uint8_t* sigma = rhoSigma + 32;

    MlKemPolynomial s[4], t, a;
    for (int i = 0; i < k; i++) {
        SamplePolyCbd(sigma, (uint8_t)i, params->eta1, &s[i]);
        Ntt(&s[i]);
    }
    for (int i = 0; i < k; i++) {
        // t starts as the noise, and the matrix product is accumulated on top of it. The counter
        // continues at k + i so that no noise repeats a secret.
        SamplePolyCbd(sigma, (uint8_t)(k + i), params->eta1, &t);
        Ntt(&t);
        for (int j = 0; j < k; j++) {
            // Column before row here; KPkeEncrypt passes the indices the other way round because
            // it needs the transposed matrix.
            SampleNtt(rho, (uint8_t)j, (uint8_t)i, &a);
            MultiplyNttsAccumulate(&t, &a, &s[j]);
        }
        ByteEncode(&t, 12, encapsulationKey + 384 * i);
        ByteEncode(&s[i], 12, decapsulationKeyPke + 384 * i);
    }
    for (int i = 0; i < 32; i++) encapsulationKey[384 * k + i] = rho[i];
}

// Deterministic in its inputs, which is what allows MlKemDecaps to encrypt again and compare. The
// counter for r runs over 0..k-1 for y, k..2k-1 for the noise of the first part and 2k for the
// last.
void KPkeEncrypt(const MlKemParameterSet* params, const uint8_t* encapsulationKey, const uint8_t m[32],
                 const uint8_t r[32], uint8_t* ciphertext)
{
    const int k = params->k;
    const uint8_t* rho = encapsulationKey + 384 * k;
    MlKemPolynomial y[4], sum, a, noise;
    for (int i = 0; i < k; i++) {
        SamplePolyCbd(r, (uint8_t)i, params->eta1, &y[i]);
        Ntt(&y[i]);
    }
    for (int i = 0; i < k; i++) {
        PolynomialZero(&sum);
        for (int j = 0; j < k; j++) {
            SampleNtt(rho, (uint8_t)i, (uint8_t)j, &a);
            MultiplyNttsAccumulate(&sum, &a, &y[j]);
        }
        NttInverse(&sum);
        SamplePolyCbd(r, (uint8_t)(k + i), 2, &noise);
        PolynomialAdd(&sum, &noise);
        Compress(&sum, params->du);
        ByteEncode(&sum, params->du, ciphertext + 32 * params->du * i);
    }
    PolynomialZero(&sum);
    for (int i = 0; i < k; i++) {
        ByteDecode(encapsulationKey + 384 * i, 12, &a);
        MultiplyNttsAccumulate(&sum, &a, &y[i]);
    }
    NttInverse(&sum);
    SamplePolyCbd(r, (uint8_t)(2 * k), 2, &noise);
    PolynomialAdd(&sum, &noise);
    for (int i = 0; i < 256; i++) {
        uint32_t bit = (m[i >> 3] >> (i & 7)) & 1;
        // A set message bit adds 1665, about q / 2, chosen by a mask instead of a branch.
        sum.c[i] = AddModQ(sum.c[i], 1665 & (0 - bit));
    }
    Compress(&sum, params->dv);
    ByteEncode(&sum, params->dv, ciphertext + 32 * params->du * k);
}

int MlKemCheckEncapsulationKey(int k, const uint8_t* encapsulationKey)
{
    MlKemParameterSet params;
    if (!ParametersFor(k, &params)) return 0;
    MlKemPolynomial f;
    uint8_t again[384];
    for (int i = 0; i < k; i++) {
        // Decoding reduces modulo q, so a coefficient of q or more does not encode back to the
        // same bytes: 3329 returns as 0. The trailing 32-byte seed is not examined.
        ByteDecode(encapsulationKey + 384 * i, 12, &f);
        ByteEncode(&f, 12, again);
        for (int j = 0; j < 384; j++)
            if (again[j] != encapsulationKey[384 * i + j]) return 0;
    }
    return 1;
}

int MlKemCheckDecapsulationKey(int k, const uint8_t* decapsulationKey)
{
    MlKemParameterSet params;
    if (!ParametersFor(k, &params)) return 0;
    uint8_t hash[32];
    Sha3_256(decapsulationKey + 384 * k, 384u * k + 32, hash);
    const uint8_t* stored = decapsulationKey + 768 * k + 32;
    for (int i = 0; i < 32; i++)
        if (hash[i] != stored[i]) return 0;
    return 1;
}

int MlKemKeyGen(int k, const uint8_t d[32], const uint8_t z[32], uint8_t* encapsulationKey,
                uint8_t* decapsulationKey)
{
    MlKemParameterSet params;
    if (!ParametersFor(k, &params)) return 0;
    MlKemTablesInit();
    KPkeKeyGen(&params, d, encapsulationKey, decapsulationKey);
    const uint32_t ekSize = MlKemEncapsulationKeySize(k);
    uint8_t* embedded = decapsulationKey + 384 * k;
    for (uint32_t i = 0; i < ekSize; i++) embedded[i] = encapsulationKey[i];
    Sha3_256(encapsulationKey, ekSize, embedded + ekSize);
    for (int i = 0; i < 32; i++) embedded[ekSize + 32 + i] = z[i];
    return 1;
}

int MlKemEncaps(int k, const uint8_t* encapsulationKey, const uint8_t m[32], uint8_t* ciphertext,
                uint8_t sharedSecret[32])
{
    MlKemParameterSet params;
    if (!ParametersFor(k, &params)) return 0;
    if (!MlKemCheckEncapsulationKey(k, encapsulationKey)) return 0;
    MlKemTablesInit();
    uint8_t input[64], kr[64];
    for (int i = 0; i < 32; i++) input[i] = m[i];
    // Hashing the key in with m ties both the secret and the encryption randomness to this key.
    // The first half of kr is the secret, the second half the randomness.
    Sha3_256(encapsulationKey, MlKemEncapsulationKeySize(k), input + 32);
    Sha3_512(input, 64, kr);
    KPkeEncrypt(&params, encapsulationKey, m, kr + 32, ciphertext);
    for (int i = 0; i < 32; i++) sharedSecret[i] = kr[i];
    return 1;
}

int MlKemDecaps(int k, const uint8_t* decapsulationKey, const uint8_t* ciphertext, uint8_t sharedSecret[32])
{
    MlKemParameterSet params;
    if (!ParametersFor(k, &params)) return 0;
    MlKemTablesInit();
    const uint32_t ctSize = MlKemCiphertextSize(k);
    const uint8_t* encapsulationKey = decapsulationKey + 384 * k;
    const uint8_t* h = decapsulationKey + 768 * k + 32;
    const uint8_t* z = decapsulationKey + 768 * k + 64;

    MlKemPolynomial accumulator, u, s, w;
    PolynomialZero(&accumulator);
    for (int i = 0; i < k; i++) {
        ByteDecode(ciphertext + 32 * params.du * i, params.du, &u);
        Decompress(&u, params.du);
        Ntt(&u);
        ByteDecode(decapsulationKey + 384 * i, 12, &s);
        MultiplyNttsAccumulate(&accumulator, &s, &u);
    }
    NttInverse(&accumulator);
    ByteDecode(ciphertext + 32 * params.du * k, params.dv, &w);
    Decompress(&w, params.dv);
    uint8_t input[64] = {0};
    for (int i = 0; i < 256; i++) {
        uint32_t value = SubModQ(w.c[i], accumulator.c[i]);
        // Rounds to one bit: values 833 to 2496 lie nearer to q / 2 and give 1, the others give 0.
        uint32_t bit = DivideQ(2 * value + 1664) & 1;
        input[i >> 3] |= (uint8_t)(bit << (i & 7));
    }
    for (int i = 0; i < 32; i++) input[32 + i] = h[i];
    uint8_t kr[64];
    Sha3_512(input, 64, kr);

    // Computed for each ciphertext, valid or not, so that the work done does not reveal the
    // outcome.
    uint8_t rejection[32];
    KeccakSponge j;
    KeccakInit(&j, 136, 0x1F);
    KeccakAbsorb(&j, z, 32);
    KeccakAbsorb(&j, ciphertext, ctSize);
    KeccakFinalize(&j);
    KeccakSqueeze(&j, rejection, 32);

    // 1568 bytes is the ciphertext size for k = 4, the largest set.
    uint8_t again[1568];
    KPkeEncrypt(&params, encapsulationKey, input, kr + 32, again);
    uint32_t difference = 0;
    for (uint32_t i = 0; i < ctSize; i++) difference |= (uint32_t)(ciphertext[i] ^ again[i]);
    // A difference of 0 gives 255 >> 8 = 0 and selects kr; 1 to 255 give 1, so the mask becomes
    // 0xFF and selects the rejection secret.
    uint8_t mask = (uint8_t)(0 - ((difference + 255) >> 8));
    for (int i = 0; i < 32; i++) sharedSecret[i] = (uint8_t)((kr[i] & ~mask) | (rejection[i] & mask));
    return 1;
}
