/*
 * Checks the screen-update decoders from the outside in: whole messages of tiles first, then the
 * tile encodings one by one, then the parts they rest on, such as the predictor, the Rice
 * parameters, the inverse DCT and the bit reader. Small helpers assemble messages byte by byte and
 * decode them into buffers filled with 0xDEAD beforehand. Expected results are either worked by
 * hand or come from a slow reference written out inside the test. The pseudo-random cases start
 * from fixed seeds, so a failing block or read comes back with the same number on the next run.
 */
#include "ecran.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

const double Pi = 3.14159265358979323846, RacineDemi = 0.70710678118654752440;

typedef std::vector<uint8_t> Octets;

// A tile is a 13-byte header, then its data: x, y, w and h as 16-bit values low byte first, the
// encoding, and a 32-bit data length. The length is taken from donnees, so a test that needs a
// false one patches the finished bytes.
Octets Tuile(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t codage, const Octets& donnees)
{
    Octets t = {(uint8_t)x, (uint8_t)(x >> 8), (uint8_t)y, (uint8_t)(y >> 8), (uint8_t)w, (uint8_t)(w >> 8),
                (uint8_t)h, (uint8_t)(h >> 8), codage};
    uint32_t n = (uint32_t)donnees.size();
    // Low byte first: 300 bytes of data give 2C 01 00 00.
    for (int k = 0; k < 4; k++) t.push_back((uint8_t)(n >> (8 * k)));
    t.insert(t.end(), donnees.begin(), donnees.end());
    return t;
}

Octets Ecran(const std::vector<Octets>& tuiles)
{
    // Three bytes come before the tiles: a 3, then the tile count low byte first. The first tile
    // thus starts at offset 3 and its data length at 3 + 9.
    Octets m = {3, (uint8_t)tuiles.size(), (uint8_t)(tuiles.size() >> 8)};
    for (const Octets& t : tuiles) m.insert(m.end(), t.begin(), t.end());
    return m;
}

// A caller that passes image must have sized it to at least w * h pixels; without one, a buffer of
// exactly that size is used and dropped.
int Decoder(const Octets& m, uint32_t w, uint32_t h, std::vector<uint32_t>* image = nullptr, RectangleEcran* r = nullptr)
{
    std::vector<uint32_t> local(w * h, 0xDEAD);
    RectangleEcran rl;
    return DecoderEcran(m.data(), m.size(), image ? image->data() : local.data(), w, h, r ? r : &rl);
}

int Copies(const Octets& d, int w, int h, std::vector<uint32_t>* sortie = nullptr)
{
    // Room for a full 64 x 64 tile whatever w and h are, since a stream under test may try to
    // produce more pixels than the tile holds.
    std::vector<uint32_t> t(64 * 64, 0xDEAD);
    int r = DecoderCopies(d.data(), d.size(), w, h, t.data());
    // The tile's rows lie one after the other with no gap, so its pixels are the first w * h. That
    // product must stay within 4096 when sortie is given.
    if (sortie) *sortie = std::vector<uint32_t>(t.begin(), t.begin() + w * h);
    return r;
}

}  // namespace

