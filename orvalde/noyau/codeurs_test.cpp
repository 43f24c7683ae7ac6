/*
 * Drives the tile encoders with synthetic tiles and checks what they write in three ways: the
 * project's own decoders read it back, SHA-256 digests pin the bytes, and a Python script runs as
 * a separate reader. The bit writer and the Rice coder are tested first, since a fault there would
 * show up in the later stream tests too. Tiles come from one deterministic generator, so the
 * pinned digests depend on its arithmetic and on the order of the loops as much as on the
 * encoders. The remaining tests feed bad sizes, short outputs and damaged streams, where a return
 * of 0 is expected.
 */
#include "codeurs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sha2.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// Runs, bands, copies from above, repeated patterns and noise: every operation gets used.
std::vector<uint32_t> Tuile(int largeur, int hauteur, int genre)
{
    // The seed is fixed and local, so the same arguments give the same tile on every call; the
    // pinned digests rely on that.
    std::vector<uint32_t> t((size_t)largeur * hauteur);
    uint32_t etat = 12345;
    for (int y = 0; y < hauteur; y++)
        for (int x = 0; x < largeur; x++) {
            // The state advances for every pixel, whichever kind is asked for. Unsigned arithmetic
            // makes the wrap well defined.
            etat = etat * 1103515245u + 12345u;
            // The shift discards the low bits, which repeat with short periods in a generator
            // modulo a power of two, and leaves 24 bits for one pixel.
            uint32_t bruit = (etat >> 8) & 0xFFFFFF;
            uint32_t p;
            switch (genre) {
            case 0: p = 0x102030; break;
            case 1: p = (x / 5) % 2 ? 0x2878C8 : 0xE6E6E6; break;
            case 2: p = bruit; break;
            // Red and green stay below 255, so the shifted channels never overlap: at width 64 the
            // last column gives 63 * 255 / 64 = 251. Noise in the low 3 bits of blue keeps the
            // gradient from being perfectly regular.
            case 3: p = ((x * 255) / largeur << 16) | ((y * 255) / hauteur << 8) | (bruit & 7); break;
            case 4: p = ((x / 3 + y / 3) % 2) ? 0xFFFFFF : 0; break;
            // One column in seven is noise, and the others cycle through three reds. The set high
            // byte shows whether an encoder lets it leak into its stream or its comparisons.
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
    // The value usually has more than n significant bits, so the writer has to keep just the low
    // n; the reading side masks the same way. Width 0 is included and must write nothing. The
    // widths 0 to 16 add up to 136 bits, which is 17 bytes.
    for (int n = 0; n <= 16; n++) EcrireBits(&e, 0xA5C3u ^ (uint32_t)n, n);
    size_t taille = EcrivainTerminer(&e);
    ASSERT_EQ(taille, (136u + 7) / 8);
    LecteurBits l;
    LecteurInitialiser(&l, octets, taille);
    for (int n = 0; n <= 16; n++) EXPECT_EQ(LireBits(&l, n), (0xA5C3u ^ (uint32_t)n) & ((1u << n) - 1)) << n;
    EXPECT_TRUE(LecteurFiniProprement(&l)) << "padded with 0 bits";

    // Reinitialising the same writer must clear its earlier position and state. Two bytes into a
    // capacity of one then have to be reported as 0.
    EcrivainInitialiser(&e, octets, 1);
    EcrireBits(&e, 0xFFFF, 16);
    EXPECT_EQ(EcrivainTerminer(&e), 0u) << "overflow";
}

// The writer sends whole words at a time; the bytes, and where the output overflows, must be
// those of a writer sending one bit at a time, at every capacity.
TEST(EcrivainBits, WritesAheadLikeABitAtATimeWriter)
{
    uint32_t etat = 4242;
    // Returns 0 to n - 1. Only 24 bits are left after the shift, so n can be at most 2^24; a full
    // 32-bit value therefore takes two draws below.
    auto hasard = [&](uint32_t n) {
        etat = etat * 1103515245u + 12345u;
        return (etat >> 8) % n;
    };
    for (int essai = 0; essai < 2000; essai++) {
        std::vector<uint8_t> attendu;
        size_t bits = 0;
        std::vector<uint8_t> sortie(64, 0xEE);
        // Capacities run from 0 to 39, while up to 19 writes of 31 bits need 74 bytes, so both
        // fitting and overflowing outputs occur. The 64-byte buffer always leaves at least one
        // 0xEE byte after the capacity to look at.
        size_t capacite = hasard(40);
        EcrivainBits e;
        EcrivainInitialiser(&e, sortie.data(), capacite);
        for (int ecriture = (int)hasard(20); ecriture > 0; ecriture--) {
            int n = (int)hasard(32);
            uint32_t v = (uint32_t)hasard(1u << 24) << 8 | (uint32_t)hasard(256);
            EcrireBits(&e, v, n);
            // The reference writer: one bit at a time from the most significant, opening a new
            // zero byte every 8 bits. Bit number 10, for example, goes into byte 1 at shift 7 - 2
            // = 5, and unused low bits stay 0 as padding.
            for (int k = n - 1; k >= 0; k--, bits++) {
                if (bits % 8 == 0) attendu.push_back(0);
                attendu.back() |= (uint8_t)((v >> k & 1) << (7 - bits % 8));
            }
        }
        size_t n = EcrivainTerminer(&e);
        size_t ecrits = attendu.size() < capacite ? attendu.size() : capacite;
        // A stream that fills the capacity exactly is a success; one byte more gives 0. An empty
        // stream also gives 0, so the return value alone does not tell it from an overflow.
        ASSERT_EQ(n, attendu.size() <= capacite ? attendu.size() : 0u) << essai;
        // Checked after an overflow as well: the bytes that did fit must still be the right ones.
        ASSERT_TRUE(std::equal(attendu.begin(), attendu.begin() + (long)ecrits, sortie.begin())) << essai;
        ASSERT_EQ(sortie[ecrits], 0xEE) << essai << ": nothing past the capacity";
    }
}

TEST(CoderRice, IsTheInverseOfDecoderRice)
{
    std::vector<uint32_t> valeurs;
    // The multiplier scatters the values, and the ranges grow in steps: below 8, then below 600,
    // then below 16384, the 2^14 limit of the escape. The adaptive context thus has to follow from
    // small values to large ones.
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
    // The decoder's context must start equal to the encoder's and see the values in the same
    // order, because both sides adapt after each value. One mismatch would misread everything
    // after it.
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
            // Cycling the kind with w + h spreads all six over the sizes without multiplying the
            // run time by six.
            int genre = (w + h) % 6;
            std::vector<uint32_t> t = Tuile(w, h, genre);
            std::vector<uint32_t> attendu(t);
            // The encoders ignore the high byte and the decoders return it as 0, so the expected
            // tile is masked while the encoder gets the raw one.
            for (uint32_t& p : attendu) p &= 0xFFFFFF;
            sortie.assign(t.size(), 0);
            size_t n = CoderCopies(t.data(), w, h, flux.data(), flux.size());
            ASSERT_GT(n, 0u) << w << "x" << h;
            // Both encoders feed one digest, copies before lossless at each size, so reordering
            // the calls or the loops changes it.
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
    // One dimension is bad at a time and the buffer is ample, so a 0 can come only from the size
    // check.
    for (int mauvais : {0, 65, -1}) {
        EXPECT_EQ(CoderCopies(t.data(), mauvais, 4, flux.data(), flux.size()), 0u);
        EXPECT_EQ(CoderCopies(t.data(), 4, mauvais, flux.data(), flux.size()), 0u);
        EXPECT_EQ(CoderSansPerte(t.data(), mauvais, 4, flux.data(), flux.size()), 0u);
        EXPECT_EQ(CoderSansPerte(t.data(), 4, mauvais, flux.data(), flux.size()), 0u);
    }
}

// The 4096 equal pixels must shrink to 7 bytes: an operation byte and 3 colour bytes, then an
// operation byte and a 2-byte count.
TEST(CoderCopies, UsesTheShortOperationsOnAFlatTile)
{
    std::vector<uint32_t> t = Tuile(64, 64, 0);
    uint8_t flux[16];
    // One literal, then a repeat of 4095 with its u16 count.
    ASSERT_EQ(CoderCopies(t.data(), 64, 64, flux, sizeof flux), 7u);
    EXPECT_EQ(flux[0], 0);
    // The operation sits in the top two bits. A low field of 63 here goes with a separate count,
    // stored low byte first: 4095 is 0xFF then 0x0F.
    EXPECT_EQ(flux[4], (1 << 6) | 63);
    EXPECT_EQ(flux[5] | (flux[6] << 8), 4095);
}

namespace {

// Largest difference in any one colour channel, ignoring the high byte. 0x102030 against 0x0E2033
// differs by 2, 0 and 3, so the result is 3. b must be at least as long as a.
uint32_t PlusGrandEcart(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    uint32_t plus = 0;
    for (size_t i = 0; i < a.size(); i++)
        for (int s = 0; s < 24; s += 8) {
            // Subtracting as int matters: unsigned values would wrap when b is the brighter.
            int d = (int)(a[i] >> s & 255) - (int)(b[i] >> s & 255);
            plus = std::max(plus, (uint32_t)(d < 0 ? -d : d));
        }
    return plus;
}

std::string Hex(const uint8_t* d, size_t n)
{
    std::string hex;
    for (size_t i = 0; i < n; i++) {
        char b[3];
        snprintf(b, sizeof b, "%02x", d[i]);
        hex += b;
    }
    return hex;
}

// Sizes fall on and around multiples of 8 and 16, since a DCT block covers 8 pixels, or 16 for
// chroma in 4:2:0.
const int TaillesDct[] = {1, 2, 3, 7, 8, 9, 16, 17, 31, 33, 63, 64};
// 100 and 101 sit on either side of the switch to full chroma: 101 is quality 1 there, and 200 is
// quality 100.
const int QualitesDct[] = {1, 50, 75, 100, 101, 150, 200};

}  // namespace

// Both chroma modes, odd edges and blocks past them: the decoder takes every stream, and full
// chroma at quality 100 (every table entry 1) stays within a few levels.
TEST(CoderDct, DecodesAtEverySizeAndQuality)
{
    std::vector<uint8_t> flux(64 * 64 * 8);
    for (int w : TaillesDct)
        for (int h : TaillesDct)
            for (int q : QualitesDct) {
                std::vector<uint32_t> t = Tuile(w, h, 3), sortie(t.size());
                for (uint32_t& p : t) p &= 0xFFFFFF;
                size_t n = CoderDct(t.data(), w, h, q, flux.data(), flux.size());
                ASSERT_GT(n, 1u) << w << "x" << h << " q" << q;
                EXPECT_EQ(flux[0], q);
                ASSERT_EQ(DecoderDct(flux.data(), n, w, h, sortie.data()), 1) << w << "x" << h << " q" << q;
                if (q == 200) {
                    EXPECT_LE(PlusGrandEcart(sortie, t), 12u) << w << "x" << h;
                }
            }
}

TEST(CoderDct, RefusesBadQualitySizeAndCapacity)
{
    std::vector<uint32_t> t = Tuile(64, 64, 2);
    std::vector<uint8_t> flux(64 * 64 * 8);
    // Each case breaks one condition. The last has room for the quality byte but none for the
    // planes.
    const struct {
        int w, h, q;
        size_t capacite;
    } cas[] = {{64, 64, 0, flux.size()}, {64, 64, 201, flux.size()}, {0, 8, 75, flux.size()}, {8, 65, 75, flux.size()},
               {64, 64, 75, 0},          {64, 64, 75, 8},           {64, 64, 200, 1}};
    for (const auto& c : cas)
        EXPECT_EQ(CoderDct(t.data(), c.w, c.h, c.q, flux.data(), c.capacite), 0u)
            << c.w << "x" << c.h << " q" << c.q << " capacity " << c.capacite;
}

// The cached tables follow the quality: going back to one gives its stream again.
TEST(CoderDct, CachedTablesFollowTheQuality)
{
    std::vector<uint32_t> t = Tuile(40, 24, 3);
    std::vector<uint8_t> a(20000), b(20000), c(20000);
    size_t na = CoderDct(t.data(), 40, 24, 75, a.data(), a.size());
    size_t nb = CoderDct(t.data(), 40, 24, 30, b.data(), b.size());
    // Quality 30 has replaced the cached tables by now, so this call must rebuild those for 75 to
    // match the first stream.
    size_t nc = CoderDct(t.data(), 40, 24, 75, c.data(), c.size());
    ASSERT_GT(na, 0u);
    EXPECT_NE(std::vector<uint8_t>(a.begin(), a.begin() + na), std::vector<uint8_t>(b.begin(), b.begin() + nb));
    EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.begin() + na), std::vector<uint8_t>(c.begin(), c.begin() + nc));
    // Quality 175 is full chroma at 75: the same scaled tables, another stream.
    size_t nd = CoderDct(t.data(), 40, 24, 175, b.data(), b.size());
    EXPECT_GT(nd, na);
}

