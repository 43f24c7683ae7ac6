/*
 * Checks the cipher, the MAC and the combined AEAD from the bottom up, mostly by comparing hex
 * text with fixed vectors. The block function is pinned first, and later tests use it to work out
 * what the keystream and the one-time MAC key must be. Poly1305 goes through PolyTag for one-shot
 * tags, while the piecewise test drives its Init, Update and Finish directly. The AEAD tests then
 * cover sealing and opening, in-place buffers, empty input, padding and rejection. The shared
 * constants are only read, so the tests do not depend on their order.
 */
#include "chacha20poly1305.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bytes_hex.h"

namespace {

// 114 bytes without the terminator: one full ChaCha20 block and 50 bytes, or seven Poly1305 blocks
// and 2 bytes, so it reaches the partial-block paths of both.
const char Sunscreen[] =
    "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen would be it.";

// last is included: Range(0x00, 0x1f) gives 32 bytes, and Range(0, 20) gives 21.
std::vector<uint8_t> Range(int first, int last)
{
    std::vector<uint8_t> v;
    for (int i = first; i <= last; ++i)
        v.push_back((uint8_t)i);
    return v;
}

// Computes a tag with a single Update. The key must hold 32 bytes, r first and then s, since
// Poly1305Init reads that many without a length.
std::string PolyTag(const std::vector<uint8_t>& key, const std::vector<uint8_t>& message)
{
    Poly1305State state;
    Poly1305Init(&state, key.data());
    Poly1305Update(&state, message.data(), (uint32_t)message.size());
    uint8_t tag[16];
    Poly1305Finish(&state, tag);
    return ToHex(tag, 16);
}

// True for n = 0 as well, so a caller has to pass the real size for the check to mean anything.
bool AllZero(const void* p, size_t n)
{
    const uint8_t* b = (const uint8_t*)p;
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0)
            return false;
    return true;
}

// Key and nonce of the block-function example, used by the longer cases below.
const std::vector<uint8_t> BlockKey = Range(0x00, 0x1f);
// 12 bytes, which SetUpState reads as three little-endian words after the counter.
const std::vector<uint8_t> BlockNonce = Hex("000000090000004a00000000");

}  // namespace

// The two all-zero cases differ only in the counter, so they show that state[12] alone changes the
// whole block.
TEST(ChaCha20, BlockFunctionVectors)
{
    struct {
        std::vector<uint8_t> key, nonce;
        uint32_t counter;
        const char* block;
    } cases[] = {
        {BlockKey, BlockNonce, 1,
         "10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4ed2826446079faa0914c2d705d98b02a2"
         "b5129cd1de164eb9cbd083e8a2503c4e"},
        {Repeat(0, 32), Repeat(0, 12), 0,
         "76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836efcc8b770dc7da41597c5157488d7724e03fb8d84a37"
         "6a43b8f41518a11cc387b669b2ee6586"},
        {Repeat(0, 32), Repeat(0, 12), 1,
         "9f07e7be5551387a98ba977c732d080dcb0f29a048e3656912c6533e32ee7aed29b721769ce64e43d57133b074d839d5"
         "31ed1f28510afb45ace10a1f4b794d6f"},
    };
    for (const auto& c : cases) {
        uint8_t block[64];
        ChaCha20Block(c.key.data(), c.counter, c.nonce.data(), block);
        // The comparison is on text, so new vectors need lower-case hex without spaces, like
        // these.
        EXPECT_EQ(ToHex(block, 64), c.block);
    }
}