TEST(DecoderEcran, EdgeTable)
{
    // Each refusal sits next to a limit. At x = 63 a width of 1 ends at 64 and fits, a width of 2
    // ends at 65 and does not. The tile 65 wide is tried on a screen of 128, so only the limit on
    // tile width can refuse it. In encoding 1 a run is a count and three colour bytes, and the
    // counts must add up to w * h exactly: 1 + 1 fills two pixels, 3 is too many, a single 1 too
    // few, and a run of 0 is refused even when the next run fills the tile.
    struct Cas {
        const char* quoi;
        Octets message;
        uint32_t w, h;
        int bon;
    } cas[] = {
        {"no tile", Ecran({}), 64, 64, 1},
        {"trailing byte", [] { Octets m = Ecran({}); m.push_back(0); return m; }(), 64, 64, 0},
        {"two bytes", {3, 0}, 64, 64, 0},
        {"last column", Ecran({Tuile(63, 0, 1, 1, 0, {1, 2, 3})}), 64, 64, 1},
        {"past the right", Ecran({Tuile(63, 0, 2, 1, 0, {1, 2, 3, 4, 5, 6})}), 64, 64, 0},
        {"past the bottom", Ecran({Tuile(0, 63, 1, 2, 0, {1, 2, 3, 4, 5, 6})}), 64, 64, 0},
        {"x at the width", Ecran({Tuile(64, 0, 1, 1, 0, {1, 2, 3})}), 64, 64, 0},
        {"width 65", Ecran({Tuile(0, 0, 65, 1, 1, {65, 1, 2, 3})}), 128, 64, 0},
        {"width 0", Ecran({Tuile(0, 0, 0, 1, 1, {1, 1, 2, 3})}), 64, 64, 0},
        {"encoding 5", Ecran({Tuile(0, 0, 1, 1, 5, {1, 2, 3})}), 64, 64, 0},
        {"raw short", Ecran({Tuile(0, 0, 1, 1, 0, {1, 2})}), 64, 64, 0},
        {"run past the tile", Ecran({Tuile(0, 0, 2, 1, 1, {3, 1, 2, 3})}), 64, 64, 0},
        {"runs fill", Ecran({Tuile(0, 0, 2, 1, 1, {1, 1, 2, 3, 1, 4, 5, 6})}), 64, 64, 1},
        {"run of 0", Ecran({Tuile(0, 0, 2, 1, 1, {0, 1, 2, 3, 2, 4, 5, 6})}), 64, 64, 0},
        {"runs short", Ecran({Tuile(0, 0, 2, 1, 1, {1, 1, 2, 3})}), 64, 64, 0},
    };
    for (const Cas& c : cas) EXPECT_EQ(Decoder(c.message, c.w, c.h), c.bon) << c.quoi;
}

// The data starts at offset 3 + 13 = 16. In 32 bits 16 + 0xFFFFFFFD wraps to 13, which would look
// as if it ended inside the 19-byte message, so the length has to be compared without such a sum.
TEST(DecoderEcran, LengthNearTwoToThe32DoesNotWrap)
{
    Octets m = Ecran({Tuile(0, 0, 1, 1, 0, {1, 2, 3})});
    m[3 + 9] = 0xFD;  // data length 0xFFFFFFFD
    m[3 + 10] = m[3 + 11] = m[3 + 12] = 0xFF;
    EXPECT_EQ(Decoder(m, 64, 64), 0);
}

TEST(DecoderEcran, FortyByteUpdateOfTwoTiles)
{
    // 3 + (13 + 4) + (13 + 7) = 40 bytes. The first tile is one run of 16 pixels; the second is
    // one literal pixel, then 0x7F, a repeat whose count, 15, follows in 16 bits: 1 + 15 = 16.
    Octets m = Ecran({Tuile(0, 0, 4, 4, 1, {16, 1, 2, 3}), Tuile(4, 0, 4, 4, 2, {0x00, 9, 9, 9, 0x7F, 15, 0})});
    ASSERT_EQ(m.size(), 40u);
    std::vector<uint32_t> image(8 * 4, 0xDEAD);
    RectangleEcran r;
    ASSERT_EQ(Decoder(m, 8, 4, &image, &r), 1);
    // The first colour byte lands in bits 16-23: 1, 2, 3 reads as 0x010203.
    EXPECT_EQ(image[0], 0x010203u);
    EXPECT_EQ(image[8 * 3 + 3], 0x010203u);
    EXPECT_EQ(image[4], 0x090909u);
    EXPECT_EQ(image[8 * 3 + 7], 0x090909u);
    // The rectangle covers both tiles, with its right and bottom edges exclusive: the second tile
    // starts at x = 4 and is 4 wide, so droite is 8.
    EXPECT_EQ(r.gauche, 0);
    EXPECT_EQ(r.haut, 0);
    EXPECT_EQ(r.droite, 8);
    EXPECT_EQ(r.bas, 4);
    EXPECT_EQ(Decoder(m, 7, 4), 0) << "a screen 7 wide";
    EXPECT_EQ(Decoder(Octets(m.begin(), m.begin() + 39), 8, 4), 0);
    std::vector<uint32_t> partiel(8 * 4, 0xDEAD);
    // 20 bytes are the message header and the whole first tile, while the count still announces
    // two. Decoding fails at the second tile, after the first has already been drawn, so a caller
    // that gets 0 may hold a partly updated image.
    EXPECT_EQ(Decoder(Octets(m.begin(), m.begin() + 20), 8, 4, &partiel), 0);
    EXPECT_EQ(partiel[0], 0x010203u) << "tiles before the bad one stay";
}