TEST(CoderDct, StreamsArePinned)
{
    std::vector<uint8_t> flux(64 * 64 * 8);
    Sha256Context empreinte;
    Sha256Init(&empreinte);
    for (int w : TaillesDct)
        for (int q : QualitesDct) {
            // Pairing width w with height 65 - w covers narrow, wide and near-square tiles in one
            // loop; 17 at quality 75 gives a 17 x 48 tile of kind 92 % 6 = 2.
            std::vector<uint32_t> t = Tuile(w, 65 - w, (w + q) % 6);
            size_t n = CoderDct(t.data(), w, 65 - w, q, flux.data(), flux.size());
            ASSERT_GT(n, 0u);
            Sha256Update(&empreinte, flux.data(), (uint32_t)n);
        }
    uint8_t d[32];
    Sha256Final(&empreinte, d);
    EXPECT_EQ(Hex(d, 32), "de8a5a643afe3e4f7191ae45b577ab04733be089a642a783048d7a5d5edc3837");
}

// Black and white 8 x 8 blocks at full chroma and every table entry 1: the DC differences push
// the counter past 16 bits, where it wraps as on the peer. The digest is of the peer's own stream.
TEST(CoderDct, CheckerboardKeepsTheCounterSixteenBits)
{
    std::vector<uint32_t> t(64 * 64), sortie(64 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) t[y * 64 + x] = (x / 8 + y / 8) % 2 ? 0xFFFFFF : 0;
    std::vector<uint8_t> flux(64 * 64 * 8);
    size_t n = CoderDct(t.data(), 64, 64, 200, flux.data(), flux.size());
    ASSERT_EQ(n, 166u);
    uint8_t d[32];
    Sha256Context empreinte;
    Sha256Init(&empreinte);
    Sha256Update(&empreinte, flux.data(), (uint32_t)n);
    Sha256Final(&empreinte, d);
    EXPECT_EQ(Hex(d, 32), "2842993672c8843bea568f19c49a928daf7ba0b6307098babc4d46047449e9d3");
    ASSERT_EQ(DecoderDct(flux.data(), n, 64, 64, sortie.data()), 1);
    // Exact equality is possible because each block is one flat colour: only its DC coefficient is
    // non-zero, and a table entry of 1 loses nothing here.
    EXPECT_EQ(sortie, t);
}

