/*
 * Tests the sponge functions against published outputs and the permutation against known lanes.
 * The remaining tests compare different routes to one result: one-shot against streamed calls, and
 * one absorb or squeeze against many small ones. Each streamed case follows the order init,
 * absorb, finalize, squeeze. Piece sizes sit around the 8-byte lane and the rates 72, 136 and 168,
 * where the code switches between lane and byte steps or permutes.
 */
#include "sha3.h"

#include <gtest/gtest.h>

#include <vector>

#include "bytes_hex.h"

namespace {

// The rate picks the function: 168 gives SHAKE128 and 136 gives SHAKE256. Finalize must come
// before the squeeze, or the output would lack the suffix and the last permutation.
std::vector<uint8_t> Shake(uint32_t rate, const std::vector<uint8_t>& m, uint32_t outputLength)
{
    KeccakSponge s;
    KeccakInit(&s, rate, 0x1F);
    KeccakAbsorb(&s, m.data(), (uint32_t)m.size());
    KeccakFinalize(&s);
    std::vector<uint8_t> out(outputLength);
    KeccakSqueeze(&s, out.data(), outputLength);
    return out;
}

std::string Sha3_256Hex(const std::vector<uint8_t>& m)
{
    uint8_t d[32];
    Sha3_256(m.data(), (uint32_t)m.size(), d);
    return ToHex(d, 32);
}

std::string Sha3_512Hex(const std::vector<uint8_t>& m)
{
    uint8_t d[64];
    Sha3_512(m.data(), (uint32_t)m.size(), d);
    return ToHex(d, 64);
}

// The multiplier is odd, so a value recurs only after 256 bytes and misplaced bytes within a block
// alter the result.
std::vector<uint8_t> Pattern(size_t length)
{
    std::vector<uint8_t> m(length);
    for (size_t i = 0; i < length; ++i)
        m[i] = (uint8_t)(i * 29 + 3);
    return m;
}

}  // namespace

TEST(Sha3, PublishedExampleValues)
{
    // 200 bytes of 0xA3 exceed every rate used here, so absorption permutes before finalisation:
    // 168 + 32, 136 + 64 and 2 * 72 + 56.
    const std::vector<uint8_t> empty, a3 = Repeat(0xA3, 200), abc = Bytes("abc");
    EXPECT_EQ(Sha3_256Hex(empty), "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a");
    EXPECT_EQ(Sha3_256Hex(abc), "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532");
    EXPECT_EQ(Sha3_256Hex(a3), "79f38adec5c20307a98ef76e8324afbfd46cfd81b22e3973c65fa1bd9de31787");
    EXPECT_EQ(Sha3_512Hex(empty),
              "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e9402c3ac558"
              "f500199d95b6d3e301758586281dcd26");
    EXPECT_EQ(Sha3_512Hex(abc),
              "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e39340"
              "57340b4cf408d5a56592f8274eec53f0");
    EXPECT_EQ(Sha3_512Hex(a3),
              "e76dfad22084a8b1467fcf2ffa58361bec7628edf5f3fdc0e4805dc48caeeca81b7c13c30adf52a3659584739a2df46b"
              "e589c51ca1a4a8416df6545a1ce8ba00");
    // SHAKE128 has no one-shot function, so its published values are checked through the streaming
    // helper.
    EXPECT_EQ(ToHex(Shake(168, empty, 32)), "7f9c2ba4e88f827d616045507605853ed73b8093f6efbc88eb1a6eacfa66ef26");
    EXPECT_EQ(ToHex(Shake(136, empty, 64)),
              "46b9dd2b0ba88d13233b3feb743eeb243fcd52ea62b81b82b50c27646ed5762fd75dc4ddd8c0f200cb05019d67b592f6"
              "fc821c49479ab48640292eacb3b7c4be");
    EXPECT_EQ(ToHex(Shake(168, a3, 32)), "131ab8d2b594946b9c81333f9bb6e0ce75c3b93104fa3469d3917457385da037");
    EXPECT_EQ(ToHex(Shake(136, a3, 32)), "cd8a920ed141aa0407a22d59288652e9d9f1a7ee0c1e7c1ca699424da84a904d");
}

TEST(Sha3, Shake256OneShotIsTheStreamedSponge)
{
    // 300 input bytes are two full blocks and 28 more; 500 output bytes need four blocks, so both
    // phases cross block edges.
    std::vector<uint8_t> m = Pattern(300), out(500);
    Shake256(m.data(), 300, out.data(), 500);
    EXPECT_EQ(out, Shake(136, m, 500));
    uint8_t d[32];
    Shake256(nullptr, 0, d, 32);
    EXPECT_EQ(ToHex(d, 32), "46b9dd2b0ba88d13233b3feb743eeb243fcd52ea62b81b82b50c27646ed5762f");
}