TEST(ChaCha20, EncryptionExampleAndBlockCounters)
{
    // Differs from BlockNonce in its first word, so the keystream here is not that of the block
    // vector above.
    std::vector<uint8_t> nonce = Hex("000000000000004a00000000");
    std::vector<uint8_t> text = Bytes(Sunscreen), out(text.size());
    ChaCha20Xor(BlockKey.data(), nonce.data(), text.data(), out.data(), (uint32_t)text.size());
    EXPECT_EQ(ToHex(out),
              "6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0bf91b65c5524733ab8f593dabcd62b357"
              "1639d624e65152ab8f530c359f0861d807ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806818ce91ab7793736"
              "5af90bbf74a35be6b40b8eedf2785e42874d");

    // 64 bytes use counter 1 only, 65 bytes counters 1 and 2.
    uint8_t block1[64], block2[64];
    ChaCha20Block(BlockKey.data(), 1, nonce.data(), block1);
    ChaCha20Block(BlockKey.data(), 2, nonce.data(), block2);
    // Encrypting zeros yields the bare keystream. The 0xCC fill marks bytes that have not been
    // written.
    std::vector<uint8_t> zeros(65, 0), stream(65, 0xCC);
    ChaCha20Xor(BlockKey.data(), nonce.data(), zeros.data(), stream.data(), 64);
    EXPECT_EQ(ToHex(stream.data(), 64), ToHex(block1, 64));
    // The 65th byte must survive a 64-byte call.
    EXPECT_EQ(stream[64], 0xCC);
    ChaCha20Xor(BlockKey.data(), nonce.data(), zeros.data(), stream.data(), 65);
    EXPECT_EQ(ToHex(stream.data(), 64), ToHex(block1, 64));
    // One byte more needs a second block, and only its first byte is used.
    EXPECT_EQ(stream[64], block2[0]);
}

TEST(ChaCha20, EmptyInputWritesNothing)
{
    uint8_t out[4] = {1, 2, 3, 4};
    // The null input is never read because ChaCha20Xor returns before its loop.
    ChaCha20Xor(BlockKey.data(), BlockNonce.data(), nullptr, out, 0);
    EXPECT_EQ(ToHex(out, 4), "01020304");
}

TEST(Poly1305, PublishedTags)
{
    // With r = 1 and s = 0 the tag is the sum of the blocks, each with 2^128 added, modulo 2^130 -
    // 5 and then cut to 128 bits. In #7 the sum is 2^130 + 2^128, which reduces to 2^128 + 5 and
    // leaves 05.
    const std::vector<uint8_t> rOnly01 = Hex("01000000000000000000000000000000 00000000000000000000000000000000");
    // With r = 2, the block of #5 counts as 2^129 - 1 and doubles to 2^130 - 2, which is 3 after
    // the final subtraction. In #9 the product is 2^130 - 6, one below the prime, so it must not
    // be subtracted and the tag is its low 128 bits.
    const std::vector<uint8_t> rOnly02 = Hex("02000000000000000000000000000000 00000000000000000000000000000000");
    // r is 1 + 4 * 2^64, so its set bits lie in two different limbs and the cross products and
    // carries between limbs come into play.
    const std::vector<uint8_t> rWithFour = Hex("01000000000000000400000000000000 00000000000000000000000000000000");
    struct {
        const char* name;
        std::vector<uint8_t> key, message;
        const char* tag;
    } cases[] = {
        {"2.5.2", Hex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b"),
         Bytes("Cryptographic Forum Research Group"), "a8061dc1305136c6c22b8baf0c0127a9"},
        {"A.3 #1", Repeat(0, 32), Repeat(0, 64), "00000000000000000000000000000000"},
        // With r = 0 the tag is s whatever the message.
        {"A.3 #2 key, other text", Hex("00000000000000000000000000000000 36e5f6b5c5e06070f0efca96227a863e"), Bytes(Sunscreen),
         "36e5f6b5c5e06070f0efca96227a863e"},
        {"A.3 #4", Hex("1c9240a5eb55d38af333888604f6b5f0473917c1402b80099dca5cbc207075c0"),
         Bytes("'Twas brillig, and the slithy toves\nDid gyre and gimble in the wabe:\nAll mimsy were the "
               "borogoves,\nAnd the mome raths outgrabe."),
         "4541669a7eaaee61e708dc7cbcc5eb62"},
        {"A.3 #5", rOnly02, Hex("ffffffffffffffffffffffffffffffff"), "03000000000000000000000000000000"},
        {"A.3 #6", Hex("02000000000000000000000000000000 ffffffffffffffffffffffffffffffff"),
         Hex("02000000000000000000000000000000"), "03000000000000000000000000000000"},
        {"A.3 #7", rOnly01,
         Hex("ffffffffffffffffffffffffffffffff f0ffffffffffffffffffffffffffffff 11000000000000000000000000000000"),
         "05000000000000000000000000000000"},
        {"A.3 #8", rOnly01,
         Hex("ffffffffffffffffffffffffffffffff fbfefefefefefefefefefefefefefefe 01010101010101010101010101010101"),
         "00000000000000000000000000000000"},
        {"A.3 #9", rOnly02, Hex("fdffffffffffffffffffffffffffffff"), "faffffffffffffffffffffffffffffff"},
        {"A.3 #10", rWithFour,
         Hex("e33594d7505e43b90000000000000000 3394d7505e4379cd0100000000000000 00000000000000000000000000000000 "
             "01000000000000000000000000000000"),
         "14000000000000005500000000000000"},
        {"A.3 #11", rWithFour,
         Hex("e33594d7505e43b90000000000000000 3394d7505e4379cd0100000000000000 00000000000000000000000000000000"),
         "13000000000000000000000000000000"},
    };
    // The case name is printed on a mismatch, since the tags alone would not tell which row
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(PolyTag(c.key, c.message), c.tag) << c.name;
}

