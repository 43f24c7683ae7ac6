#include "codeurs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sha2.h"

namespace {

// Runs, bands, copies from above, repeated patterns and noise: every operation gets used.
std::vector<uint32_t> Tuile(int largeur, int hauteur, int genre)
{
    std::vector<uint32_t> t((size_t)largeur * hauteur);
    uint32_t etat = 12345;
    for (int y = 0; y < hauteur; y++)
        for (int x = 0; x < largeur; x++) {
            etat = etat * 1103515245u + 12345u;
            uint32_t bruit = (etat >> 8) & 0xFFFFFF;
            uint32_t p;
            switch (genre) {
            case 0: p = 0x102030; break;
            case 1: p = (x / 5) % 2 ? 0x2878C8 : 0xE6E6E6; break;
            case 2: p = bruit; break;
            case 3: p = ((x * 255) / largeur << 16) | ((y * 255) / hauteur << 8) | (bruit & 7); break;
            case 4: p = ((x / 3 + y / 3) % 2) ? 0xFFFFFF : 0; break;
            default: p = (x % 7 == 3 ? bruit : 0x10000 * (uint32_t)(x % 3)) | 0xFF000000u; break;  // high byte ignored
            }
            t[(size_t)y * largeur + x] = p;
        }
    return t;
}

}  // namespace

TEST(EcrivainBits, WritesWhatLireBitsReads)
{
    uint8_t octets[64];
    EcrivainBits e;
    EcrivainInitialiser(&e, octets, sizeof octets);
    for (int n = 0; n <= 16; n++) EcrireBits(&e, 0xA5C3u ^ (uint32_t)n, n);
    size_t taille = EcrivainTerminer(&e);
    ASSERT_EQ(taille, (136u + 7) / 8);
    LecteurBits l;
    LecteurInitialiser(&l, octets, taille);
    for (int n = 0; n <= 16; n++) EXPECT_EQ(LireBits(&l, n), (0xA5C3u ^ (uint32_t)n) & ((1u << n) - 1)) << n;
    EXPECT_TRUE(LecteurFiniProprement(&l)) << "padded with 0 bits";

    EcrivainInitialiser(&e, octets, 1);
    EcrireBits(&e, 0xFFFF, 16);
    EXPECT_EQ(EcrivainTerminer(&e), 0u) << "overflow";
}

TEST(CoderRice, IsTheInverseOfDecoderRice)
{
    std::vector<uint32_t> valeurs;
    for (uint32_t v = 0; v < 300; v++) valeurs.push_back((v * 2654435761u) % (v < 100 ? 8 : v < 200 ? 600 : 16384));
    std::vector<uint8_t> octets(4096);
    EcrivainBits e;
    EcrivainInitialiser(&e, octets.data(), octets.size());
    ContexteRice c = {4, 1};
    for (uint32_t v : valeurs) CoderRice(&e, &c, v);
    size_t taille = EcrivainTerminer(&e);
    ASSERT_GT(taille, 0u);
    LecteurBits l;
    LecteurInitialiser(&l, octets.data(), taille);
    ContexteRice d = {4, 1};
    for (uint32_t v : valeurs) ASSERT_EQ(DecoderRice(&l, &d), v);
    EXPECT_TRUE(LecteurFiniProprement(&l));
}

// decode(encode) gives the tile back at every width and height 1..64.
TEST(Codeurs, CopiesAndLosslessDecodeBackExactlyAtEverySize)
{
    std::vector<uint8_t> flux(64 * 64 * 4 + 1024);
    std::vector<uint32_t> sortie;
    Sha256Context empreinte;
    Sha256Init(&empreinte);
    for (int h = 1; h <= 64; h++)
        for (int w = 1; w <= 64; w++) {
            int genre = (w + h) % 6;
            std::vector<uint32_t> t = Tuile(w, h, genre);
            std::vector<uint32_t> attendu(t);
            for (uint32_t& p : attendu) p &= 0xFFFFFF;
            sortie.assign(t.size(), 0);
            size_t n = CoderCopies(t.data(), w, h, flux.data(), flux.size());
            ASSERT_GT(n, 0u) << w << "x" << h;
            Sha256Update(&empreinte, flux.data(), (uint32_t)n);
            ASSERT_EQ(DecoderCopies(flux.data(), n, w, h, sortie.data()), 1) << "copies " << w << "x" << h;
            ASSERT_EQ(sortie, attendu) << "copies " << w << "x" << h;
            n = CoderSansPerte(t.data(), w, h, flux.data(), flux.size());
            ASSERT_GT(n, 0u) << w << "x" << h;
            Sha256Update(&empreinte, flux.data(), (uint32_t)n);
            ASSERT_EQ(DecoderSansPerte(flux.data(), n, w, h, sortie.data()), 1) << "lossless " << w << "x" << h;
            ASSERT_EQ(sortie, attendu) << "lossless " << w << "x" << h;
        }
    uint8_t d[32];
    Sha256Final(&empreinte, d);
    std::string hex;
    for (uint8_t o : d) {
        char b[3];
        snprintf(b, sizeof b, "%02x", o);
        hex += b;
    }
    // Pins the encoders' choices (hash, preference order, Rice parameters), not only their inverse.
    EXPECT_EQ(hex, "f9a3cf2d1d927830a6a06ca0470d1a09b0a1834063d1eb0d320b080df628c475");
}

TEST(Codeurs, RefuseBadSizesAndShortOutputs)
{
    std::vector<uint32_t> t = Tuile(64, 64, 2);
    uint8_t petit[8];
    EXPECT_EQ(CoderCopies(t.data(), 64, 64, petit, sizeof petit), 0u);
    EXPECT_EQ(CoderSansPerte(t.data(), 64, 64, petit, sizeof petit), 0u);
    std::vector<uint8_t> flux(20000);
    for (int mauvais : {0, 65, -1}) {
        EXPECT_EQ(CoderCopies(t.data(), mauvais, 4, flux.data(), flux.size()), 0u);
        EXPECT_EQ(CoderCopies(t.data(), 4, mauvais, flux.data(), flux.size()), 0u);
        EXPECT_EQ(CoderSansPerte(t.data(), mauvais, 4, flux.data(), flux.size()), 0u);
        EXPECT_EQ(CoderSansPerte(t.data(), 4, mauvais, flux.data(), flux.size()), 0u);
    }
}

TEST(CoderCopies, UsesTheShortOperationsOnAFlatTile)
{
    std::vector<uint32_t> t = Tuile(64, 64, 0);
    uint8_t flux[16];
    // One literal, then a repeat of 4095 with its u16 count.
    ASSERT_EQ(CoderCopies(t.data(), 64, 64, flux, sizeof flux), 7u);
    EXPECT_EQ(flux[0], 0);
    EXPECT_EQ(flux[4], (1 << 6) | 63);
    EXPECT_EQ(flux[5] | (flux[6] << 8), 4095);
}