TEST(DecoderEcran, NoTileLeavesTheRectangleEmpty)
{
    RectangleEcran r;
    std::vector<uint32_t> image(64 * 64);
    ASSERT_EQ(Decoder(Ecran({}), 64, 64, &image, &r), 1);
    // Only the order of the two sides is checked: a caller can tell an empty rectangle by gauche
    // >= droite, whatever the coordinates are.
    EXPECT_GE(r.gauche, r.droite);
}

TEST(DecoderCopies, HandMadeStreams)
{
    // The top two bits of a header byte choose the operation: 00 literal pixels, 01 repeat, 10
    // copy from the row above, 11 back reference with a 16-bit distance. For a repeat the low six
    // bits hold the count less one, so 0x40 | 15 makes 16 pixels and fills a 4 x 4 tile; 63 there
    // means that a 16-bit count follows. A stream has to fill the tile exactly, with no byte left,
    // and a copy may not reach before the first pixel, hence the refusals in the first row and at
    // distances of 0, 2 and 9.
    struct Cas {
        const char* quoi;
        Octets donnees;
        int w, h, bon;
    } cas[] = {
        {"repeat first: black", {0x40 | 15}, 4, 4, 1},
        {"repeat of 63", {0x40 | 62}, 4, 4, 0},
        {"single literal for 16", {0x00, 1, 2, 3}, 4, 4, 0},
        {"above in the first row", {0x00, 1, 2, 3, 0x80 | 14}, 16, 1, 0},
        {"above from the second row", {0x40 | 3, 0x80 | 3}, 4, 2, 1},
        {"distance 0", {0x00, 1, 2, 3, 0xC0 | 13, 0, 0}, 4, 4, 0},
        {"distance 2 after 1", {0x00, 1, 2, 3, 0xC0 | 13, 2, 0}, 4, 4, 0},
        {"distance 9 after one", {0x00, 1, 2, 3, 0xC0, 9, 0}, 4, 4, 0},
        {"u16 count 65535", {0x40 | 63, 0xFF, 0xFF}, 4, 4, 0},
        {"u16 count 0", {0x40 | 63, 0, 0}, 4, 4, 0},
        {"u16 count 16", {0x40 | 63, 16, 0}, 4, 4, 1},
        {"literal of 16 with 1 byte", {0x0F, 1}, 4, 4, 0},
        {"count missing", {0x40 | 63, 16}, 4, 4, 0},
        {"distance missing", {0x00, 1, 2, 3, 0xC0 | 13, 1}, 4, 4, 0},
        {"byte after the fill", {0x40 | 15, 0x00}, 4, 4, 0},
        {"width 65", {0x40}, 65, 1, 0},
    };
    for (const Cas& c : cas) EXPECT_EQ(Copies(c.donnees, c.w, c.h), c.bon) << c.quoi;
}

