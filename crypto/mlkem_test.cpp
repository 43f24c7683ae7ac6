/*
 * Tests ML-KEM from whole operations down to single polynomial routines. Known answers are loaded
 * from a text file and compared as hashes or hex, while other tests build keys from fixed or
 * random seeds through Generate. Altered ciphertexts are checked against a rejection secret
 * recomputed here, and refused calls against prefilled buffers. The last tests cover the tables,
 * the transform, decoding and sampling on their own.
 */
#include "mlkem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bytes_hex.h"
#include "random.h"
#include "sha3.h"

namespace {

// The known-answer values come from test/mlkem_reference.py, a separate FIPS 203 implementation
// checked against the Python `cryptography` package for ML-KEM-768 and ML-KEM-1024; the
// foreign ciphertexts were made by that package itself.
struct KnownAnswer {
    std::map<std::string, std::string> values;
    // at() throws for a missing name, so optional entries must be tested with Has first.
    std::vector<uint8_t> Bytes(const char* name) const { return Hex(values.at(name).c_str()); }
    bool Has(const char* name) const { return values.count(name) != 0; }
};

// Reads "name = value" lines; a line named k selects the set that the following lines belong to. A
// missing file gives an empty map, which the calling test reports through its size check.
std::map<int, KnownAnswer> LoadKnownAnswers()
{
    std::map<int, KnownAnswer> sets;
    FILE* file = fopen(QUILOR_TEST_DIR "/test/mlkem_vectors.txt", "r");
    if (!file) return sets;
    // A line must fit this buffer, because fgets would split a longer one. The largest ciphertext,
    // 1568 bytes, takes 3136 hex digits.
    static char line[8192];
    int k = 0;
    while (fgets(line, sizeof line, file)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        size_t equals = text.find(" = ");
        if (text.empty() || text[0] == '#' || equals == std::string::npos) continue;
        std::string name = text.substr(0, equals), value = text.substr(equals + 3);
        if (name == "k")
            k = std::stoi(value);
        else
            sets[k].values[name] = value;
    }
    fclose(file);
    return sets;
}

std::string Sha3(const std::vector<uint8_t>& data)
{
    uint8_t digest[32];
    Sha3_256(data.data(), (uint32_t)data.size(), digest);
    return ToHex(digest, 32);
}

// Recomputes the implicit-rejection secret as SHAKE256 over z and the ciphertext, where z is the
// last 32 bytes of the decapsulation key. One call over the joined input also checks the piecewise
// absorbing in MlKemDecaps.
std::vector<uint8_t> Rejection(const std::vector<uint8_t>& decapsulationKey,
                               const std::vector<uint8_t>& ciphertext)
{
    std::vector<uint8_t> input(decapsulationKey.end() - 32, decapsulationKey.end());
    input.insert(input.end(), ciphertext.begin(), ciphertext.end());
    std::vector<uint8_t> out(32);
    Shake256(input.data(), (uint32_t)input.size(), out.data(), 32);
    return out;
}

struct Keys {
    std::vector<uint8_t> encapsulationKey, decapsulationKey;
};

Keys Generate(int k, const uint8_t* d, const uint8_t* z)
{
    Keys keys{std::vector<uint8_t>(MlKemEncapsulationKeySize(k)),
              std::vector<uint8_t>(MlKemDecapsulationKeySize(k))};
    EXPECT_EQ(MlKemKeyGen(k, d, z, keys.encapsulationKey.data(), keys.decapsulationKey.data()), 1);
    return keys;
}

// The rows for k = 1 and 5 pin down a difference: the key sizes follow their formulas without a
// range check, while the ciphertext size is 0.
TEST(MlKem, SizeTable)
{
    struct {
        int k;
        uint32_t ek, dk, ct;
    } sizes[] = {{2, 800, 1632, 768},
                 {3, 1184, 2400, 1088},
                 {4, 1568, 3168, 1568},
                 {1, 416, 864, 0},
                 {5, 1952, 3936, 0}};
    for (const auto& s : sizes) {
        EXPECT_EQ(MlKemEncapsulationKeySize(s.k), s.ek) << s.k;
        EXPECT_EQ(MlKemDecapsulationKeySize(s.k), s.dk) << s.k;
        EXPECT_EQ(MlKemCiphertextSize(s.k), s.ct) << s.k;
    }
}

TEST(MlKem, KnownAnswersForAllThreeSets)
{
    std::map<int, KnownAnswer> sets = LoadKnownAnswers();
    // Fatal, since sets.at(k) below would throw if a set were missing.
    ASSERT_EQ(sets.size(), 3u) << "test/mlkem_vectors.txt";
    for (int k = 2; k <= 4; k++) {
        SCOPED_TRACE("k = " + std::to_string(k));
        const KnownAnswer& kat = sets.at(k);
        std::vector<uint8_t> d = kat.Bytes("d"), z = kat.Bytes("z"), m = kat.Bytes("m");
        Keys keys = Generate(k, d.data(), z.data());
        EXPECT_EQ(Sha3(keys.encapsulationKey), kat.values.at("ek_sha3_256"));
        EXPECT_EQ(Sha3(keys.decapsulationKey), kat.values.at("dk_sha3_256"));

        std::vector<uint8_t> ciphertext(MlKemCiphertextSize(k));
        uint8_t secret[32], opened[32];
        EXPECT_EQ(MlKemEncaps(k, keys.encapsulationKey.data(), m.data(), ciphertext.data(), secret), 1);
        EXPECT_EQ(Sha3(ciphertext), kat.values.at("ct_sha3_256"));
        EXPECT_EQ(ToHex(secret, 32), kat.values.at("shared_secret"));
        EXPECT_EQ(MlKemDecaps(k, keys.decapsulationKey.data(), ciphertext.data(), opened), 1);
        EXPECT_EQ(ToHex(opened, 32), kat.values.at("shared_secret"));

        // Flips one bit of the valid ciphertext. Decapsulation must still return 1 and give the
        // recorded rejection secret.
        ciphertext[std::stoi(kat.values.at("tampered_index"))] ^= 0x01;
        EXPECT_EQ(MlKemDecaps(k, keys.decapsulationKey.data(), ciphertext.data(), opened), 1);
        EXPECT_EQ(ToHex(opened, 32), kat.values.at("tampered_shared_secret"));

        if (kat.Has("foreign_ct")) {
            std::vector<uint8_t> foreign = kat.Bytes("foreign_ct");
            // MlKemDecaps takes no length and reads the full ciphertext size for k, so a short
            // vector must stop the test before the call.
            ASSERT_EQ(foreign.size(), ciphertext.size());
            EXPECT_EQ(MlKemDecaps(k, keys.decapsulationKey.data(), foreign.data(), opened), 1);
            EXPECT_EQ(ToHex(opened, 32), kat.values.at("foreign_shared_secret"));
        }
    }
}

TEST(MlKem, RandomRoundTripAgreesForEverySet)
{
    for (int k = 2; k <= 4; k++) {
        // The 96 bytes serve as d, z and m, 32 each.
        uint8_t seeds[96], secret[32], opened[32];
        ASSERT_NE(RandomBytes(seeds, sizeof seeds), 0);
        Keys keys = Generate(k, seeds, seeds + 32);
        EXPECT_EQ(MlKemCheckEncapsulationKey(k, keys.encapsulationKey.data()), 1);
        EXPECT_EQ(MlKemCheckDecapsulationKey(k, keys.decapsulationKey.data()), 1);
        std::vector<uint8_t> ciphertext(MlKemCiphertextSize(k));
        EXPECT_EQ(MlKemEncaps(k, keys.encapsulationKey.data(), seeds + 64, ciphertext.data(), secret), 1);
        EXPECT_EQ(MlKemDecaps(k, keys.decapsulationKey.data(), ciphertext.data(), opened), 1);
        EXPECT_EQ(ToHex(opened, 32), ToHex(secret, 32)) << "k = " << k;
    }
}

TEST(MlKem, AnyAlteredCiphertextByteGivesTheRejectionSecret)
{
    for (int k = 2; k <= 4; k++) {
        uint8_t seeds[96], secret[32], opened[32];
        for (int i = 0; i < 96; i++) seeds[i] = (uint8_t)(i * 3 + k);
        Keys keys = Generate(k, seeds, seeds + 32);
        std::vector<uint8_t> ciphertext(MlKemCiphertextSize(k));
        MlKemEncaps(k, keys.encapsulationKey.data(), seeds + 64, ciphertext.data(), secret);
        // First and last bytes of the u part and of the v part.
        size_t uEnd = ciphertext.size() - (k == 4 ? 160 : 128);
        // For k = 2 the ciphertext has 768 bytes and uEnd is 640, so the bytes altered are 0, 639,
        // 640 and 767.
        for (size_t index : {size_t(0), uEnd - 1, uEnd, ciphertext.size() - 1}) {
            std::vector<uint8_t> altered = ciphertext;
            altered[index] ^= 0x80;
            EXPECT_EQ(MlKemDecaps(k, keys.decapsulationKey.data(), altered.data(), opened), 1);
            // Compares with the exact rejection secret; differing from the real one alone would
            // also hold for garbage.
            EXPECT_EQ(ToHex(opened, 32), ToHex(Rejection(keys.decapsulationKey, altered)))
                << "k = " << k << ", byte " << index;
            EXPECT_NE(ToHex(opened, 32), ToHex(secret, 32));
        }
    }
}

TEST(MlKem, CoefficientOfQOrMoreFailsTheModulusCheck)
{
    for (int k = 2; k <= 4; k++) {
        uint8_t seeds[96];
        for (int i = 0; i < 96; i++) seeds[i] = (uint8_t)(i + 7 * k);
        Keys keys = Generate(k, seeds, seeds + 32);
        for (int chunk = 0; chunk < k; chunk++) {
            // The smallest and the largest twelve-bit values that are not residues.
            for (uint16_t value : {uint16_t(3329), uint16_t(4095)}) {
                std::vector<uint8_t> key = keys.encapsulationKey;
                // Coefficient 1 of the chunk: the high nibble of byte 1 and all of byte 2.
                uint8_t* p = key.data() + 384 * chunk;
                // 3329 is 0xD01: its low nibble 1 goes to the top of byte 1, and 0xD0 becomes byte
                // 2. The low nibble of byte 1 belongs to coefficient 0 and is kept.
                p[1] = (uint8_t)((p[1] & 0x0F) | ((value & 0x0F) << 4));
                p[2] = (uint8_t)(value >> 4);
                std::vector<uint8_t> ciphertext(MlKemCiphertextSize(k), 0xCC);
                uint8_t secret[32];
                memset(secret, 0xCC, sizeof secret);
                EXPECT_EQ(MlKemCheckEncapsulationKey(k, key.data()), 0) << k << " " << chunk;
                EXPECT_EQ(MlKemEncaps(k, key.data(), seeds, ciphertext.data(), secret), 0);
                // The check has to come before the first write, so both buffers must still hold
                // the fill value.
                for (uint8_t b : ciphertext) ASSERT_EQ(b, 0xCC);
                for (uint8_t b : secret) ASSERT_EQ(b, 0xCC);
            }
        }
        // 3328 is the largest residue and passes.
        std::vector<uint8_t> key = keys.encapsulationKey;
        // 3328 is 0xD00, so the nibble is 0 and the next byte 0xD0.
        key[1] = (uint8_t)((key[1] & 0x0F) | 0x00);
        key[2] = 0xD0;
        EXPECT_EQ(MlKemCheckEncapsulationKey(k, key.data()), 1);
    }
}

TEST(MlKem, DecapsulationKeyCheckComparesTheStoredHash)
{
    uint8_t seeds[64] = {1, 2, 3};
    Keys keys = Generate(3, seeds, seeds + 32);
    EXPECT_EQ(MlKemCheckDecapsulationKey(3, keys.decapsulationKey.data()), 1);
    std::vector<uint8_t> altered = keys.decapsulationKey;
    altered[768 * 3 + 32] ^= 1;  // the stored hash
    EXPECT_EQ(MlKemCheckDecapsulationKey(3, altered.data()), 0);
    altered = keys.decapsulationKey;
    altered[384 * 3 + 10] ^= 1;  // the embedded encapsulation key
    EXPECT_EQ(MlKemCheckDecapsulationKey(3, altered.data()), 0);
    // With k = 2 the offsets point to other parts of the k = 3 key, so the hash found there does
    // not match.
    EXPECT_EQ(MlKemCheckDecapsulationKey(2, keys.decapsulationKey.data()), 0);
}

TEST(MlKem, ParameterSetsOutsideTwoToFourAreRefusedWithNothingWritten)
{
    uint8_t seeds[64] = {0};
    // 4096 bytes exceed the largest size, the 3168-byte decapsulation key. The fill also decodes
    // to 2650 and 1445, both below q, so a refused encapsulation is due to k and not to the key.
    std::vector<uint8_t> ek(4096, 0x5A), dk(4096, 0x5A), ct(4096, 0x5A);
    uint8_t secret[32];
    for (int k : {1, 5, 0, -1}) {
        memset(secret, 0x5A, sizeof secret);
        EXPECT_EQ(MlKemKeyGen(k, seeds, seeds + 32, ek.data(), dk.data()), 0);
        EXPECT_EQ(MlKemEncaps(k, ek.data(), seeds, ct.data(), secret), 0);
        EXPECT_EQ(MlKemDecaps(k, dk.data(), ct.data(), secret), 0);
        EXPECT_EQ(MlKemCheckEncapsulationKey(k, ek.data()), 0);
        EXPECT_EQ(MlKemCheckDecapsulationKey(k, dk.data()), 0);
        for (auto* v : {&ek, &dk, &ct})
            for (uint8_t b : *v) ASSERT_EQ(b, 0x5A);
        for (uint8_t b : secret) ASSERT_EQ(b, 0x5A);
    }
}

TEST(MlKem, TablesAreThoseOfTheStandard)
{
    const MlKemTables& tables = MlKemTablesInit();
    // First entries of FIPS 203 appendix A.
    const uint16_t zetas[8] = {1, 1729, 2580, 3289, 2642, 630, 1897, 848};
    const uint16_t gammas[8] = {17, 3312, 2761, 568, 583, 2746, 2649, 680};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(tables.zetas[i], zetas[i]) << i;
        EXPECT_EQ(tables.gammas[i], gammas[i]) << i;
    }
    // The last entry too, which the first eight cannot vouch for.
    EXPECT_EQ(tables.zetas[127], 2154);
    // Neighbouring gammas are negatives of each other: their exponents differ by 128, and 17^128
    // is -1 modulo q.
    for (int i = 0; i < 128; i += 2) EXPECT_EQ(tables.gammas[i] + tables.gammas[i + 1], 3329) << i;
    EXPECT_EQ(&MlKemTablesInit(), &tables);
}

