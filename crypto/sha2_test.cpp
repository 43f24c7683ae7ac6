/*
 * Checks SHA-256 and SHA-512 against published digests, then checks that the way a message is
 * delivered does not matter. The one-shot helpers serve as the reference for the piecewise tests,
 * so those show consistency, while the published values anchor correctness. Further tests cover
 * empty updates, the erased context after Final and the bare compression functions. Messages and
 * piece sizes cluster around block and padding boundaries, where buffering mistakes would show.
 */
#include "sha2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bytes_hex.h"

namespace {

// 56 bytes, the shortest length whose SHA-256 padding spills into a second block.
const char TwoBlock256[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes, the corresponding limit for SHA-512.
const char TwoBlock512[] =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

struct Vector {
    const char* message;
    const char* sha256;
    const char* sha512;
};

// Order matters: the empty-update test takes the "abc" digest from index 1.
const Vector Published[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f"
     "63b931bd47417a81a538327af927da3e"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
     "454d4423643ce80e2a9ac94fa54ca49f"},
    {TwoBlock256, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
     "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca0"
     "31ad85c7a71dd70354ec631238ca3445"},
    {TwoBlock512, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433a"
     "c7d329eeb6dd26545e96e55b874be909"},
};

std::string Sha256Hex(const std::vector<uint8_t>& m)
{
    uint8_t d[32];
    Sha256(m.data(), (uint32_t)m.size(), d);
    return ToHex(d, 32);
}

std::string Sha512Hex(const std::vector<uint8_t>& m)
{
    Sha512Context c;
    uint8_t d[64];
    Sha512Init(&c);
    Sha512Update(&c, m.data(), (uint32_t)m.size());
    Sha512Final(&c, d);
    return ToHex(d, 64);
}

// Digest of m fed in pieces of the given sizes, cycling through them.
template <typename Context, int DigestSize>
std::string Pieces(const std::vector<uint8_t>& m, const std::vector<uint32_t>& sizes,
                   void (*init)(Context*), void (*update)(Context*, const uint8_t*, uint32_t),
                   void (*final)(Context*, uint8_t*))
{
    // An empty message goes from init to final without any update. The sizes must not all be zero,
    // or the loop would never advance.
    Context c;
    init(&c);
    size_t at = 0, k = 0;
    while (at < m.size()) {
        uint32_t n = sizes[k++ % sizes.size()];
        // The last piece is cut to what remains, so a size of 1000 also works for a 1-byte
        // message.
        if (n > m.size() - at)
            n = (uint32_t)(m.size() - at);
        update(&c, m.data() + at, n);
        at += n;
    }
    uint8_t d[DigestSize];
    final(&c, d);
    return ToHex(d, DigestSize);
}

// Because 131 is odd, the values repeat only after 256 bytes, so neighbouring blocks differ and a
// swapped or skipped block changes the digest.
std::vector<uint8_t> Pattern(size_t length)
{
    std::vector<uint8_t> m(length);
    for (size_t i = 0; i < length; ++i)
        m[i] = (uint8_t)(i * 131 + 7);
    return m;
}

bool AllZero(const void* p, size_t n)
{
    const uint8_t* b = (const uint8_t*)p;
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0)
            return false;
    return true;
}

}  // namespace

TEST(Sha2, PublishedExamplesGivePublishedDigests)
{
    for (const Vector& v : Published) {
        SCOPED_TRACE(v.message);
        EXPECT_EQ(Sha256Hex(Bytes(v.message)), v.sha256);
        EXPECT_EQ(Sha512Hex(Bytes(v.message)), v.sha512);
    }
}

