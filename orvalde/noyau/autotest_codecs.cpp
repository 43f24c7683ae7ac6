/*
 * Runs the screen encoders and decoders against each other and counts the checks that fail. Six 64
 * x 64 images are built first, then coded into the shared flux buffer and decoded into decode,
 * where one check overwrites the result of another. Lossless pairs must give back the exact
 * pixels, the DCT must stay within error bounds, and damaged or mis-sized streams must be refused.
 * The large buffers are static, so two runs must not overlap.
 */
#include "autotest_codecs.h"

#include <cstring>

#include "codeurs.h"
#include "ecran.h"
#include "selftest.h"

namespace {

enum { Cote = 64, Pixels = Cote * Cote, Capacite = 4 * Pixels + 1024 };
enum { Unie, Bandes, Bruit, DegradeBruite, Damier, Rampe, NombreImages };

uint32_t images[NombreImages][Pixels];
uint32_t decode[Pixels];
uint8_t flux[Capacite];

void Compter(int* echecs, bool bon)
{
    if (!bon) ++*echecs;
}

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return (r & 255) << 16 | (g & 255) << 8 | (b & 255);
}

void ConstruireImages(void)
{
    // A fixed seed gives the same noise on each run, so a failure can be reproduced.
    uint32_t etat = 12345;
    for (int y = 0; y < Cote; y++)
        for (int x = 0; x < Cote; x++) {
            int i = y * Cote + x;
            etat = etat * 1103515245u + 12345u;
            // The low bits of a generator modulo 2^32 repeat after short periods, so the bottom
            // eight are dropped.
            uint32_t alea = etat >> 8;
            images[Unie][i] = 0x3C6E9B;
            images[Bandes][i] = (y / 6) % 2 ? 0x2878C8 : 0xE6E6E6;
            images[Bruit][i] = alea & 0xFFFFFF;
            // The noise adds at most 3 to each gradient, so the largest values are 4 * 63 + 3 =
            // 255 and 2 * 126 + 3 = 255, and Rgb's mask cuts nothing.
            images[DegradeBruite][i] = Rgb(4 * x + (alea & 3), 4 * y + (alea >> 2 & 3), 2 * (x + y) + (alea >> 4 & 3));
            images[Damier][i] = ((x / 4 + y / 4) % 2) ? 0xFFFFFF : 0x000000;
            uint32_t v = (uint32_t)(2 * x + 2 * y);
            images[Rampe][i] = Rgb(v, v, v);
        }
}

// The left largeur columns of an image as a largeur x 64 tile.
void Extraire(const uint32_t* image, int largeur, uint32_t* tuile)
{
    for (int y = 0; y < Cote; y++) memcpy(tuile + y * largeur, image + y * Cote, (size_t)largeur * 4);
}

typedef size_t (*Codeur)(const uint32_t*, int, int, uint8_t*, size_t);
typedef int (*Decodeur)(const uint8_t*, size_t, int, int, uint32_t*);

void VerifierSansPerte(int* echecs, Codeur coder, Decodeur decoder)
{
    static uint32_t tuile[Pixels];
    for (const uint32_t* image : images) {
        for (int largeur = 1; largeur <= Cote; largeur++) {
            Extraire(image, largeur, tuile);
            size_t n = coder(tuile, largeur, Cote, flux, Capacite);
            bool bon = n > 0 && decoder(flux, n, largeur, Cote, decode) &&
                       memcmp(decode, tuile, (size_t)largeur * Cote * 4) == 0;
            Compter(echecs, bon);
        }
        // The full-width stream is the base for the refusals: one byte short, one byte long, then
        // widths of 65 and 0. At 65 columns the 4160 pixels would overrun decode, so the decoder
        // has to refuse before it writes that far.
        size_t n = coder(image, Cote, Cote, flux, Capacite);
        if (!n) {
            Compter(echecs, false);
            continue;
        }
        // Gives the extra byte read at n + 1 a known value rather than a leftover of an earlier
        // stream.
        flux[n] = 0;
        Compter(echecs, !decoder(flux, n - 1, Cote, Cote, decode));
        Compter(echecs, !decoder(flux, n + 1, Cote, Cote, decode));
        Compter(echecs, !decoder(flux, n, 65, Cote, decode));
        Compter(echecs, !decoder(flux, n, 0, Cote, decode));
    }
    Compter(echecs, coder(images[Bruit], Cote, Cote, flux, 8) == 0);
}