// A linear congruential generator with intended 32-bit wraparound, so a seed gives the same
// polynomial on each run. The shift drops the low bits, which repeat with short periods.
MlKemPolynomial RandomPolynomial(uint32_t seed)
{
    MlKemPolynomial f;
    for (int i = 0; i < 256; i++) {
        seed = seed * 1103515245u + 12345u;
        f.c[i] = (uint16_t)((seed >> 8) % 3329);
    }
    return f;
}

TEST(MlKem, NttProductIsTheNegacyclicProduct)
{
    MlKemPolynomial f = RandomPolynomial(1), g = RandomPolynomial(2);
    // Schoolbook product modulo X^256 + 1 and q.
    int64_t expected[256] = {0};
    for (int i = 0; i < 256; i++)
        for (int j = 0; j < 256; j++) {
            // 64 bits are needed: up to 256 terms of 3328 * 3328 add up to about 2.8 * 10^9,
            // beyond a signed 32-bit integer.
            int64_t term = (int64_t)f.c[i] * g.c[j];
            // X^256 equals -1, so a product term of degree 256 or more wraps round with its sign
            // changed.
            if (i + j < 256)
                expected[i + j] += term;
            else
                expected[i + j - 256] -= term;
        }
    MlKemPolynomial fHat = f, gHat = g, product;
    Ntt(&fHat);
    Ntt(&gHat);
    // The multiplication adds to its target, so the target must start at zero.
    memset(&product, 0, sizeof product);
    MultiplyNttsAccumulate(&product, &fHat, &gHat);
    NttInverse(&product);
    for (int i = 0; i < 256; i++) {
        // % keeps the sign of a negative sum; adding q and reducing again gives the canonical
        // residue.
        int64_t want = ((expected[i] % 3329) + 3329) % 3329;
        ASSERT_EQ(product.c[i], want) << i;
    }
    // The inverse alone must restore f exactly, which also covers its final scaling.
    NttInverse(&fHat);
    EXPECT_EQ(memcmp(fHat.c, f.c, sizeof f.c), 0);
}