#ifndef _WIN32
// The test peer's decoder, another implementation, reads what these encoders write as the
// same pixels, and its own lossless and DCT encoders write the same bytes.
TEST(Codeurs, ThePeersDecoderReadsTheSamePixels)
{
    // The process id keeps simultaneous runs from overwriting each other's file.
    std::string chemin = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/orvalde-codeurs-" +
                         std::to_string((long)getpid()) + ".bin";
    FILE* f = fopen(chemin.c_str(), "wb");
    ASSERT_TRUE(f);
    std::vector<uint8_t> flux(64 * 64 * 8);
    struct Cas {
        int w, h, codage, q;
        std::vector<uint32_t> t;
        uint16_t plusGrand;
        uint32_t total;
    };
    std::vector<Cas> cas;
    const int tailles[][2] = {{1, 1}, {64, 64}, {17, 5}, {3, 64}, {64, 9}, {33, 31}};
    int tour = 0;
    for (const auto& taille : tailles)
        for (int genre = 0; genre < 6; genre++)
            for (int codage : {2, 3, 4, 4, 4}) {
                // The counter advances for the lossless codings too, though they ignore q. Five
                // codings against seven qualities shift the pairing at each tile: the first gets
                // 75, 100 and 101 for its DCT cases, the next 1, 50 and 75.
                int q = QualitesDct[tour++ % 7];
                // Full chroma at quality 100 has every table entry 1.
                cas.push_back({taille[0], taille[1], codage, q, Tuile(taille[0], taille[1], genre),
                               (uint16_t)(q == 200 ? 12 : 0xFFFF), 0xFFFFFFFFu});
            }
    // The self-check's bounds: a gradient at 75, a thin red line on grey at 190.
    std::vector<uint32_t> degrade(64 * 64), ligne(64 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            degrade[y * 64 + x] = (uint32_t)(4 * x) << 16 | (uint32_t)(4 * y) << 8 | (uint32_t)(255 - 2 * (x + y));
            ligne[y * 64 + x] = x == 31 ? 0xFF0000 : 0x808080;
        }
    cas.push_back({64, 64, 4, 75, degrade, 16, 24575});
    cas.push_back({64, 64, 4, 190, ligne, 40, 0xFFFFFFFFu});
    for (Cas& c : cas) {
        int w = c.w, h = c.h, codage = c.codage, q = c.q;
        std::vector<uint32_t>& t = c.t;
        std::vector<uint32_t> client(t.size());
        // Masked before encoding because this same tile goes into the file, to be compared with
        // pixels whose high byte is 0.
        for (uint32_t& p : t) p &= 0xFFFFFF;
        size_t n = codage == 2   ? CoderCopies(t.data(), w, h, flux.data(), flux.size())
                   : codage == 3 ? CoderSansPerte(t.data(), w, h, flux.data(), flux.size())
                                 : CoderDct(t.data(), w, h, q, flux.data(), flux.size());
        ASSERT_GT(n, 0u);
        int bon = codage == 2   ? DecoderCopies(flux.data(), n, w, h, client.data())
                  : codage == 3 ? DecoderSansPerte(flux.data(), n, w, h, client.data())
                                : DecoderDct(flux.data(), n, w, h, client.data());
        ASSERT_EQ(bon, 1);
        // The test hosts are little-endian.
        uint8_t entete[15] = {(uint8_t)w, 0, (uint8_t)h, 0, (uint8_t)codage};
        uint32_t longueur = (uint32_t)n;
        memcpy(entete + 5, &longueur, 4);
        memcpy(entete + 9, &c.plusGrand, 2);
        memcpy(entete + 11, &c.total, 4);
        fwrite(entete, 1, 15, f);
        fwrite(flux.data(), 1, n, f);
        fwrite(t.data(), 4, t.size(), f);
        fwrite(client.data(), 4, client.size(), f);
    }
    // Closing flushes the buffered records before the script opens the file.
    fclose(f);
    std::string script = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/../test/lire_codeurs.py";
    std::string commande = "python3 " + script + " " + chemin + " 2>&1";
    FILE* p = popen(commande.c_str(), "r");
    ASSERT_TRUE(p);
    std::string sortie;
    char lu[256];
    while (fgets(lu, sizeof lu, p)) sortie += lu;
    // The output has been read to its end first, so the script cannot block on a full pipe. The
    // file is removed only once the script has exited.
    int etat = pclose(p);
    remove(chemin.c_str());
    EXPECT_EQ(etat, 0) << sortie;
    // 6 sizes x 6 kinds x 5 codings make 180 cases, plus the two above. Adding a case means
    // changing this number, which catches a script that stops early yet exits with 0.
    EXPECT_NE(sortie.find("LU 182"), std::string::npos) << sortie;
}
#endif

