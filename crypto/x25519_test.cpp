/*
 * Checks the field arithmetic first and then the X25519 functions built on it, so a failure in the
 * Field tests explains later ones. Operands and results travel as little-endian hex: Element loads
 * a value, Canonical reduces and prints it, and Exchange does the same around a whole scalar
 * multiplication. Expected values are known answers, except where two computations must agree with
 * each other. The tests share only constant tables and can run in any order.
 */
#include "x25519.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bytes_hex.h"
#include "field.h"
#include "random.h"

namespace {

// The text must give 32 bytes, since FieldFromBytes gets a pointer and no length. The value is not
// reduced here, so operands at or above p reach the operation under test as they are.
FieldElement Element(const char* hex)
{
    std::vector<uint8_t> bytes = Hex(hex);
    FieldElement e;
    FieldFromBytes(&e, bytes.data());
    return e;
}

// Two elements can hold the same residue in different forms, so results are compared only after
// reduction. The element is passed by value, which leaves the caller's copy unreduced.
std::string Canonical(FieldElement e)
{
    uint8_t bytes[32];
    FieldReduce(&e);
    FieldToBytes(bytes, &e);
    return ToHex(bytes, 32);
}

// Operands and expected results as 32 little-endian bytes in hex. The results are below p, the
// operands need not be. In the first case 2^256 - 1 is 37 modulo p, so the product is 1369 (0x559,
// written 5905), the sum 74 (4a) and the difference 0.
struct FieldCase {
    const char* a;
    const char* b;
    const char* product;
    const char* sum;
    const char* difference;
};

// Expected values computed with arbitrary-precision integers modulo 2^255 - 19; the operands
// include 2^256 - 1 and p - 1, where the folding with 38 and the borrows matter.
const FieldCase FieldCases[] = {
    {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
     "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
     "5905000000000000000000000000000000000000000000000000000000000000",
     "4a00000000000000000000000000000000000000000000000000000000000000",
     "0000000000000000000000000000000000000000000000000000000000000000"},
    {"ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
     "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
     "0100000000000000000000000000000000000000000000000000000000000000",
     "ebffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
     "0000000000000000000000000000000000000000000000000000000000000000"},
    {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
     "0100000000000000000000000000000000000000000000000000000000000000",
     "2500000000000000000000000000000000000000000000000000000000000000",
     "2600000000000000000000000000000000000000000000000000000000000000",
     "2400000000000000000000000000000000000000000000000000000000000000"},
    {"74d37ff136eac13f553223a63841460d3b6aa1e68d682728f610fb1c7fd92d5f",
     "a2e81478007152dea8651f3fce59796168e9338b87fe1a1a45cfed925923d43f",
     "f27f0bb5351934aa21d056963371f44b65f66eab7e09f92a543e01b7ef791200",
     "29bc9469375b141efe9742e5069bbf6ea353d571156742423be0e8afd8fc011f",
     "d2ea6a7936796f61accc03676ae7ccabd2806d5b066a0c0eb1410d8a25b6591f"},
    {"99735b0320db2ebba29a7b376c967c681d288c47b1829c2e219c95ea9dcc11de",
     "459506c4f129b2635ed2db28768b0dc357d311cc481e6a12ea4286231c69309e",
     "99ac1cdffbb90bbb22feee9dd623c753005f8f0d9ec406c6685adc24dbcf5e36",
     "040962c71105e11e016d5760e2218a2b75fb9d13faa006410bdf1b0eba35427c",
     "54de543f2eb17c5744c89f0ef60a6fa5c5547a7b6864321c37590fc78163e13f"},
};

// The three operations read the same a and b, so each must also leave its inputs unchanged for the
// next check to hold.
TEST(Field, OperationsMatchIntegersModuloP)
{
    for (const FieldCase& c : FieldCases) {
        FieldElement a = Element(c.a), b = Element(c.b), out;
        FieldMul(&out, &a, &b);
        EXPECT_EQ(Canonical(out), c.product) << c.a;
        FieldAdd(&out, &a, &b);
        EXPECT_EQ(Canonical(out), c.sum) << c.a;
        FieldSub(&out, &a, &b);
        EXPECT_EQ(Canonical(out), c.difference) << c.a;
    }
}

// The ladder relies on this, for example when it squares x3 in place or adds into z2 from z2. The
// output takes the place of the first operand in the product and of the second in the difference.
TEST(Field, OutputsMayAliasInputs)
{
    const FieldCase& c = FieldCases[3];
    FieldElement a = Element(c.a), b = Element(c.b);
    FieldMul(&a, &a, &b);
    EXPECT_EQ(Canonical(a), c.product);
    // The product has overwritten a, so it is loaded again before the subtraction.
    a = Element(c.a);
    FieldSub(&b, &a, &b);
    EXPECT_EQ(Canonical(b), c.difference);
}

// The cases sit on both sides of p and at the top of the 256-bit range. p becomes 0 and p - 1
// stays. 2^256 - 1 needs p taken away twice to reach 37, so a single conditional subtraction would
// not pass.
TEST(Field, ReduceBringsEveryValueBelowP)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
         "0000000000000000000000000000000000000000000000000000000000000000"},
        {"ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
         "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
        {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
         "2500000000000000000000000000000000000000000000000000000000000000"},
        {"daffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
         "0000000000000000000000000000000000000000000000000000000000000000"},  // 2p
    };
    for (const auto& c : cases) EXPECT_EQ(Canonical(Element(c.in)), c.out) << c.in;
}