TEST(MlKem, ByteDecodeTwelveBitsReducesModuloQ)
{
    uint8_t bytes[384];
    memset(bytes, 0xFF, sizeof bytes);
    MlKemPolynomial f;
    ByteDecode(bytes, 12, &f);
    for (int i = 0; i < 256; i++) ASSERT_EQ(f.c[i], 4095 - 3329);
    // Eleven-bit values are at most 2047 and need no reduction; only the first 352 of the 384
    // bytes are read.
    ByteDecode(bytes, 11, &f);
    for (int i = 0; i < 256; i++) ASSERT_EQ(f.c[i], 2047);
}

TEST(MlKem, SamplesStayCanonical)
{
    uint8_t seed[32] = {9};
    for (int eta : {2, 3}) {
        MlKemPolynomial f;
        SamplePolyCbd(seed, 1, eta, &f);
        for (int i = 0; i < 256; i++) {
            // Maps the residue back to a signed value, so 3327 becomes -2 and can be compared with
            // -eta.
            int centred = f.c[i] > 1664 ? f.c[i] - 3329 : f.c[i];
            ASSERT_LE(centred, eta);
            ASSERT_GE(centred, -eta);
        }
    }
    MlKemPolynomial a;
    SampleNtt(seed, 0, 1, &a);
    for (int i = 0; i < 256; i++) ASSERT_LT(a.c[i], 3329);
}

}  // namespace