void VerifierCopiesFausses(int* echecs)
{
    static const struct {
        uint8_t octets[8];
        size_t longueur;
    } faux[] = {
        {{0x40 | 62}, 1},                     // a repeat of 63 pixels
        {{0x00, 1, 2, 3}, 4},                  // one literal pixel where 16 are needed
        {{0x80}, 1},                           // a copy from above in the first row
        {{0x00, 1, 2, 3, 0xC0, 9, 0}, 7},      // a back-reference of distance 9 after one pixel
        {{0x7F, 0xFF, 0xFF}, 3},               // a repeat counted 65535
        {{0x0F, 1}, 2},                        // 16 literal pixels with 1 byte of data
    };
    // 4 x 4 asks for exactly 16 pixels, which is what makes each count, distance or length in the
    // table wrong.
    for (const auto& f : faux) Compter(echecs, !DecoderCopies(f.octets, f.longueur, 4, 4, decode));
}

struct Ecarts {
    uint32_t total, plusGrand;
};

// Sums the absolute differences of the three eight-bit channels; the top byte is ignored. The
// largest total, 4096 * 3 * 255 = 3133440, fits in 32 bits.
Ecarts Comparer(const uint32_t* a, const uint32_t* b)
{
    Ecarts e = {0, 0};
    for (int i = 0; i < Pixels; i++)
        for (int decalage = 0; decalage < 24; decalage += 8) {
            int d = (int)(a[i] >> decalage & 255) - (int)(b[i] >> decalage & 255);
            uint32_t ecart = (uint32_t)(d < 0 ? -d : d);
            e.total += ecart;
            if (ecart > e.plusGrand) e.plusGrand = ecart;
        }
    return e;
}

void VerifierDct(int* echecs)
{
    static uint32_t degrade[Pixels], ligne[Pixels];
    static uint8_t sansPerte[Capacite];
    for (int y = 0; y < Cote; y++)
        for (int x = 0; x < Cote; x++) {
            degrade[y * Cote + x] = Rgb(4 * x, 4 * y, 255 - 2 * (x + y));
            ligne[y * Cote + x] = x == 31 ? 0xFF0000 : 0x808080;
        }
    size_t n = CoderDct(degrade, Cote, Cote, 75, flux, Capacite);
    size_t m = CoderSansPerte(degrade, Cote, Cote, sansPerte, Capacite);
    Compter(echecs, n > 0 && m > 0 && 3 * n < m);
    // The starting value is the worst possible, so a failed coding or decoding also fails the
    // upper bounds. 24575 over 12288 channel values allows an average error just under 2.
    Ecarts e = {~0u, ~0u};
    if (n && DecoderDct(flux, n, Cote, Cote, decode)) e = Comparer(decode, degrade);
    Compter(echecs, e.total <= 24575 && e.plusGrand <= 16);
    Compter(echecs, CoderDct(degrade, Cote, Cote, 0, flux, Capacite) == 0);
    Compter(echecs, CoderDct(degrade, Cote, Cote, 201, flux, Capacite) == 0);
    if (n) {
        flux[n] = 0;
        Compter(echecs, !DecoderDct(flux, n - 1, Cote, Cote, decode));
        Compter(echecs, !DecoderDct(flux, n + 1, Cote, Cote, decode));
        Compter(echecs, !DecoderDct(flux, n, Cote, 32, decode));
        // Left to the end because it spoils the stream; the first byte takes 201, a value CoderDct
        // refuses as a quality.
        flux[0] = 201;
        Compter(echecs, !DecoderDct(flux, n, Cote, Cote, decode));
    }
    // Subsampled chroma smears a one-pixel red line; full chroma keeps it.
    n = CoderDct(ligne, Cote, Cote, 90, flux, Capacite);
    // Here the check wants a large error, so the starting value is zero: a failed decoding must
    // not count as smearing.
    e = {0, 0};
    if (n && DecoderDct(flux, n, Cote, Cote, decode)) e = Comparer(decode, ligne);
    Compter(echecs, n > 0 && e.plusGrand >= 60);
    n = CoderDct(ligne, Cote, Cote, 190, flux, Capacite);
    e = {~0u, ~0u};
    if (n && DecoderDct(flux, n, Cote, Cote, decode)) e = Comparer(decode, ligne);
    Compter(echecs, n > 0 && n <= 8191 && e.plusGrand <= 40);
}