// 2^256 is 38 modulo p, so a carry adds 38 times itself. With all bits set the value counts as 37:
// a carry of 2^17 gives 37 + 0x4c0000, written 25004c. The 64-bit carry gives 38 * 2^64 - 1, which
// is eight ff bytes and then 25.
TEST(Field, FoldCarryTakesCarriesUpTo64Bits)
{
    // value + carry * 2^256 modulo p, for the largest value and carries of 17 and 64 bits.
    struct {
        uint64_t carry;
        const char* expected;
    } cases[] = {
        {(uint64_t)1 << 17, "25004c0000000000000000000000000000000000000000000000000000000000"},
        {~(uint64_t)0, "ffffffffffffffff250000000000000000000000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        // Loaded anew for each carry, because the fold changes the element in place.
        FieldElement e = Element("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff");
        FieldFoldCarry(&e, c.carry);
        EXPECT_EQ(Canonical(e), c.expected);
    }
}

TEST(Field, InverseTimesValueIsOne)
{
    // This operand is above p, so the power is also tried on an unreduced base.
    FieldElement a = Element(FieldCases[4].a), inverse, product;
    FieldPow(&inverse, &a, kFieldPrimeMinus2Bytes);
    FieldMul(&product, &a, &inverse);
    EXPECT_EQ(Canonical(product), "0100000000000000000000000000000000000000000000000000000000000000");
}

// p and 0 differ in their bytes but are the same residue, so a plain byte comparison would fail
// the first check.
TEST(Field, EqualComparesModuloP)
{
    FieldElement p = Element("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
    FieldElement zero = Element("0000000000000000000000000000000000000000000000000000000000000000");
    FieldElement one = Element("0100000000000000000000000000000000000000000000000000000000000000");
    EXPECT_EQ(FieldEqual(&p, &zero), 1);
    EXPECT_EQ(FieldEqual(&p, &one), 0);
}

// Runs one X25519 call on hex inputs of 32 bytes each and returns the output as hex. The return
// code is stored only when the caller passes a result pointer.
std::string Exchange(const char* scalar, const char* u, int* result = nullptr)
{
    std::vector<uint8_t> k = Hex(scalar), point = Hex(u);
    uint8_t out[32];
    int r = X25519(out, k.data(), point.data());
    if (result) *result = r;
    return ToHex(out, 32);
}

// The second u has bit 255 set (its last byte is 93), so that vector passes only if the ladder
// masks the bit. Both scalars are given unclamped.
TEST(X25519, Rfc7748SingleStepVectors)
{
    const char* cases[][3] = {
        {"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
         "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
         "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
        {"4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
         "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
         "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
    };
    for (const auto& c : cases) {
        int result = 0;
        EXPECT_EQ(Exchange(c[0], c[1], &result), c[2]);
        EXPECT_EQ(result, 1);
    }
}

// Each output becomes the next scalar and the old scalar becomes the next u; both start as 9.
// Returns the scalar after the last step, so one step gives X25519(9, 9).
std::string Iterate(int steps)
{
    uint8_t k[32] = {9}, u[32] = {9}, out[32];
    for (int step = 0; step < steps; step++) {
        X25519(out, k, u);
        // The old scalar must move to u before the output replaces it.
        memcpy(u, k, 32);
        memcpy(k, out, 32);
    }
    return ToHex(k, 32);
}

// A thousand chained steps feed each result back in, so a rare carry error in one of them changes
// the final value.
TEST(X25519, Rfc7748IterationAfterOneAndAThousandSteps)
{
    EXPECT_EQ(Iterate(1), "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079");
    EXPECT_EQ(Iterate(1000), "684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51");
}

// Slow (minutes): run with --gtest_also_run_disabled_tests.
TEST(X25519, DISABLED_Rfc7748IterationAfterOneMillionSteps)
{
    EXPECT_EQ(Iterate(1000000), "7c3911e0ab2586fd864497297e575e6f3bc601c0883c30df5f4dd2d24f665424");
}

// Checks public keys against the base point 9, then both directions of the exchange. Only the
// first shared value is compared with the known one; the second must equal the first.
TEST(X25519, Rfc7748DiffieHellmanExample)
{
    std::vector<uint8_t> alice = Hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    std::vector<uint8_t> bob = Hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    uint8_t alicePublic[32], bobPublic[32], shared1[32], shared2[32];
    EXPECT_EQ(X25519DerivePublicKey(alicePublic, alice.data()), 1);
    EXPECT_EQ(X25519DerivePublicKey(bobPublic, bob.data()), 1);
    EXPECT_EQ(ToHex(alicePublic, 32), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(ToHex(bobPublic, 32), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    EXPECT_EQ(X25519(shared1, alice.data(), bobPublic), 1);
    EXPECT_EQ(X25519(shared2, bob.data(), alicePublic), 1);
    EXPECT_EQ(ToHex(shared1, 32), "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    EXPECT_EQ(ToHex(shared2, 32), ToHex(shared1, 32));
}

// The order of each point divides 8 and the clamped scalar is a multiple of 8, so the ladder ends
// with z2 = 0. Its inverse is then 0 too, and the call writes zeros and returns 0.
TEST(X25519, LowOrderPointsGiveZeroAndOverwriteTheOutput)
{
    // 0, 1, the two points of order 8, p - 1, p and p + 1: every clamped multiple is zero.
    const char* lowOrder[] = {
        "0000000000000000000000000000000000000000000000000000000000000000",
        "0100000000000000000000000000000000000000000000000000000000000000",
        "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800",
        "5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f1157",
        "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
        "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
        "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
    };
    std::vector<uint8_t> k = Hex("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4");
    for (const char* u : lowOrder) {
        std::vector<uint8_t> point = Hex(u);
        uint8_t out[32];
        // Filled with ff so that an output left unwritten on the refusing path would show.
        memset(out, 0xFF, sizeof out);
        EXPECT_EQ(X25519(out, k.data(), point.data()), 0) << u;
        EXPECT_EQ(ToHex(out, 32), std::string(64, '0')) << u;
    }
}

// The last byte cc is 4c with bit 255 added. The second pair compares p + 9 with 9: it fits in 255
// bits, so masking does not change it and only the arithmetic modulo p makes the two equal.
TEST(X25519, NonCanonicalUIsTakenModuloPWithBit255Ignored)
{
    const char* k = "a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4";
    const char* u = "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c";
    const char* uTopBit = "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1ccc";
    EXPECT_EQ(Exchange(k, uTopBit), Exchange(k, u));
    const char* nine = "0900000000000000000000000000000000000000000000000000000000000000";
    const char* primePlus9 = "f6ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f";
    EXPECT_EQ(Exchange(k, primePlus9), Exchange(k, nine));
}

TEST(X25519, ClampedScalarBitsHaveNoEffect)
{
    const char* u = "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c";
    // Already clamped: a0 has its low three bits clear, and 44 has bit 254 set and bit 255 clear.
    const char* k = "a046e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449a44";
    std::string expected = Exchange(k, u);
    // Bits 0, 1, 2 and 255 set, bit 254 cleared: the same scalar after clamping.
    EXPECT_EQ(Exchange("a746e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449a84", u), expected);
    // Only bit 254 differs here, so the test fails if clamping does not set it.
    EXPECT_EQ(Exchange("a046e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449a04", u), expected);
}

// Works on random secrets, so no fixed answer exists and the two shared values are compared with
// each other.
TEST(X25519, FreshKeyPairsAgree)
{
    X25519KeyPair a, b;
    // An assertion rather than an expectation: with no random bytes the secrets would be
    // uninitialised memory.
    ASSERT_NE(RandomBytes(a.secret, 32), 0);
    ASSERT_NE(RandomBytes(b.secret, 32), 0);
    EXPECT_EQ(X25519DerivePublicKey(a.publicKey, a.secret), 1);
    EXPECT_EQ(X25519DerivePublicKey(b.publicKey, b.secret), 1);
    uint8_t s1[32], s2[32];
    EXPECT_EQ(X25519(s1, a.secret, b.publicKey), 1);
    EXPECT_EQ(X25519(s2, b.secret, a.publicKey), 1);
    EXPECT_EQ(ToHex(s1, 32), ToHex(s2, 32));
    // Equal public keys would mean that both draws gave the same scalar.
    EXPECT_NE(ToHex(a.publicKey, 32), ToHex(b.publicKey, 32));
}

// Inputs are prepared before the first call, since a Hex call after it would write over the stack
// being examined.
TEST(X25519, StackBelowBothEntryPointsIsWiped)
{
    std::vector<uint8_t> k = Hex("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4");
    std::vector<uint8_t> u = Hex("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c");
    uint8_t out[32];
    X25519(out, k.data(), u.data());
    // Looks at offsets 256 to 4095 below the helper's frame. The check itself uses that stack, so
    // the second entry point must do its own wipe before it is measured.
    EXPECT_EQ(NonZeroStackBytesBelow(256, 4096), 0u);
    X25519DerivePublicKey(out, k.data());
    EXPECT_EQ(NonZeroStackBytesBelow(256, 4096), 0u);
}

}  // namespace