TEST(DecoderCopies, OverlappingBackReferenceRepeatsAPattern)
{
    std::vector<uint32_t> t;
    // Two literals, then 14 pixels from a distance of 2: 2 + 14 = 16. The source runs into pixels
    // this same copy writes, so it has to go forward one pixel at a time; a block copy would read
    // pixels not yet written.
    Octets d = {0x01, 1, 1, 1, 2, 2, 2, 0xC0 | 63, 14, 0, 2, 0};
    ASSERT_EQ(Copies(d, 4, 4, &t), 1);
    for (int i = 0; i < 16; i++) EXPECT_EQ(t[i], i % 2 ? 0x020202u : 0x010101u) << i;
    Octets soixanteQuatre = {0x3F};
    // The first byte of each pixel is its index. If two bytes were taken as a count after 0x3F,
    // the later pixels would shift and the last would not read 63.
    for (int i = 0; i < 64; i++) soixanteQuatre.insert(soixanteQuatre.end(), {(uint8_t)i, 0, 0});
    ASSERT_EQ(Copies(soixanteQuatre, 8, 8, &t), 1) << "header 0x3F is 64 literals, no count";
    EXPECT_EQ(t[63], 0x3F0000u);
}

TEST(DecoderSansPerte, EscapeAndLeftoverBits)
{
    // One pixel (228, 228, 228): channel 0 residual 100, f = 200 is past 15 << 2 so it escapes
    // (16 ones, 8 bits); channels 1 and 2 are f = 0 with k = 2. 30 bits, two zero pad bits.
    Octets d = {0xFF, 0xFF, 0xC8, 0x00};
    uint32_t t[64 * 64];
    ASSERT_EQ(DecoderSansPerte(d.data(), d.size(), 1, 1, t), 1);
    EXPECT_EQ(t[0], 0xE4E4E4u);
    d[3] = 0x01;
    EXPECT_EQ(DecoderSansPerte(d.data(), d.size(), 1, 1, t), 0) << "a 1 in the leftover bits";
    d[3] = 0x00;
    d.push_back(0);
    EXPECT_EQ(DecoderSansPerte(d.data(), d.size(), 1, 1, t), 0) << "a byte left over";
    // Three bytes are used up by channel 0 alone, 16 + 8 bits, so the reader runs dry at channel
    // 1.
    EXPECT_EQ(DecoderSansPerte(d.data(), 3, 1, 1, t), 0) << "underrun";
}

TEST(PredicteurMed, PredictionAndClass)
{
    // The first three rows take the three branches of the predictor: c above both neighbours gives
    // the smaller, c below both gives the larger, and c between them gives a + b - c, here 10 + 20
    // - 15 = 15. The classes agree with an activity of |a - c| + |b - c|: 0 and 1 give class 0, 4
    // gives 1, 10 to 24 give 2, and 30 gives 3.
    struct Cas {
        int a, b, c, valeur, classe;
    } cas[] = {{10, 20, 30, 10, 3}, {10, 20, 5, 20, 2}, {10, 20, 15, 15, 2}, {8, 12, 10, 10, 1}, {7, 7, 7, 7, 0}, {8, 9, 8, 9, 0}, {0, 24, 12, 12, 2}};
    for (const Cas& c : cas) {
        PredictionMed p = PredicteurMed(c.a, c.b, c.c);
        EXPECT_EQ(p.valeur, c.valeur);
        EXPECT_EQ(p.classe, c.classe);
    }
}

// A is 16-bit: sums wrap before the halving, as on the sending side.
TEST(MettreAJourRice, CounterWrapsAtSixteenBits)
{
    // When N reaches 32 it goes back to 16 and A is halved. 40000 + 30000 = 70000 wraps to 4464
    // and halves to 2232; halving the unwrapped sum would give 35000 and lead to other parameters
    // from there on. An odd sum rounds down: 101 gives 50.
    struct Cas {
        uint16_t a, n;
        uint32_t valeur;
        uint16_t apresA, apresN;
    } cas[] = {{4, 1, 7, 11, 2}, {65530, 5, 10, 4, 6}, {40000, 31, 30000, 2232, 16}, {65535, 31, 0, 32767, 16}, {100, 31, 1, 50, 16}};
    for (const Cas& c : cas) {
        ContexteRice r = {c.a, c.n};
        MettreAJourRice(&r, c.valeur);
        EXPECT_EQ(r.A, c.apresA) << c.a << " + " << c.valeur;
        EXPECT_EQ(r.N, c.apresN) << c.a << " + " << c.valeur;
    }
}