TEST(Sha3, RateSizedAndOneShortMessagesDifferAndMatchPieces)
{
    // 136 bytes permute during absorption and again at finalisation; with 135 the suffix
    // and the closing 0x80 share one byte. Both must match byte-by-byte absorption.
    for (size_t length : {134u, 135u, 136u, 137u, 271u, 272u}) {
        // A length of 134 leaves two free bytes, so suffix and closing bit stay apart. Lengths 271
        // and 272 repeat the 135 and 136 cases one block later.
        std::vector<uint8_t> m = Pattern(length);
        KeccakSponge s;
        KeccakInit(&s, 136, 0x06);
        for (size_t i = 0; i < length; ++i)
            KeccakAbsorb(&s, &m[i], 1);
        KeccakFinalize(&s);
        uint8_t d[32];
        KeccakSqueeze(&s, d, 32);
        EXPECT_EQ(ToHex(d, 32), Sha3_256Hex(m)) << length;
    }
    EXPECT_NE(Sha3_256Hex(Pattern(135)), Sha3_256Hex(Pattern(136)));
}

TEST(Sha3, AbsorbingInPiecesGivesTheOneShotOutput)
{
    const std::vector<std::vector<uint32_t>> schedules = {
        {1}, {7}, {8}, {9}, {71}, {72}, {73}, {135}, {136}, {137}, {167}, {168}, {169},
        {1, 55, 56, 63, 64, 65, 111, 112, 135, 136, 137},
    };
    std::vector<uint8_t> m = Pattern(1000);
    uint8_t d256[32], d512[64];
    Sha3_256(m.data(), 1000, d256);
    Sha3_512(m.data(), 1000, d512);
    std::vector<uint8_t> shake128 = Shake(168, m, 64);
    for (const auto& sizes : schedules) {
        // All three sponges receive identical pieces, but their rates differ, so each schedule
        // meets the block edge at different points in each of them.
        KeccakSponge a, b, c;
        KeccakInit(&a, 136, 0x06);
        KeccakInit(&b, 72, 0x06);
        KeccakInit(&c, 168, 0x1F);
        size_t at = 0, k = 0;
        while (at < m.size()) {
            // The last piece is clipped to the bytes left, since 1000 is not a multiple of most of
            // these sizes.
            uint32_t n = (uint32_t)std::min<size_t>(sizes[k++ % sizes.size()], m.size() - at);
            KeccakAbsorb(&a, m.data() + at, n);
            KeccakAbsorb(&b, m.data() + at, n);
            KeccakAbsorb(&c, m.data() + at, n);
            // A null pointer with length 0 between pieces must leave both state and position
            // alone.
            KeccakAbsorb(&c, nullptr, 0);
            at += n;
        }
        uint8_t x[64];
        KeccakFinalize(&a);
        KeccakSqueeze(&a, x, 32);
        EXPECT_EQ(ToHex(x, 32), ToHex(d256, 32)) << "first piece " << sizes[0];
        KeccakFinalize(&b);
        KeccakSqueeze(&b, x, 64);
        EXPECT_EQ(ToHex(x, 64), ToHex(d512, 64)) << "first piece " << sizes[0];
        KeccakFinalize(&c);
        KeccakSqueeze(&c, x, 64);
        EXPECT_EQ(ToHex(x, 64), ToHex(shake128)) << "first piece " << sizes[0];
    }
}

TEST(Sha3, SqueezingInAnySizesGivesTheSameStream)
{
    std::vector<uint8_t> seed = Pattern(34);
    for (uint32_t rate : {168u, 136u}) {
        std::vector<uint8_t> whole = Shake(rate, seed, 1000);
        // Odd steps push the position off lane alignment and force byte output, while 167 to 169
        // straddle the 168-byte rate.
        for (uint32_t step : {1u, 3u, 7u, 8u, 9u, 167u, 168u, 169u}) {
            KeccakSponge s;
            KeccakInit(&s, rate, 0x1F);
            KeccakAbsorb(&s, seed.data(), 34);
            KeccakFinalize(&s);
            std::vector<uint8_t> out(1000);
            // The final call is shortened to fit the vector: with step 7 it starts at 994 and asks
            // for 6 bytes.
            for (uint32_t at = 0; at < 1000; at += step)
                KeccakSqueeze(&s, out.data() + at, std::min(step, 1000 - at));
            EXPECT_EQ(out, whole) << "rate " << rate << ", step " << step;
        }
    }
    // A longer squeeze extends a shorter one.
    std::vector<uint8_t> shorter = Shake(168, seed, 200), longer = Shake(168, seed, 1000);
    // 200 bytes reach past the first 168-byte block, so the comparison also covers the permutation
    // between output blocks.
    EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), longer.begin()));
}

TEST(Sha3, PermutationOfTheZeroState)
{
    // First lanes of Keccak-f[1600] applied to the all-zero state, then applied again.
    uint64_t state[25] = {0};
    // On a zero state the first round changes nothing until its constant is XORed into lane 0, so
    // the result depends on the constants from the start.
    KeccakF1600(state);
    EXPECT_EQ(state[0], 0xF1258F7940E1DDE7ULL);
    EXPECT_EQ(state[1], 0x84D5CCF933C0478AULL);
    // The second call starts from a well-mixed state, which gives every step nonzero lanes to work
    // on.
    KeccakF1600(state);
    EXPECT_EQ(state[0], 0x2D5C954DF96ECB3CULL);
}