// Poly1305Update has a direct path for whole blocks and a buffered path for the rest; the split of
// the input must not show in the tag.
TEST(Poly1305, FeedingInPiecesGivesTheSameTag)
{
    std::vector<uint8_t> key = Hex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b");
    std::vector<uint8_t> m(300);
    // 37 is odd, so the byte pattern repeats only after 256 bytes and swapped or skipped blocks
    // would show. 300 bytes are 18 blocks and 12 bytes.
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = (uint8_t)(i * 37 + 1);
    std::string whole = PolyTag(key, m);
    // Pieces of 1, 3 and 15 always go through the buffer, and 16 takes the direct path until the
    // last 12 bytes. With 17, one block is direct and 1 byte is kept, then 15 bytes of the next
    // piece complete that block. With 299, a single byte is left for the second call.
    for (uint32_t piece : {1u, 3u, 15u, 16u, 17u, 33u, 299u}) {
        Poly1305State state;
        Poly1305Init(&state, key.data());
        // The last piece is cut to what is left: for 17 it is 11 bytes.
        for (size_t at = 0; at < m.size(); at += piece)
            Poly1305Update(&state, m.data() + at, (uint32_t)std::min<size_t>(piece, m.size() - at));
        uint8_t tag[16];
        Poly1305Finish(&state, tag);
        EXPECT_EQ(ToHex(tag, 16), whole) << "pieces of " << piece;
    }
}

TEST(Poly1305, FinishLeavesTheStateZero)
{
    std::vector<uint8_t> key = Range(1, 32), m = Range(0, 20);
    Poly1305State state;
    // The fill makes sure that zeros found at the end were written by the Poly1305 calls and were
    // not there by chance.
    memset(&state, 0xEE, sizeof state);
    Poly1305Init(&state, key.data());
    // 21 bytes leave 5 in the partial buffer, so Finish has message bytes to clear as well as key
    // material.
    Poly1305Update(&state, m.data(), (uint32_t)m.size());
    uint8_t tag[16];
    Poly1305Finish(&state, tag);
    EXPECT_TRUE(AllZero(&state, sizeof state));
}

// ChaCha20Poly1305Tag hands the start of this block to Poly1305Init, so a wrong counter or nonce
// layout shows up here before it spoils a tag.
TEST(ChaCha20Poly1305, OneTimeKeyIsTheStartOfBlockZero)
{
    std::vector<uint8_t> key = Range(0x80, 0x9f), nonce = Hex("000000000001020304050607");
    uint8_t block[64];
    ChaCha20Block(key.data(), 0, nonce.data(), block);
    EXPECT_EQ(ToHex(block, 32), "8ad5a08b905f81cc815040274ab29471a833b637e3fd0da508dbb8e2fdd1a646");
}