// The Rice parameters come from leading zeros; over every A and N they are those of the
// step-by-step search.
TEST(ParametreRice, LeadingZerosGiveTheSearchsParameter)
{
    for (uint32_t a = 0; a < 65536; a++)
        for (uint32_t n = 0; n < 32; n++) {
            ContexteRice c;
            c.A = (uint16_t)a;
            c.N = (uint16_t)n;
            // For a = 100 and n = 5, the lossless search stops at 5, as 5 << 5 = 160 is the first
            // value not below 100; the DCT search compares one shift further and stops at 4. With
            // n = 0 the shifted value stays 0, so any a above 0 runs to the caps of 7 and 13.
            int sansPerte = 0, dct = 0;
            while (sansPerte < 7 && (n << sansPerte) < a) sansPerte++;
            while (dct < 13 && (n << (dct + 1)) < a) dct++;
            ASSERT_EQ(ParametreSansPerte(&c), sansPerte) << a << " " << n;
            ASSERT_EQ(ParametreRice(&c), dct) << a << " " << n;
        }
}

TEST(DecoderDct, QualityBytesAndTables)
{
    uint32_t t[64 * 64];
    for (uint8_t q : {0, 201}) {
        // The two bytes after q are those of the hand-worked block below, which decodes at quality
        // 50, so only the quality byte can be the cause of the refusal.
        Octets d = {q, 0x20, 0x00};
        EXPECT_EQ(DecoderDct(d.data(), d.size(), 8, 8, t), 0) << (int)q;
    }
    uint16_t table[64];
    // Quality 50 gives the base tables, 0 for luminance and 1 for chroma. Quality 25 scales by
    // 5000 / 25 = 200 percent, so 16 becomes 32. At the ends the entries are held within 1 to 255;
    // a step of 0 at quality 100 would wipe out its coefficient.
    TableQuantification(50, 0, table);
    EXPECT_EQ(table[0], 16);
    EXPECT_EQ(table[63], 99);
    TableQuantification(50, 1, table);
    EXPECT_EQ(table[0], 17);
    TableQuantification(100, 0, table);
    for (uint16_t v : table) EXPECT_EQ(v, 1);
    TableQuantification(1, 0, table);
    EXPECT_EQ(table[0], 255) << "quality 1 (byte 101): 5000 x 16 clamps";
    TableQuantification(25, 0, table);
    EXPECT_EQ(table[0], 32);
}

TEST(DecoderDct, DcOnlyBlockWorkedByHand)
{
    // Quality 50, an 8 x 8 tile: luminance DC difference +1 (Rice k 3: 0 010), no AC (k 2:
    // 0 00); both 4 x 4 chroma planes DC 0 and no AC (0 000, 0; then 0 00, 0). Coefficient 16:
    // rows (16 x 2896 + 512) >> 10 = 45, columns ((45 x 2896 + 32768) >> 16) + 128 = 130.
    Octets d = {50, 0x20, 0x00};
    uint32_t t[64 * 64];
    ASSERT_EQ(DecoderDct(d.data(), d.size(), 8, 8, t), 1);
    // A lone DC gives a flat block, and with both chroma planes at zero the three channels equal
    // the luminance: 130 is 0x82.
    for (int i = 0; i < 64; i++) ASSERT_EQ(t[i], 0x828282u) << i;
    d[2] = 0x01;
    EXPECT_EQ(DecoderDct(d.data(), d.size(), 8, 8, t), 0) << "a 1 in the leftover bits";
}