// A flat screen decodes three zero bits at a time; one channel that changes by one at a single
// pixel must still be read through its own context, wherever it falls.
TEST(Codeurs, LosslessFlatAreaKeepsASinglePixelChange)
{
    const struct {
        int x, y;
        uint32_t ajout;
    } cas[] = {
        {1, 1, 0x010000}, {63, 1, 0x000100}, {1, 63, 0x000001}, {32, 40, 0x010000},
        {32, 40, 0x000100}, {32, 40, 0x000001}, {63, 63, 0x010101}, {5, 2, 0xFF0000},
    };
    std::vector<uint8_t> flux(64 * 64 * 4 + 1024);
    std::vector<uint32_t> sortie(64 * 64);
    for (const auto& c : cas) {
        std::vector<uint32_t> t(64 * 64, 0x808080);
        // The mask drops the carry out of red, which turns the last case into a decrease: 0x808080
        // + 0xFF0000 becomes 0x7F8080, red one lower.
        t[(size_t)c.y * 64 + c.x] = (0x808080 + c.ajout) & 0xFFFFFF;
        size_t n = CoderSansPerte(t.data(), 64, 64, flux.data(), flux.size());
        ASSERT_GT(n, 0u);
        ASSERT_EQ(DecoderSansPerte(flux.data(), n, 64, 64, sortie.data()), 1) << c.x << "," << c.y;
        EXPECT_EQ(sortie, t) << c.x << "," << c.y;
    }
}

