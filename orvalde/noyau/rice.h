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

// Lossless channels: the smallest k in 0..6 with N << k >= A, else 7.
inline int ParametreSansPerte(const ContexteRice* contexte)
{
    int k = 0;
    while (k < 7 && (contexte->N << k) < contexte->A) k++;
    return k;
}

// DCT values: the smallest k in 0..12 with N << (k + 1) >= A, else 13.
inline int ParametreRice(const ContexteRice* contexte)
{
    int k = 0;
    while (k < 13 && (contexte->N << (k + 1)) < contexte->A) k++;
    return k;
}

struct PredictionMed {
    int valeur;
    int classe;  // gradient class 0..3
};

inline PredictionMed PredicteurMed(int a, int b, int c)
{
    int plusGrand = a > b ? a : b, plusPetit = a < b ? a : b;
    PredictionMed p;
    if (c >= plusGrand)
        p.valeur = plusPetit;
    else if (c <= plusPetit)
        p.valeur = plusGrand;
    else
        p.valeur = a + b - c;
    int d = (c > a ? c - a : a - c) + (c > b ? c - b : b - c);
    p.classe = d < 3 ? 0 : d <= 8 ? 1 : d <= 24 ? 2 : 3;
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