TEST(DecoderDct, IntegerIdctWithinOneOfFloatingPoint)
{
    uint32_t etat = 12345;
    for (int essai = 0; essai < 200; essai++) {
        int32_t c[64];
        for (int i = 0; i < 64; i++) {
            etat = etat * 1103515245u + 12345u;
            // The DC spans +/-1000 and the other coefficients shrink row by row, from +/-200 in
            // row 0 to +/-25 in row 7.
            int limite = i == 0 ? 1000 : 200 / (1 + i / 8);
            // The upper half of the state is used because the low bits of such a generator repeat
            // after short periods.
            c[i] = (int32_t)((etat >> 16) % (2 * limite + 1)) - limite;
        }
        uint8_t sortie[64];
        IdctBloc(c, sortie, 8);
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < 8; x++) {
                double s = 0;
                for (int v = 0; v < 8; v++)
                    for (int u = 0; u < 8; u++)
                        s += (u ? 1 : RacineDemi) * (v ? 1 : RacineDemi) * c[8 * v + u] * cos((2 * x + 1) * u * Pi / 16) *
                             cos((2 * y + 1) * v * Pi / 16);
                // The usual scaling of the 8 x 8 transform: a lone DC of 1000 gives 1000 x 0.5 / 4
                // + 128 = 253. The result is left unrounded, which is part of why the check below
                // allows a difference of 1.
                double attendu = s / 4 + 128;
                attendu = attendu < 0 ? 0 : attendu > 255 ? 255 : attendu;
                EXPECT_NEAR(sortie[8 * y + x], attendu, 1.0) << essai;
            }
        }
    }
}

// The sums exactly as written out: full products, 64-bit columns. The inverse DCT's short forms
// (a row of only its DC, rows of zeros after the last non-zero one) must give the same bytes.
TEST(DecoderDct, IdctShortFormsGiveTheFullProductsBytes)
{
    auto reference = [](const int32_t c[64], uint8_t sortie[64]) {
        int32_t tmp[64];
        for (int v = 0; v < 8; v++)
            for (int x = 0; x < 8; x++) {
                int64_t s = 0;
                for (int n = 0; n < 8; n++) s += (int64_t)c[8 * v + n] * TableDct[n][x];
                // The table holds cosines times 4096 (2896 for the DC), so a row sum has 12
                // fraction bits and keeps 2 after this shift. The final shift by 16 removes those
                // 2, the 12 of the column pass and the division by 4. Adding half the divisor
                // first rounds to nearest.
                tmp[8 * v + x] = (int32_t)((s + 512) >> 10);
            }
        for (int x = 0; x < 8; x++)
            for (int y = 0; y < 8; y++) {
                int64_t s = 0;
                for (int v = 0; v < 8; v++) s += (int64_t)tmp[8 * v + x] * TableDct[v][y];
                int p = (int)((s + 32768) >> 16) + 128;
                sortie[8 * y + x] = (uint8_t)(p < 0 ? 0 : p > 255 ? 255 : p);
            }
    };
    uint32_t etat = 12345;
    auto hasard = [&](uint32_t n) {
        etat = etat * 1103515245u + 12345u;
        return (etat >> 8) % n;
    };
    for (int essai = 0; essai < 4000; essai++) {
        int32_t c[64] = {0};
        int genre = essai % 6;
        // 0: DC only, 1: row 0 only, 2: DCs of some rows only, 3: one coefficient anywhere,
        // 4: sparse, 5: full; every fourth block at the bounds of +/-2560.
        int32_t limite = essai % 4 == 3 ? 2560 : 1 + (int32_t)hasard(2560);
        // At the bounds a coin toss picks the sign of exactly 2560. Otherwise the value is spread
        // over -limite to limite and may be 0, so a chosen position can still be empty.
        auto valeur = [&] { return essai % 4 == 3 ? (hasard(2) ? limite : -limite) : (int32_t)hasard(2 * limite + 1) - limite; };
        for (int i = 0; i < 64; i++) {
            bool pris = genre == 0 ? i == 0
                        : genre == 1 ? i < 8
                        : genre == 2 ? i % 8 == 0 && hasard(2)
                        : genre == 3 ? false
                        : genre == 4 ? hasard(8) == 0
                                     : true;
            if (pris) c[i] = valeur();
        }
        if (genre == 3) c[hasard(64)] = valeur();
        uint8_t attendu[64], obtenu[64];
        reference(c, attendu);
        IdctBloc(c, obtenu, 8);
        // Compared byte for byte with no tolerance: a short form that rounds differently by 1
        // fails here.
        ASSERT_EQ(0, memcmp(attendu, obtenu, 64)) << "block " << essai;
    }
}