// The decoders read ahead a word at a time: a stream cut anywhere, or with a byte too many, is
// refused, without reading outside it.
TEST(Codeurs, CutOrLengthenedStreamsAreRefused)
{
    std::vector<uint8_t> flux(64 * 64 * 4 + 1024);
    std::vector<uint32_t> sortie(64 * 64);
    // Each tile goes through both the lossless and the DCT codec, noise for long streams and an
    // odd-sized gradient for partial blocks.
    const std::vector<uint32_t> bruit = Tuile(64, 64, 2), degrade = Tuile(37, 21, 3);
    const struct {
        const std::vector<uint32_t>* tuile;
        int w, h, qualite;  // quality byte 0: lossless
    } cas[] = {{&bruit, 64, 64, 0}, {&degrade, 37, 21, 0}, {&bruit, 64, 64, 190}, {&degrade, 37, 21, 50}};
    for (const auto& c : cas) {
        size_t n = c.qualite ? CoderDct(c.tuile->data(), c.w, c.h, c.qualite, flux.data(), flux.size())
                             : CoderSansPerte(c.tuile->data(), c.w, c.h, flux.data(), flux.size());
        ASSERT_GT(n, 0u);
        auto decoder = [&](const uint8_t* d, size_t longueur) {
            return c.qualite ? DecoderDct(d, longueur, c.w, c.h, sortie.data())
                             : DecoderSansPerte(d, longueur, c.w, c.h, sortie.data());
        };
        ASSERT_EQ(decoder(flux.data(), n), 1) << c.qualite;
        // Every proper prefix is tried, the empty one included, so the cut falls at each possible
        // point of the decoder's read-ahead.
        for (size_t longueur = 0; longueur < n; longueur++) {
            // An exact-size copy, so that a read past its end is a sanitizer report.
            std::vector<uint8_t> coupe(flux.begin(), flux.begin() + (long)longueur);
            EXPECT_EQ(decoder(coupe.data(), longueur), 0) << c.qualite << " cut to " << longueur << " of " << n;
        }
        std::vector<uint8_t> long1(flux.begin(), flux.begin() + (long)n);
        // The extra byte is 0, the same as padding bits, so the decoder has to check the length
        // rather than just the leftover bits.
        long1.push_back(0);
        EXPECT_EQ(decoder(long1.data(), long1.size()), 0) << c.qualite << " with a byte too many";
    }
}