TEST(Sha2, MillionLettersAGivesPublishedDigests)
{
    // This is exactly 15625 SHA-256 blocks, so its padding forms a block of its own. For SHA-512
    // it is 7812 blocks with 64 bytes left over.
    std::vector<uint8_t> m = Repeat('a', 1000000);
    EXPECT_EQ(Sha256Hex(m), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(Sha512Hex(m),
              "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31b"
              "eb009c5c2c49aa2e4eadb217ad8cc09b");
}

TEST(Sha2, EmptyUpdateWithNullDataChangesNothing)
{
    Sha256Context c;
    uint8_t d[32];
    Sha256Init(&c);
    // The first empty update meets an empty buffer; the later one meets three waiting bytes.
    Sha256Update(&c, nullptr, 0);
    Sha256Update(&c, (const uint8_t*)"abc", 3);
    Sha256Update(&c, nullptr, 0);
    Sha256Final(&c, d);
    EXPECT_EQ(ToHex(d, 32), Published[1].sha256);
}

TEST(Sha2, FeedingInPiecesGivesTheOneShotDigest)
{
    const std::vector<std::vector<uint32_t>> schedules = {
        {1}, {55}, {56}, {63}, {64}, {65}, {111}, {112}, {127}, {128}, {129}, {1000},
        {1, 63, 64, 65, 55, 56, 111, 112, 135, 136, 137},
        {137, 1, 112, 3, 64},
    };
    // Message lengths around both padding boundaries and several blocks.
    for (size_t length : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 111u, 112u, 119u, 120u, 127u, 128u, 129u, 1000u, 3001u}) {
        std::vector<uint8_t> m = Pattern(length);
        std::string one256 = Sha256Hex(m), one512 = Sha512Hex(m);
        for (const auto& sizes : schedules) {
            SCOPED_TRACE(testing::Message() << "length " << length << ", first piece " << sizes[0]);
            // The extra parentheses keep the comma in the template arguments from splitting the
            // macro's arguments.
            EXPECT_EQ((Pieces<Sha256Context, 32>(m, sizes, Sha256Init, Sha256Update, Sha256Final)), one256);
            EXPECT_EQ((Pieces<Sha512Context, 64>(m, sizes, Sha512Init, Sha512Update, Sha512Final)), one512);
        }
    }
}

TEST(Sha2, FinalLeavesTheWholeContextZero)
{
    std::vector<uint8_t> m = Pattern(100);
    Sha256Context c256;
    // Init does not write the unused part of the buffer or any structure padding, so the 0xEE
    // bytes would survive unless Final wipes the full size. The 100 message bytes also leave 36 in
    // the SHA-256 buffer.
    memset(&c256, 0xEE, sizeof c256);  // padding bytes too
    Sha256Init(&c256);
    Sha256Update(&c256, m.data(), 100);
    uint8_t d[64];
    Sha256Final(&c256, d);
    EXPECT_TRUE(AllZero(&c256, sizeof c256));

    Sha512Context c512;
    memset(&c512, 0xEE, sizeof c512);
    Sha512Init(&c512);
    Sha512Update(&c512, m.data(), 100);
    Sha512Final(&c512, d);
    EXPECT_TRUE(AllZero(&c512, sizeof c512));
}

TEST(Sha2, CompressIsOneBlockOfTheStandard)
{
    // "abc" padded by hand into one block gives the digest through the bare compression.
    uint8_t block[128] = {'a', 'b', 'c', 0x80};
    // The message length in bits, 3 * 8, in the last byte of the big-endian length field. Only the
    // first 64 bytes of the array are read by this call.
    block[63] = 24;
    uint32_t s256[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    Sha256Compress(s256, block);
    EXPECT_EQ(s256[0], 0xba7816bfu);
    EXPECT_EQ(s256[7], 0xf20015adu);

    // A fresh block is needed, because the 24 at index 63 of the first one would corrupt this
    // message.
    uint8_t block512[128] = {'a', 'b', 'c', 0x80};
    block512[127] = 24;
    uint64_t s512[8] = {0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
                        0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};
    Sha512Compress(s512, block512);
    // These are the first and last words of the "abc" digest in the Published table, read as
    // big-endian numbers.
    EXPECT_EQ(s512[0], 0xddaf35a193617abaULL);
    EXPECT_EQ(s512[7], 0x2a9ac94fa54ca49fULL);
}