// The reader takes bytes ahead; what it yields, when it underruns and whether it ends cleanly
// must be those of a reader taking one bit at a time, at every length and mix of reads.
TEST(LecteurBits, ReadsAheadLikeABitAtATimeReader)
{
    uint32_t etat = 777;
    auto hasard = [&](uint32_t n) {
        etat = etat * 1103515245u + 12345u;
        return (etat >> 8) % n;
    };
    for (int essai = 0; essai < 3000; essai++) {
        // 0 to 23 bytes, so the empty stream comes up too.
        Octets d(hasard(24));
        // Runs of ones too, so that long codes and escapes come up.
        for (uint8_t& o : d) o = hasard(3) ? (uint8_t)hasard(256) : 0xFF;
        size_t pris = 0;  // bits the model has taken
        int sous = 0;
        auto bit = [&] {
            // pris goes on counting past the end. A bit read there is 0 and sets sous, which stays
            // set for the rest of the stream. Bits come from the top of each byte down.
            size_t i = pris++;
            if (i >= 8 * d.size()) {
                sous = 1;
                return 0u;
            }
            return (uint32_t)(d[i / 8] >> (7 - i % 8)) & 1;
        };
        auto bits = [&](int n) {
            uint32_t v = 0;
            for (int k = 0; k < n; k++) v = v << 1 | bit();
            return v;
        };
        LecteurBits l;
        LecteurInitialiser(&l, d.data(), d.size());
        ContexteRice contexte;
        contexte.A = (decltype(contexte.A))(1 + hasard(400));
        contexte.N = (decltype(contexte.N))(1 + hasard(31));
        // The model adapts its own copy by hand, so an error in the decoder's update shows up in a
        // later read.
        ContexteRice modele = contexte;
        for (int lecture = 0; lecture < 40; lecture++) {
            if (hasard(2)) {
                int n = (int)hasard(17);
                ASSERT_EQ(LireBits(&l, n), bits(n)) << essai << " read " << lecture;
            } else {
                int k = 0;
                while (k < 13 && (modele.N << (k + 1)) < modele.A) k++;
                // Fewer than 16 ones are closed by a zero, which the failing bit() call takes. At
                // 16 the loop stops before reading another bit, so no closing zero is taken and 14
                // plain bits follow. With k = 2, the bits 1110 01 give 3 x 4 + 1 = 13.
                uint32_t m = 0;
                while (m < 16 && bit()) m++;
                uint32_t v = m < 16 ? (m << k) | bits(k) : bits(14);
                modele.A += v;
                if (++modele.N == 32) {
                    modele.N = 16;
                    modele.A /= 2;
                }
                ASSERT_EQ(DecoderRice(&l, &contexte), v) << essai << " read " << lecture;
            }
            ASSERT_EQ(l.sousCourant, sous) << essai << " read " << lecture;
            size_t reste = 8 * d.size() - pris;
            // reste means something only while sous is 0; after an underrun the subtraction has
            // wrapped, so sous is tested first. Testing reste == 0 before d.back() keeps an empty
            // vector from being asked for its last byte. With 3 bits left, the mask 7 requires
            // those three to be zero.
            bool propre = !sous && reste < 8 && (reste == 0 || (d.back() & ((1u << reste) - 1)) == 0);
            ASSERT_EQ(LecteurFiniProprement(&l), propre ? 1 : 0) << essai << " read " << lecture;
        }
    }
}
