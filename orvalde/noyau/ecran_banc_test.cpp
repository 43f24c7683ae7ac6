// The benchmark's whole screen in every encoding: the encoders' records and the decoders'
// pixels are pinned, so a faster codec must give the very same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ecran.h"
#include "ecran_banc.h"
#include "sha2.h"

namespace {

// Finalises the context, so each context can be passed here only once. The 32 digest bytes become
// 64 lowercase hex digits, the form of the pinned strings.
std::string Hex(Sha256Context* contexte)
{
    uint8_t e[32];
    Sha256Final(contexte, e);
    std::string hex;
    for (uint8_t o : e) {
        // Two digits and the terminating zero: with less room snprintf would drop the second
        // digit.
        char b[3];
        snprintf(b, sizeof b, "%02x", o);
        hex += b;
    }
    return hex;
}

}  // namespace

TEST(EcranBanc, EveryEncodingGivesItsPinnedRecordsAndPixels)
{
    // Encodings 0 to 3 pin the same pixel digest because they must all restore the source exactly;
    // encoding 4 loses detail, so each quality has its own.
    const struct {
        int codage, qualite;
        const char *flux, *pixels;
    } cas[] = {
        {0, 0,
         "fc41a1ea080808e0c3bdf495d1bcb77bc995e617f0373b610174f98d1cdfd569",
         "b2dbaca5fb9f7ade5f74f86e45841d6ec51561d628cd9ae5adf75cf2961ea26f"},
        {1, 0,
         "92e8a6f002a3e0944aa3b1a757b79e1bc449873837977d1ee9c7f112c596b5c0",
         "b2dbaca5fb9f7ade5f74f86e45841d6ec51561d628cd9ae5adf75cf2961ea26f"},
        {2, 0,
         "34e4c06b2c7b3667be5d29792a53aff0cf1209f99187a54eb40d1efe10f4ecf4",
         "b2dbaca5fb9f7ade5f74f86e45841d6ec51561d628cd9ae5adf75cf2961ea26f"},
        {3, 0,
         "175b1897949daaaf6be875c6d41c5e32abd352c8f1bec66abd803e95fa80e78a",
         "b2dbaca5fb9f7ade5f74f86e45841d6ec51561d628cd9ae5adf75cf2961ea26f"},
        {4, 50,
         "60d46f5d2ee74457342c67d3e41703760be13e965bbf90ffbe7442f7d08c2a7b",
         "9508d3ba89260b3d83c36628d050441b09ebdffc384f5dcb56100a1976d0e26e"},
        {4, 90,
         "bfdd01293aa30a926de5f5c426ed73d3fa67af85ecad12680ac72897e4088083",
         "3b9f5cf412db8110d4f98364e5959352d3f3e3aff70ccc141c30f720e943fbd0"},
        {4, 150,
         "b86f4353b12336369b402c91d7c8a75cfa9001472069b4f48adb65b1cd08a3a9",
         "ec0b22fe1b6d00752939bcd8b5635c511795fae107218e385f9cf89f89a24b52"},
        {4, 190,
         "a98c464736c6d07e4f92c542c4ce9e22be3bf7bc81b46f9c5123992bb0dc1d93",
         "938fc61c34614c9c1d775967a6282a781ed937639f94f228d1eeae510ea2798e"},
    };
    const std::vector<uint32_t> source = ImageBanc();
    for (const auto& c : cas) {
        std::vector<std::vector<uint8_t>> messages;
        ASSERT_TRUE(CoderEcranBanc(source, c.codage, c.qualite, &messages)) << c.codage << " q" << c.qualite;
        Sha256Context flux;
        Sha256Init(&flux);
        // A pixel that no tile writes keeps this filler and so shows up in the comparisons below.
        std::vector<uint32_t> image(source.size(), 0xDEADBEEF);
        // All messages of a case draw into one image. Their bytes are hashed end to end, so the
        // digest fixes their order and content but not where one message stops and the next
        // starts.
        for (const auto& m : messages) {
            Sha256Update(&flux, m.data(), (uint32_t)m.size());
            RectangleEcran r;
            ASSERT_EQ(DecoderEcran(m.data(), m.size(), image.data(), LargeurBanc, HauteurBanc, &r), 1)
                << c.codage << " q" << c.qualite;
        }
        // Comparing with the source itself separates a decoding error from a digest that is merely
        // out of date.
        if (c.codage < 4) {
            EXPECT_TRUE(image == source) << c.codage;
        }
        Sha256Context pixels;
        Sha256Init(&pixels);
        // Pixels are hashed as they lie in memory, four bytes each, so the pinned values assume
        // little-endian words.
        Sha256Update(&pixels, (const uint8_t*)image.data(), (uint32_t)(image.size() * 4));
        EXPECT_EQ(Hex(&flux), c.flux) << c.codage << " q" << c.qualite;
        EXPECT_EQ(Hex(&pixels), c.pixels) << c.codage << " q" << c.qualite;
    }
}