// Neither part is a multiple of 16: the 12 aad bytes get 4 zeros and the 114 ciphertext bytes get
// 14, so both paddings enter the tag.
TEST(ChaCha20Poly1305, AeadExampleSealsAndOpens)
{
    std::vector<uint8_t> key = Range(0x80, 0x9f), nonce = Hex("070000004041424344454647");
    std::vector<uint8_t> aad = Hex("50515253c0c1c2c3c4c5c6c7"), text = Bytes(Sunscreen);
    std::vector<uint8_t> sealed(text.size());
    uint8_t tag[16];
    ChaCha20Poly1305Seal(key.data(), nonce.data(), aad.data(), 12, text.data(), (uint32_t)text.size(), sealed.data(),
                         tag);
    EXPECT_EQ(ToHex(sealed),
              "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b"
              "1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
              "3ff4def08e4b7a9de576d26586cec64b6116");
    // Ciphertext and tag are checked apart, which tells a keystream error from a MAC error.
    EXPECT_EQ(ToHex(tag, 16), "1ae10b594f09e26a7e902ecbd0600691");
    std::vector<uint8_t> opened(text.size());
    EXPECT_EQ(ChaCha20Poly1305Open(key.data(), nonce.data(), aad.data(), 12, sealed.data(), (uint32_t)sealed.size(), tag,
                                   opened.data()),
              1);
    EXPECT_EQ(opened, text);
}

// 1280 bytes are 20 whole keystream blocks, and the same buffer is source and destination in both
// directions.
TEST(ChaCha20Poly1305, LongMessageSealsAndOpensInPlace)
{
    std::vector<uint8_t> message(1280);
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = (uint8_t)i;
    std::vector<uint8_t> buffer = message;
    uint8_t tag[16];
    ChaCha20Poly1305Seal(BlockKey.data(), BlockNonce.data(), nullptr, 0, buffer.data(), 1280, buffer.data(), tag);
    // The first block vector starts 10f1e7e4d13b5915; XOR with the message bytes 00 to 07 gives
    // this value.
    EXPECT_EQ(ToHex(buffer.data(), 8), "10f0e5e7d53e5f12");
    EXPECT_EQ(ToHex(tag, 16), "7223ea9ca249cabb5cc15440b454e300");
    EXPECT_EQ(ChaCha20Poly1305Open(BlockKey.data(), BlockNonce.data(), nullptr, 0, buffer.data(), 1280, tag,
                                   buffer.data()),
              1);
    EXPECT_EQ(buffer, message);
    // 1279 is 4 * 256 + 255, so the last byte of the pattern is 0xFF.
    EXPECT_EQ(buffer[1279], 0xFF);
}

TEST(ChaCha20Poly1305, EmptyPlaintextWithAadGivesTag)
{
    std::vector<uint8_t> aad = Bytes("abc");
    uint8_t tag[16];
    // Null is passed for both text buffers, as nothing is read or written at length 0. The MAC
    // input is 3 aad bytes, 13 zeros and the 16 length bytes.
    ChaCha20Poly1305Seal(BlockKey.data(), BlockNonce.data(), aad.data(), 3, nullptr, 0, nullptr, tag);
    EXPECT_EQ(ToHex(tag, 16), "5637f2006d96b5af24013cfebdb67b19");
    EXPECT_EQ(ChaCha20Poly1305Open(BlockKey.data(), BlockNonce.data(), aad.data(), 3, nullptr, 0, tag, nullptr), 1);
}

TEST(ChaCha20Poly1305, AadOfSixteenBytesIsNotPadded)
{
    // Tag over 16 aad bytes equals a bare Poly1305 over aad || ciphertext || padding || lengths.
    std::vector<uint8_t> aad = Range(0x20, 0x2f), text = Range(0, 20);
    std::vector<uint8_t> sealed(20);
    uint8_t tag[16];
    ChaCha20Poly1305Seal(BlockKey.data(), BlockNonce.data(), aad.data(), 16, text.data(), 20, sealed.data(), tag);
    uint8_t block0[64];
    ChaCha20Block(BlockKey.data(), 0, BlockNonce.data(), block0);
    // The MAC input is rebuilt by hand to check the layout independently of ChaCha20Poly1305Tag.
    std::vector<uint8_t> mac = aad;
    mac.insert(mac.end(), sealed.begin(), sealed.end());
    // 16 aad and 20 ciphertext bytes make 36, and 12 zeros bring them to 48. Zeros added after the
    // aad would shift the ciphertext and change the tag.
    mac.resize(48, 0);
    // The lengths 16 and 20 as 64-bit little-endian numbers, aad first.
    std::vector<uint8_t> lengths = Hex("1000000000000000 1400000000000000");
    mac.insert(mac.end(), lengths.begin(), lengths.end());
    EXPECT_EQ(PolyTag(std::vector<uint8_t>(block0, block0 + 32), mac), ToHex(tag, 16));
}

