// Screen updates: an Ecran is a list of tiles of at most 64 x 64 pixels, each raw, in colour
// runs, in copies, lossless predictive or DCT coded. Every bound is checked; one bad tile
// rejects the whole update.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rice.h"

struct RectangleEcran {
    int32_t gauche, haut, droite, bas;  // empty when gauche is not below droite
};

// Bits from the most significant end; reading past the data sets sousCourant and yields 0.
// Whole bytes are taken ahead, a machine word at a time away from the end of the data; past the
// end the accumulator fills with zero bytes, and the bits read tell whether it underran.
struct LecteurBits {
    const uint8_t* donnees;
    size_t longueur, position;  // position: bytes taken into the accumulator, zeros past the end too
    size_t accumulateur;        // unread bits at its top: 64 on 64-bit targets, 32 on 32-bit ones
    int bits;                   // how many, fewer than its width
    int sousCourant;            // set by LireBits and DecoderRice
};
void LecteurInitialiser(LecteurBits* lecteur, const uint8_t* donnees, size_t longueur);
uint32_t LireBits(LecteurBits* lecteur, int n);  // n 0..16
// Every byte used and the leftover low bits of the last one zero.
int LecteurFiniProprement(const LecteurBits* lecteur);

uint32_t DecoderRice(LecteurBits* lecteur, ContexteRice* contexte);

enum { CoteTuile = 64 };

// Each fills a width x height tile in raster order; 1 when exactly filled with every byte used.
int DecoderCopies(const uint8_t* donnees, size_t longueur, int largeur, int hauteur, uint32_t* tuile);
int DecoderSansPerte(const uint8_t* donnees, size_t longueur, int largeur, int hauteur, uint32_t* tuile);
int DecoderDct(const uint8_t* donnees, size_t longueur, int largeur, int hauteur, uint32_t* tuile);

// message starts with its type byte (3). Tiles decoded before a bad one stay in the image.
int DecoderEcran(const uint8_t* message, size_t longueur, uint32_t* image, uint32_t largeurEcran,
                 uint32_t hauteurEcran, RectangleEcran* rectangle);

// The integer inverse DCT of one 8 x 8 block (coefficients in natural order, each of magnitude
// at most 2560, as the decoder's bounds give), clamped to 0..255.
void IdctBloc(const int32_t coefficients[64], uint8_t* sortie, int pas);

// T[n][x] = 4096 C(n) cos((2x + 1) n pi / 16), rounded: both DCT directions use it.
inline constexpr int32_t TableDct[8][8] = {
    {2896, 2896, 2896, 2896, 2896, 2896, 2896, 2896},
    {4017, 3406, 2276, 799, -799, -2276, -3406, -4017},
    {3784, 1567, -1567, -3784, -3784, -1567, 1567, 3784},
    {3406, -799, -4017, -2276, 2276, 4017, 799, -3406},
    {2896, -2896, -2896, 2896, 2896, -2896, -2896, 2896},
    {2276, -4017, 799, 3406, -3406, -799, 4017, -2276},
    {1567, -3784, 3784, -1567, -1567, 3784, -3784, 1567},
    {799, -2276, 3406, -4017, 4017, -3406, 2276, -799},
};
// The Rice contexts of one DCT plane (the two chrominance planes share theirs).
struct ContextesPlan {
    ContexteRice dc, nombre, course[3], niveau[4];
};
void InitialiserContextesDct(ContextesPlan* contextes, int chroma);

// The scaled Annex K table for a quality 1..100 (chrominance when chroma is 1).
void TableQuantification(int qualite, int chroma, uint16_t table[64]);
// The largest quantised magnitude for each entry of a table, 2560 / entry, without dividing.
void PlafondsQuantification(const uint16_t table[64], uint16_t plafonds[64]);
// The T.81 zigzag order: OrdreZigzag[u] is the natural index of zigzag position u. Known to the
// compiler, so that gathers through it become fixed moves.
inline constexpr uint8_t OrdreZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};
