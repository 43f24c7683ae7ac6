/*
 * Checks the MAC, key derivation and comparison functions against published vectors and at their
 * length limits. Small helpers build byte strings and turn results into hex, so that a mismatch
 * prints as readable text. The HKDF vectors sit in one table that three tests share, two of them
 * by fixed index. Output buffers are prefilled with 0xCC, so a write beyond the requested length,
 * or by a refused call, shows up as a changed byte.
 */
#include "hmac_hkdf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bytes_hex.h"

namespace {

std::string Hmac(const std::vector<uint8_t>& key, const std::vector<uint8_t>& message)
{
    uint8_t tag[32];
    HmacSha256(key.data(), (uint32_t)key.size(), message.data(), (uint32_t)message.size(), tag);
    return ToHex(tag, 32);
}

// Both ends are included: Range(0x00, 0x0c) has 13 bytes. The int counter lets last be 0xff; a
// uint8_t counter would wrap to 0 and the loop would not end.
std::vector<uint8_t> Range(int first, int last)
{
    std::vector<uint8_t> v;
    for (int i = first; i <= last; ++i)
        v.push_back((uint8_t)i);
    return v;
}

// prk and okm are hex text. The length of okm also sets how many bytes the test requests.
struct HkdfCase {
    const char* name;
    std::vector<uint8_t> inputKey, salt, info;
    const char* prk;
    const char* okm;
};

// The order matters: OutputLengthLimits reads the okm of entry 0, and the empty-salt test reads
// the prk of entry 2.
std::vector<HkdfCase> Rfc5869()
{
    return {
        {"A.1", Repeat(0x0b, 22), Range(0x00, 0x0c), Range(0xf0, 0xf9),
         "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5",
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {"A.2", Range(0x00, 0x4f), Range(0x60, 0xaf), Range(0xb0, 0xff),
         "06a6b88c5853361a06104c9ceb35b45cef760014904671014a193f40c15fc244",
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09"
         "da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {"A.3", Repeat(0x0b, 22), {}, {},
         "19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04",
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
}

}  // namespace

// The keys are 20, 4, 20, 25, 131 and 131 bytes long, so both the zero-filled key and the key
// hashed for exceeding the 64-byte block are covered.
TEST(HmacSha256, Rfc4231CasesGivePublishedTags)
{
    struct {
        std::vector<uint8_t> key, data;
        const char* tag;
    } cases[] = {
        {Repeat(0x0b, 20), Bytes("Hi There"), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {Bytes("Jefe"), Bytes("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {Repeat(0xaa, 20), Repeat(0xdd, 50), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {Range(0x01, 0x19), Repeat(0xcd, 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {Repeat(0xaa, 131), Bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {Repeat(0xaa, 131),
         Bytes("This is a test using a larger than block-size key and a larger than block-size data. The key "
               "needs to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hmac(c.key, c.data), c.tag);
}

TEST(HmacSha256, KeyOf64BytesIsUsedAsIsAndOf65IsHashed)
{
    std::vector<uint8_t> message = Bytes("message");
    auto digestOf = [](const std::vector<uint8_t>& key) {
        uint8_t d[32];
        Sha256(key.data(), (uint32_t)key.size(), d);
        return std::vector<uint8_t>(d, d + 32);
    };
    // Used as is, a 64-byte key ending in zero is its 63-byte prefix zero-filled.
    std::vector<uint8_t> prefix = Range(1, 63), key64 = prefix;
    // key64 is now 1..63 followed by 0, which is the same padded block that the 63-byte prefix
    // produces.
    key64.push_back(0);
    EXPECT_EQ(Hmac(key64, message), Hmac(prefix, message));
    EXPECT_NE(Hmac(key64, message), Hmac(digestOf(key64), message));
    // One byte more and the key is replaced by its digest.
    std::vector<uint8_t> key65 = key64;
    key65.push_back(0);
    EXPECT_EQ(Hmac(key65, message), Hmac(digestOf(key65), message));
    // key65 only adds a zero to key64, so cutting long keys to 64 bytes would make these two tags
    // equal.
    EXPECT_NE(Hmac(key65, message), Hmac(key64, message));
}

TEST(HmacSha256, ScheduleGivesTheSameTagForAnySplitIntoPieces)
{
    std::vector<uint8_t> key = Bytes("Jefe");
    std::vector<uint8_t> m = Bytes("what do ya want for nothing?");
    HmacSha256Context context;
    HmacSha256Init(&context, key.data(), (uint32_t)key.size());
    // The copy is compared byte for byte after seven MACs, to show that finishing leaves the key
    // schedule reusable.
    HmacSha256Context before = context;
    uint8_t tag[32];
    const uint32_t n = (uint32_t)m.size();
    // Each pair holds two cut positions, giving the pieces [0, s0), [s0, s1) and [s1, n). With n =
    // 28, {10, 20} gives lengths 10, 10 and 8, while {0, 0}, {0, n} and {n, n} put the whole
    // message in the third, second and first piece.
    const uint32_t splits[][2] = {{0, 0}, {0, n}, {n, n}, {1, 2}, {10, 20}, {5, n}};
    for (const auto& s : splits) {
        HmacSha256Finish(&context, m.data(), s[0], m.data() + s[0], s[1] - s[0], m.data() + s[1], n - s[1], tag);
        EXPECT_EQ(ToHex(tag, 32), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    }
    HmacSha256Finish(&context, nullptr, 0, m.data(), n, nullptr, 0, tag);
    EXPECT_EQ(ToHex(tag, 32), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(memcmp(&before, &context, sizeof context), 0);
}

TEST(HmacSha256, StackBelowTheEntryPointIsZeroAfterwards)
{
    std::vector<uint8_t> key = Range(0x40, 0x7f), message = Repeat(0x5a, 300);
    uint8_t tag[32];
    HmacSha256(key.data(), (uint32_t)key.size(), message.data(), (uint32_t)message.size(), tag);
    // The count is taken straight after the call and kept in a variable. The EXPECT lines come
    // only after all three counts, because their own calls use the same stack area and would
    // disturb it.
    uint32_t afterHmac = NonZeroStackBytesBelow(256, 3072);
    uint8_t out[64];
    HkdfSha256(key.data(), 32, message.data(), 64, message.data(), 22, out, sizeof out);
    uint32_t afterHkdf = NonZeroStackBytesBelow(256, 3072);
    // Without a wipe the hash work leaves its schedule and states there.
    Sha256(message.data(), (uint32_t)message.size(), tag);
    uint32_t afterBareHash = NonZeroStackBytesBelow(256, 3072);
    EXPECT_EQ(afterHmac, 0u);
    EXPECT_EQ(afterHkdf, 0u);
    // The control for the two checks above: a probe that found zeros whatever had run would pass
    // them without proving anything.
    EXPECT_GT(afterBareHash, 0u);
}

TEST(Hkdf, Rfc5869CasesGivePublishedKeysAndWriteNothingPastL)
{
    for (const HkdfCase& c : Rfc5869()) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> okm = Hex(c.okm);
        // 42, 82 and 42 bytes. None is a multiple of 32, so the last block is cut short in each
        // case.
        const uint32_t length = (uint32_t)okm.size();
        uint8_t prk[32];
        HkdfSha256Extract(c.salt.data(), (uint32_t)c.salt.size(), c.inputKey.data(), (uint32_t)c.inputKey.size(), prk);
        EXPECT_EQ(ToHex(prk, 32), c.prk);

        // Sixteen guard bytes follow the requested output and must keep their value.
        std::vector<uint8_t> out(length + 16, 0xCC);
        EXPECT_EQ(HkdfSha256Expand(prk, c.info.data(), (uint32_t)c.info.size(), out.data(), length), 1);
        EXPECT_EQ(ToHex(out.data(), length), c.okm);
        EXPECT_EQ(ToHex(out.data() + length, 16), ToHex(Repeat(0xCC, 16)));

        // Refilled so that the combined call cannot pass on bytes left by the separate Expand.
        std::fill(out.begin(), out.end(), 0xCC);
        EXPECT_EQ(HkdfSha256(c.salt.data(), (uint32_t)c.salt.size(), c.inputKey.data(), (uint32_t)c.inputKey.size(),
                             c.info.data(), (uint32_t)c.info.size(), out.data(), length),
                  1);
        EXPECT_EQ(ToHex(out.data(), length), c.okm);
        EXPECT_EQ(ToHex(out.data() + length, 16), ToHex(Repeat(0xCC, 16)));
    }
}

TEST(Hkdf, OutputLengthLimits)
{
    std::vector<uint8_t> ikm = Repeat(0x0b, 22), info = Range(0xf0, 0xf9), salt = Range(0, 12);
    // Two bytes beyond the 8160 limit, so out[8160] can be inspected after the largest accepted
    // request.
    std::vector<uint8_t> out(8161 + 1, 0xCC);
    uint8_t prk[32];
    HkdfSha256Extract(salt.data(), 13, ikm.data(), 22, prk);

    // L = 0 succeeds and writes nothing.
    EXPECT_EQ(HkdfSha256(salt.data(), 13, ikm.data(), 22, info.data(), 10, out.data(), 0), 1);
    EXPECT_EQ(HkdfSha256Expand(prk, info.data(), 10, out.data(), 0), 1);
    EXPECT_EQ(out[0], 0xCC);

    // One byte more than 255 blocks is refused, with nothing written.
    EXPECT_EQ(HkdfSha256(salt.data(), 13, ikm.data(), 22, info.data(), 10, out.data(), 8161), 0);
    EXPECT_EQ(HkdfSha256Expand(prk, info.data(), 10, out.data(), 8161), 0);
    // Rounding this length up to blocks in 32 bits would wrap: 0xFFFFFFFF + 31 becomes 30, which
    // is 0 blocks. The limit therefore has to hold for the length itself.
    EXPECT_EQ(HkdfSha256Expand(prk, info.data(), 10, out.data(), 0xFFFFFFFFu), 0);
    // Covers the two empty requests as well as the three refused ones, since nothing has refilled
    // the buffer in between.
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xCC), (long)out.size());

    // 255 blocks are accepted; the first 42 bytes are those of the shorter request.
    EXPECT_EQ(HkdfSha256(salt.data(), 13, ikm.data(), 22, info.data(), 10, out.data(), 8160), 1);
    // Salt, input key and info are those of case A.1, whose output is 42 bytes long.
    EXPECT_EQ(ToHex(out.data(), 42), Rfc5869()[0].okm);
    EXPECT_EQ(out[8160], 0xCC);
    std::vector<uint8_t> again(8160);
    EXPECT_EQ(HkdfSha256Expand(prk, info.data(), 10, again.data(), 8160), 1);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), out.begin()));
}

TEST(Hkdf, EmptySaltActsAsThirtyTwoZeroBytes)
{
    std::vector<uint8_t> ikm = Repeat(0x0b, 22), zeros = Repeat(0, 32);
    uint8_t a[32], b[32], c[32];
    HkdfSha256Extract(nullptr, 0, ikm.data(), 22, a);
    HkdfSha256Extract(zeros.data(), 32, ikm.data(), 22, b);
    // Extract is HMAC with the salt as key and the input key as message. HMAC fills short keys
    // with zeros up to the block size, so an empty key and 32 zero bytes give the same block.
    HmacSha256(zeros.data(), 32, ikm.data(), 22, c);
    EXPECT_EQ(ToHex(a, 32), ToHex(b, 32));
    EXPECT_EQ(ToHex(a, 32), ToHex(c, 32));
    EXPECT_EQ(ToHex(a, 32), Rfc5869()[2].prk);
}

TEST(ConstantTimeEqual, ComparesExactlyTheGivenLength)
{
    uint8_t a[16], b[16];
    for (int i = 0; i < 16; ++i)
        a[i] = b[i] = (uint8_t)(i * 17);
    EXPECT_EQ(ConstantTimeEqual(a, b, 16), 1);
    EXPECT_EQ(ConstantTimeEqual(nullptr, nullptr, 0), 1);
    for (int i = 0; i < 16; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            // One bit differs per round, 128 positions in all; the second XOR restores b so that
            // the next round starts from equal arrays.
            b[i] ^= (uint8_t)(1 << bit);
            EXPECT_EQ(ConstantTimeEqual(a, b, 16), 0) << "byte " << i << " bit " << bit;
            // The first i bytes exclude the changed byte i, so they still match; for i = 0 the
            // length is zero.
            EXPECT_EQ(ConstantTimeEqual(a, b, (uint32_t)i), 1);
            b[i] ^= (uint8_t)(1 << bit);
        }
    }
    // All eight bits differ here: a[15] is 255 and b[15] becomes 0.
    b[15] = (uint8_t)~a[15];
    EXPECT_EQ(ConstantTimeEqual(a, b, 16), 0);
    EXPECT_EQ(ConstantTimeEqual(a, b, 15), 1);
}