TEST(ChaCha20Poly1305, AnyFlippedBitFailsOpenAndLeavesOutputUntouched)
{
    std::vector<uint8_t> key = Range(0x80, 0x9f), nonce = Hex("070000004041424344454647");
    std::vector<uint8_t> aad = Hex("50515253c0c1c2c3c4c5c6c7"), text = Bytes(Sunscreen);
    std::vector<uint8_t> sealed(text.size());
    uint8_t tag[16];
    ChaCha20Poly1305Seal(key.data(), nonce.data(), aad.data(), 12, text.data(), (uint32_t)text.size(), sealed.data(),
                         tag);
    const std::vector<uint8_t> untouched(text.size(), 0xA5);
    // Serves failing cases only: it expects the output to keep its 0xA5 fill, which a successful
    // open would overwrite. A fresh output each time keeps the cases apart.
    auto open = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& c, const uint8_t* t) {
        std::vector<uint8_t> out = untouched;
        int ok = ChaCha20Poly1305Open(key.data(), nonce.data(), a.data(), (uint32_t)a.size(), c.data(),
                                      (uint32_t)c.size(), t, out.data());
        EXPECT_EQ(out, untouched);
        return ok;
    };
    for (size_t bit = 0; bit < sealed.size() * 8; ++bit) {
        std::vector<uint8_t> c = sealed;
        // Bit 13, for example, is mask 0x20 in byte 1.
        c[bit / 8] ^= (uint8_t)(1 << (bit % 8));
        EXPECT_EQ(open(aad, c, tag), 0) << "ciphertext bit " << bit;
    }
    for (size_t bit = 0; bit < aad.size() * 8; ++bit) {
        std::vector<uint8_t> a = aad;
        a[bit / 8] ^= (uint8_t)(1 << (bit % 8));
        EXPECT_EQ(open(a, sealed, tag), 0) << "aad bit " << bit;
    }
    // All 128 bits are tried, so a comparison that skipped part of the tag would be caught.
    for (size_t bit = 0; bit < 128; ++bit) {
        uint8_t t[16];
        memcpy(t, tag, 16);
        t[bit / 8] ^= (uint8_t)(1 << (bit % 8));
        EXPECT_EQ(open(aad, sealed, t), 0) << "tag bit " << bit;
    }
    // Wrong lengths, key and nonce fail the same way.
    std::vector<uint8_t> shorter(sealed.begin(), sealed.end() - 1), aadShorter(aad.begin(), aad.end() - 1);
    // One byte less changes both the MAC data and the length block.
    EXPECT_EQ(open(aad, shorter, tag), 0);
    EXPECT_EQ(open(aadShorter, sealed, tag), 0);
    std::vector<uint8_t> out = untouched;
    key[0] ^= 1;
    EXPECT_EQ(ChaCha20Poly1305Open(key.data(), nonce.data(), aad.data(), 12, sealed.data(), (uint32_t)sealed.size(), tag,
                                   out.data()),
              0);
    // The key is restored so that the next case differs by the nonce alone.
    key[0] ^= 1;
    nonce[11] ^= 0x80;
    EXPECT_EQ(ChaCha20Poly1305Open(key.data(), nonce.data(), aad.data(), 12, sealed.data(), (uint32_t)sealed.size(), tag,
                                   out.data()),
              0);
    // Both calls above share out, so this one check covers the two of them.
    EXPECT_EQ(out, untouched);
}