void VerifierEcran(int* echecs)
{
    // An 8 x 4 screen: a runs tile of 16 pixels (1, 2, 3), then a copies tile of one grey
    // literal and a repeat with a u16 count of 15.
    static const uint8_t ecran[40] = {
        3, 2, 0,
        0, 0, 0, 0, 4, 0, 4, 0, 1, 4, 0, 0, 0, 16, 1, 2, 3,
        4, 0, 0, 0, 4, 0, 4, 0, 2, 7, 0, 0, 0, 0x00, 9, 9, 9, 0x7F, 15, 0,
    };
    uint32_t image[8 * 4];
    // The 0xAA fill shows up a pixel that neither tile wrote.
    memset(image, 0xAA, sizeof image);
    RectangleEcran r;
    bool bon = DecoderEcran(ecran, sizeof ecran, image, 8, 4, &r) == 1;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++) bon = bon && image[y * 8 + x] == (x < 4 ? 0x010203u : 0x090909u);
    Compter(echecs, bon && r.gauche == 0 && r.haut == 0 && r.droite == 8 && r.bas == 4);
    uint32_t etroit[7 * 4];
    // The second tile covers columns 4 to 7, so it does not fit a screen 7 wide. The 39-byte
    // stream loses its last byte, and 20 bytes end exactly after the first tile (3 + 17) although
    // two are announced.
    Compter(echecs, !DecoderEcran(ecran, sizeof ecran, etroit, 7, 4, &r));
    Compter(echecs, !DecoderEcran(ecran, 39, image, 8, 4, &r));
    Compter(echecs, !DecoderEcran(ecran, 20, image, 8, 4, &r));
}

void Chronometrer(TempsCodecs* temps)
{
    static const int choisies[4] = {Bandes, Bruit, DegradeBruite, Damier};
    uint64_t debut = TickMicroseconds();
    for (int i : choisies) CoderCopies(images[i], Cote, Cote, flux, Capacite);
    uint64_t apresCopies = TickMicroseconds();
    for (int i : choisies) CoderSansPerte(images[i], Cote, Cote, flux, Capacite);
    uint64_t apresSansPerte = TickMicroseconds();
    for (int i : choisies) CoderDct(images[i], Cote, Cote, 75, flux, Capacite);
    uint64_t fin = TickMicroseconds();
    temps->copies = TickElapsedMicroseconds(debut, apresCopies);
    temps->sansPerte = TickElapsedMicroseconds(apresCopies, apresSansPerte);
    temps->dct = TickElapsedMicroseconds(apresSansPerte, fin);
}

}  // namespace

int AutoTestCodecs(TempsCodecs* temps)
{
    int echecs = 0;
    ConstruireImages();
    VerifierSansPerte(&echecs, CoderCopies, DecoderCopies);
    VerifierSansPerte(&echecs, CoderSansPerte, DecoderSansPerte);
    VerifierCopiesFausses(&echecs);
    VerifierDct(&echecs);
    VerifierEcran(&echecs);
    if (temps) Chronometrer(temps);
    return echecs;
}
