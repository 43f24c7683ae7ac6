/*
 * These tests hold key derivation, signing, verification, point decoding and scalar reduction
 * against fixed vectors, damaged inputs and boundary values. Known-answer tests turn hex vectors
 * into byte rows and compare results as hex strings. Refusal tests mostly start from a signature
 * that verifies and alter one part, so a 0 can be traced to that part. Several tests pick vectors
 * by index and rely on their message lengths, so the order of the shared vector table matters
 * here.
 */
#include "ed25519.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bytes_hex.h"
#include "random.h"
#include "selftest.h"

namespace {

// The vectors own their bytes, so copying a row gives an independent one that a test can alter
// without touching the original.
struct Row {
    std::vector<uint8_t> seed, publicKey, message, signature;
};

// The braces fill Row by position, so this order has to match the member order. All four members
// share one type, and a swap would still compile.
Row Load(const Ed25519Vector& v)
{
    return {Hex(v.seed), Hex(v.publicKey), Hex(v.message), Hex(v.signature)};
}

TEST(Ed25519, Rfc8032Tests1To3And1024)
{
    // The label goes into the failure message because one loop serves all vectors. For the empty
    // message, data() may be null, which signing and verification accept when the length is 0.
    for (const Ed25519Vector& v : kEd25519Vectors) {
        Row row = Load(v);
        uint8_t publicKey[32], signature[64];
        Ed25519DerivePublicKey(publicKey, row.seed.data());
        EXPECT_EQ(ToHex(publicKey, 32), ToHex(row.publicKey)) << v.label;
        EXPECT_EQ(Ed25519Sign(signature, row.seed.data(), row.message.data(), (uint32_t)row.message.size()),
                  1);
        EXPECT_EQ(ToHex(signature, 64), ToHex(row.signature)) << v.label;
        // This uses the expected key and signature from the vector, not the ones computed above,
        // so a verification failure is independent of derivation and signing.
        EXPECT_EQ(Ed25519Verify(row.publicKey.data(), row.message.data(), (uint32_t)row.message.size(),
                                row.signature.data()),
                  1)
            << v.label;
    }
}

TEST(Ed25519, AnyChangeToTest1024IsRefused)
{
    Row row = Load(kEd25519Vectors[3]);
    // The changes below index byte 500 and shorten the message, so a reordered vector table must
    // stop the test here, before any out-of-range write.
    ASSERT_EQ(row.message.size(), 1023u);
    auto verify = [&](const Row& r) {
        return Ed25519Verify(r.publicKey.data(), r.message.data(), (uint32_t)r.message.size(),
                             r.signature.data());
    };
    // The unmodified row has to pass first. Otherwise a verifier that refused everything would
    // satisfy all the checks below.
    EXPECT_EQ(verify(row), 1);
    Row changed = row;
    changed.message[500] ^= 0x01;
    EXPECT_EQ(verify(changed), 0) << "message bit";
    // Starting again from the intact row keeps each case to a single change; without it an earlier
    // change would hide a later one that is wrongly accepted.
    changed = row;
    changed.signature[5] ^= 0x10;
    EXPECT_EQ(verify(changed), 0) << "R bit";
    changed = row;
    // R fills bytes 0 to 31 and S bytes 32 to 63, so index 40 is byte 8 of S, while index 5 above
    // lies in R.
    changed.signature[40] ^= 0x01;
    EXPECT_EQ(verify(changed), 0) << "S bit";
    changed = row;
    // This key belongs to another vector and decodes properly, so the refusal has to come from the
    // signature equation and not from the key encoding.
    changed.publicKey = Hex(kEd25519Vectors[0].publicKey);
    EXPECT_EQ(verify(changed), 0) << "other key";
    changed = row;
    changed.message.pop_back();
    EXPECT_EQ(verify(changed), 0) << "shorter message";
}

// Each signature satisfies the cofactorless equation [S]B = R + [k]A (k was ground to a
// multiple of 8, so [k]A is neutral): a library without the small-order rule accepts them.
const char* const SmallOrderKeys[][3] = {
    {"0100000000000000000000000000000000000000000000000000000000000000", "small order 0",
     "17ffad8068dc0de9935d36636f3ad1b5de6de3413b12388e453b05f2a4c1d3db15cd5b070000000000000000000000000000000"
     "0000000000000000000000000"},
    {"ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", "small order 6",
     "17ffad8068dc0de9935d36636f3ad1b5de6de3413b12388e453b05f2a4c1d3db15cd5b070000000000000000000000000000000"
     "0000000000000000000000000"},
    {"0000000000000000000000000000000000000000000000000000000000000000", "small order 7",
     "17ffad8068dc0de9935d36636f3ad1b5de6de3413b12388e453b05f2a4c1d3db15cd5b070000000000000000000000000000000"
     "0000000000000000000000000"},
    {"0000000000000000000000000000000000000000000000000000000000000080", "small order 6",
     "17ffad8068dc0de9935d36636f3ad1b5de6de3413b12388e453b05f2a4c1d3db15cd5b070000000000000000000000000000000"
     "0000000000000000000000000"},
    {"26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05", "small order 36",
     "17ffad8068dc0de9935d36636f3ad1b5de6de3413b12388e453b05f2a4c1d3db15cd5b070000000000000000000000000000000"
     "0000000000000000000000000"},
    {"26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85", "small order 9",
     "17ffad8068dc0de9935d36636f3ad1b5de6de3413b12388e453b05f2a4c1d3db15cd5b070000000000000000000000000000000"
     "0000000000000000000000000"},
    {"c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a", "small order 0",
     "17ffad8068dc0de9935d36636f3ad1b5de6de3413b12388e453b05f2a4c1d3db15cd5b070000000000000000000000000000000"
     "0000000000000000000000000"},
    {"c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa", "small order 8",
     "17ffad8068dc0de9935d36636f3ad1b5de6de3413b12388e453b05f2a4c1d3db15cd5b070000000000000000000000000000000"
     "0000000000000000000000000"},
};

// The challenge k is hashed from R, the key and the message. R and S are the same in every row, so
// the number ending each message is what was varied to make k fit that key.
TEST(Ed25519, SmallOrderKeysAreRefusedEvenWhenTheEquationHolds)
{
    for (const auto& c : SmallOrderKeys) {
        std::vector<uint8_t> key = Hex(c[0]), signature = Hex(c[2]);
        EdwardsPoint point;
        // Decoding must succeed for these keys. That shows the 0 from verification below comes
        // from the small-order rule and not from a malformed encoding.
        EXPECT_EQ(PointDecode(&point, key.data()), 1) << c[0];
        EXPECT_EQ(Ed25519Verify(key.data(), (const uint8_t*)c[1], (uint32_t)strlen(c[1]), signature.data()),
                  0)
            << c[0];
    }
}

TEST(Ed25519, BadEncodingsAreRefused)
{
    // The first three are second spellings of smaller values: p reduces to 0, p + 1 to 1 and 2^255
    // - 1 to 18. The next two ask for a negative x although x is 0, which has no negative form.
    const char* bad[] = {
        "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // y = p
        "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // y = p + 1
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // y = 2^255 - 1
        "0100000000000000000000000000000000000000000000000000000000000080",  // x = 0, sign set
        "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",  // x = 0, sign set
        "0200000000000000000000000000000000000000000000000000000000000000",  // y = 2: no x
    };
    Row row = Load(kEd25519Vectors[1]);
    for (const char* hex : bad) {
        std::vector<uint8_t> encoding = Hex(hex);
        EdwardsPoint point;
        EXPECT_EQ(PointDecode(&point, encoding.data()), 0) << hex;
        EXPECT_EQ(Ed25519Verify(encoding.data(), row.message.data(), 1, row.signature.data()), 0) << hex;
        std::vector<uint8_t> signature = row.signature;
        // The bad encoding now replaces R while key and S stay good, so both places where a point
        // enters verification are covered.
        memcpy(signature.data(), encoding.data(), 32);
        EXPECT_EQ(Ed25519Verify(row.publicKey.data(), row.message.data(), 1, signature.data()), 0) << hex;
    }
}

// The bound is strict: the three constants differ only in their lowest byte, ec, ed and ee, and
// only the first is accepted.
TEST(Ed25519, ScalarRangeStopsAtL)
{
    std::vector<uint8_t> lMinus1 = Hex("ecd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    std::vector<uint8_t> l = Hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    std::vector<uint8_t> lPlus1 = Hex("eed3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    EXPECT_EQ(ScalarIsBelowOrder(lMinus1.data()), 1);
    EXPECT_EQ(ScalarIsBelowOrder(l.data()), 0);
    EXPECT_EQ(ScalarIsBelowOrder(lPlus1.data()), 0);

    // S + L is the same point equation: only the range rule refuses it.
    Row row = Load(kEd25519Vectors[1]);
    std::vector<uint8_t> signature = row.signature;
    uint32_t carry = 0;
    // Adds L to S byte by byte, lowest first. A column is at most 255 + 255 + 1 = 511, so the
    // carry is 0 or 1. With S below L the sum stays below 2L, which is under 2^254, so nothing is
    // lost past the last byte.
    for (int i = 0; i < 32; i++) {
        carry += signature[32 + i] + l[i];
        signature[32 + i] = (uint8_t)carry;
        carry >>= 8;
    }
    EXPECT_EQ(Ed25519Verify(row.publicKey.data(), row.message.data(), 1, signature.data()), 0);
    // S equal to L is the smallest value the range rule has to refuse.
    memcpy(signature.data() + 32, l.data(), 32);
    EXPECT_EQ(Ed25519Verify(row.publicKey.data(), row.message.data(), 1, signature.data()), 0);
}

TEST(Ed25519, ScalarReduceMatchesIntegersModuloL)
{
    // The inputs are 64 little-endian bytes: the largest possible value, L itself, a value that
    // leaves 5, and 2^256. The last leaves 2^256 - 15L; its lowest byte is -15 * 0xed = -3555,
    // which is 0x1d modulo 256, the first byte expected.
    const char* cases[][2] = {
        {"fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
         "fffffffffffffffffffffffffffff",
         "000f9c44e31106a447938568a71b0ed065bef517d273ecce3d9a307c1b419903"},
        {"edd3f55c1a631258d69cf7a2def9de140000000000000000000000000000001000000000000000000000000000000000000"
         "00000000000000000000000000000",
         "0000000000000000000000000000000000000000000000000000000000000000"},
        {"6e8912ab85f6ede21da3982276920368bef517d273ecce3d9a307c1b4199b3a17dba9e4b634c02cb9af35ed43bdf9b02000"
         "00000000000000000000000000001",
         "0500000000000000000000000000000000000000000000000000000000000000"},
        {"000000000000000000000000000000000000000000000000000000000000000001000000000000000000000000000000000"
         "00000000000000000000000000000",
         "1d95988d7431ecd670cf7d73f45befc6feffffffffffffffffffffffffffff0f"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> value = Hex(c[0]);
        uint32_t limbs[8];
        uint8_t bytes[32];
        ScalarReduce(limbs, value.data());
        // Limbs and the bytes inside them both run from least significant upward, so a result of 5
        // puts 05 in byte 0.
        for (int i = 0; i < 8; i++)
            for (int j = 0; j < 4; j++) bytes[4 * i + j] = (uint8_t)(limbs[i] >> (8 * j));
        EXPECT_EQ(ToHex(bytes, 32), c[1]);
    }
}

TEST(Ed25519, NullArgumentsAreRefusedAndTheEmptyMessageSigns)
{
    Row row = Load(kEd25519Vectors[0]);
    uint8_t signature[64];
    // The fill pattern reveals any write: a refused call must leave the caller's buffer as it was.
    memset(signature, 0xAB, sizeof signature);
    EXPECT_EQ(Ed25519Sign(signature, row.seed.data(), nullptr, 5), 0);
    for (uint8_t b : signature) EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(Ed25519Sign(nullptr, row.seed.data(), nullptr, 0), 0);
    EXPECT_EQ(Ed25519Sign(signature, nullptr, nullptr, 0), 0);
    // A null message is valid when its length is 0. This call also fills the signature that the
    // verification checks below depend on, so it has to come before them.
    EXPECT_EQ(Ed25519Sign(signature, row.seed.data(), nullptr, 0), 1);
    EXPECT_EQ(ToHex(signature, 64), ToHex(row.signature));
    EXPECT_EQ(Ed25519Verify(row.publicKey.data(), nullptr, 0, signature), 1);
    EXPECT_EQ(Ed25519Verify(row.publicKey.data(), nullptr, 1, signature), 0);
    EXPECT_EQ(Ed25519Verify(nullptr, nullptr, 0, signature), 0);
    EXPECT_EQ(Ed25519Verify(row.publicKey.data(), nullptr, 0, nullptr), 0);
}

TEST(Ed25519, RandomSeedSignsAndVerifies)
{
    uint8_t seed[32], message[200], publicKey[32], signature[64];
    // If no random bytes are available the test stops here and does not go on with uninitialised
    // buffers.
    ASSERT_NE(RandomBytes(seed, 32), 0);
    ASSERT_NE(RandomBytes(message, 200), 0);
    Ed25519DerivePublicKey(publicKey, seed);
    EXPECT_EQ(Ed25519Sign(signature, seed, message, 200), 1);
    EXPECT_EQ(Ed25519Verify(publicKey, message, 200, signature), 1);
    // Flipping the top bit of the last byte shows that the message is covered right to its end.
    message[199] ^= 0x80;
    EXPECT_EQ(Ed25519Verify(publicKey, message, 200, signature), 0);
}

// The scan has to follow directly after the call under test, because any other call in between
// would overwrite the stack area being examined. That is why the row is loaded beforehand.
TEST(Ed25519, StackBelowSigningAndKeyDerivationIsWiped)
{
    Row row = Load(kEd25519Vectors[2]);
    uint8_t signature[64], publicKey[32];
    Ed25519Sign(signature, row.seed.data(), row.message.data(), 2);
    EXPECT_EQ(NonZeroStackBytesBelow(256, 4096), 0u);
    Ed25519DerivePublicKey(publicKey, row.seed.data());
    EXPECT_EQ(NonZeroStackBytesBelow(256, 4096), 0u);
}

}  // namespace
