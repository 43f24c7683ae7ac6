// The context arithmetic that the screen decoders and encoders share: the adaptive Golomb-Rice
// statistics (A, N), the choice of the Rice parameter and the MED prediction from a pixel's
// neighbours. One copy, so the two sides cannot drift apart; no bit input or output here.
#pragma once

#include <cstdint>

// A is 16-bit: its sums and its halving are modulo 65536, as the sending side keeps it.
struct ContexteRice {
    uint16_t A, N;
};

inline void MettreAJourRice(ContexteRice* contexte, uint32_t valeur)
{
    contexte->A = (uint16_t)(contexte->A + valeur);
    if (++contexte->N == 32) {
        contexte->N = 16;
        contexte->A /= 2;
    }
}

// The same context in one word, A above N, for the codecs' loops: one load and one store a
// value, and A's sums wrap at 16 bits out of the top as they do in ContexteRice.
typedef uint32_t Compact;

inline Compact Compacter(ContexteRice c)
{
    return (uint32_t)c.A << 16 | c.N;
}

inline ContexteRice Deplier(Compact c)
{
    return {(uint16_t)(c >> 16), (uint16_t)c};
}

// MettreAJourRice on a Compact.
inline void MettreAJourCompact(Compact* c, uint32_t valeur)
{
    Compact suivant = *c + (valeur << 16) + 1;
    if ((suivant & 0xFFFF) == 32) suivant = (suivant >> 17) << 16 | 16;
    *c = suivant;
}

// The smallest j >= 0 with N << j >= A (32 for N = 0 below A), from the top bits' places
// instead of a loop, and without branches on A and N, which vary too much to be guessed: with A
// raised to N (which leaves the answer 0), N << e has the top bit of A, so j is e or e + 1.
inline int PlaceDuHaut(uint32_t x)
{
    return 31 ^ __builtin_clz(x);  // a bare instruction where clz takes two
}
inline int DecalageRice(uint32_t a, uint32_t n)
{
    if (n == 0) return a ? 32 : 0;
    a = a > n ? a : n;
    const int e = PlaceDuHaut(a) - PlaceDuHaut(n);
    return e + ((n << e) < a);
}
inline int DecalageRice(const ContexteRice* contexte)
{
    return DecalageRice(contexte->A, contexte->N);
}

// Lossless channels: the smallest k in 0..6 with N << k >= A, else 7.
inline int ParametreSansPerte(uint32_t a, uint32_t n)
{
    const int j = DecalageRice(a, n);
    return j < 7 ? j : 7;
}
inline int ParametreSansPerte(const ContexteRice* contexte)
{
    return ParametreSansPerte(contexte->A, contexte->N);
}

// DCT values: the smallest k in 0..12 with N << (k + 1) >= A, else 13.
inline int ParametreRice(uint32_t a, uint32_t n)
{
    const int j = DecalageRice(a, 2 * n);  // N << (k + 1) is (2N) << k
    return j < 13 ? j : 13;
}
inline int ParametreRice(const ContexteRice* contexte)
{
    return ParametreRice(contexte->A, contexte->N);
}

struct PredictionMed {
    int valeur;
    int classe;  // gradient class 0..3
};

inline PredictionMed PredicteurMed(int a, int b, int c)
{
    int plusGrand = a > b ? a : b, plusPetit = a < b ? a : b;
    PredictionMed p;
    // a + b - c held between min(a, b) and max(a, b) is the median prediction: c at or above
    // both gives the smaller, at or below both the larger. Selects only, no branch.
    int v = a + b - c;
    v = v < plusPetit ? plusPetit : v;
    p.valeur = v > plusGrand ? plusGrand : v;
    int d = (c > a ? c - a : a - c) + (c > b ? c - b : b - c);
    p.classe = (d >= 3) + (d > 8) + (d > 24);  // 0 below 3, 1 to 8, 2 to 24, 3 above
    return p;
}

// The prediction for pixel i = y x largeur + x of one transformed channel: left, above and
// above-left, the first row and column taking the one neighbour they have, the first pixel 128.
inline PredictionMed PredireVoisins(const uint8_t* canal, int i, int x, int y, int largeur)
{
    if (x == 0 && y == 0) return PredicteurMed(128, 128, 128);
    if (y == 0) return PredicteurMed(canal[i - 1], canal[i - 1], canal[i - 1]);
    if (x == 0) return PredicteurMed(canal[i - largeur], canal[i - largeur], canal[i - largeur]);
    return PredicteurMed(canal[i - 1], canal[i - largeur], canal[i - largeur - 1]);
}

// The encoder knows every pixel, so it predicts a whole row of one channel at once: the class
// and the mapped residual (2r for r in 0..127, 511 - 2r for r in 128..255) of each pixel.
inline void PredireLigne(const uint8_t* canal, int y, int largeur, uint8_t* classes, uint8_t* residus)
{
    const int debut = y * largeur;
    auto garder = [&](int i, PredictionMed p) {
        int r = (canal[i] - p.valeur) & 255;
        classes[i] = (uint8_t)p.classe;
        residus[i] = (uint8_t)(r <= 127 ? 2 * r : 511 - 2 * r);
    };
    if (y == 0) {
        for (int x = 0; x < largeur; x++) garder(debut + x, PredireVoisins(canal, debut + x, x, 0, largeur));
        return;
    }
    garder(debut, PredireVoisins(canal, debut, 0, y, largeur));
    for (int i = debut + 1; i < debut + largeur; i++)
        garder(i, PredicteurMed(canal[i - 1], canal[i - largeur], canal[i - largeur - 1]));
}
