// RC4 against the published keystreams, and page masking round trips.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "database.h"
#include "masking.h"

namespace {

// Takes two hex digits per byte and stops at the terminator; a trailing odd digit is dropped,
// because the loop needs both hex[i] and hex[i + 1].
std::vector<uint8_t> FromHex(const char* hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        unsigned v = 0;
        sscanf(hex + i, "%2x", &v);
        out.push_back((uint8_t)v);
    }
    return out;
}

struct KeystreamCase {
    std::vector<uint8_t> key;
    // Counted in keystream bytes from the start of the stream.
    size_t offset;
    const char* keystream;  // 32 bytes from offset
};

// Keystream = the encryption of zero bytes.
TEST(Rc4, MatchesRfc6229Keystreams) {
    std::vector<uint8_t> key40 = {1, 2, 3, 4, 5};
    std::vector<uint8_t> key128;
    for (int i = 1; i <= 16; i++) key128.push_back((uint8_t)i);
    const KeystreamCase cases[] = {
        {key40, 0, "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"},
        {key40, 240, "28cb1132c96ce286421dcaadb8b69eae1cfcf62b03eddb641d77dfcf7f8d8c93"},
        {key40, 4080, "068326a2118416d21f9d04b2cd1ca050ff25b58995996707e51fbdf08b34d875"},
        {key128, 0, "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c"},
        {key128, 240, "065902e4b620f6cc36c8589f66432f2bd39d566bc6bce3010768151549f3873f"},
    };
    for (const KeystreamCase& c : cases) {
        // The cipher cannot seek, so the buffer starts at keystream byte 0 and only its last 32
        // bytes are compared. For offset 4080 that means 4112 zero bytes are encrypted.
        std::vector<uint8_t> data(c.offset + 32, 0);
        Rc4CryptWithKey(c.key.data(), c.key.size(), data.data(), data.size());
        EXPECT_EQ(std::vector<uint8_t>(data.begin() + (long)c.offset, data.end()), FromHex(c.keystream))
            << "key of " << c.key.size() << " bytes at offset " << c.offset;
    }
}

TEST(Rc4, FourByteKeyRepeatsOverTheStateSetup) {
    // The state setup reads key[i % keyLength], so 4 bytes and the same 4 bytes doubled feed the
    // same 256 values into it and must give one keystream.
    const uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    const uint8_t repeated[8] = {0xC7, 0xDA, 0x39, 0x6B, 0xC7, 0xDA, 0x39, 0x6B};
    uint8_t a[64] = {0}, b[64] = {0};
    Rc4Crypt(key, a, sizeof a);
    Rc4CryptWithKey(repeated, 8, b, sizeof b);
    EXPECT_EQ(0, memcmp(a, b, sizeof a));
}

TEST(PageCipher, MaskingTwiceRestoresThePage) {
    DatabaseHandle database = {};
    database.pageKey = 0x12345678;
    database.encrypted = 1;
    uint8_t page[PageSize], original[PageSize];
    // Consecutive bytes differ (7, 38, 69, ...), so bytes written back to the wrong position would
    // show up in the comparison.
    for (int i = 0; i < PageSize; i++) original[i] = page[i] = (uint8_t)(i * 31 + 7);
    PageCipher(&database, 9, page);
    // Without this check, a cipher that left the page alone would pass the round trip.
    EXPECT_NE(0, memcmp(page, original, PageSize));
    PageCipher(&database, 9, page);
    EXPECT_EQ(0, memcmp(page, original, PageSize));
}

TEST(PageCipher, PageKeyIsPageNumberXorDatabaseKey) {
    DatabaseHandle database = {};
    database.pageKey = 0xA1B2C3D4;
    // On a zero page the XOR leaves the bare keystream, so the comparison depends on the derived
    // key alone.
    uint8_t page[PageSize] = {0};
    PageCipher(&database, 1, page);
    // 1 ^ 0xA1B2C3D4 is 0xA1B2C3D5, stored low byte first as D5 C3 B2 A1.
    uint32_t k = 1 ^ 0xA1B2C3D4u;
    const uint8_t key[4] = {(uint8_t)k, (uint8_t)(k >> 8), (uint8_t)(k >> 16), (uint8_t)(k >> 24)};
    uint8_t expected[PageSize] = {0};
    Rc4Crypt(key, expected, PageSize);
    EXPECT_EQ(0, memcmp(page, expected, PageSize));
}

}  // namespace
