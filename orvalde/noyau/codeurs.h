// The tile encoders of the screen protocol, the inverses of DecoderCopies, DecoderSansPerte,
// DecoderDct and DecoderRice. The client never sends screens; the codec's self-check and the benchmark
// use them. They write into the caller's buffer and allocate nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ecran.h"

// Bits from the most significant end; writing past the capacity sets deborde.
// Whole bytes leave several at a time.
struct EcrivainBits {
    uint8_t* sortie;
    size_t capacite, position;
    uint64_t accumulateur;
    int bits;  // pending bits at the low end of the accumulator, 0..31 between writes
    int deborde;
};
void EcrivainInitialiser(EcrivainBits* ecrivain, uint8_t* sortie, size_t capacite);
void EcrireBits(EcrivainBits* ecrivain, uint32_t valeur, int n);  // n 0..31
// Pads the last byte with 0 bits; the bytes written, or 0 when the output overflowed.
size_t EcrivainTerminer(EcrivainBits* ecrivain);

// The inverse of DecoderRice, with its parameter choice and context update (value below 2^14
// when it takes the escape).
void CoderRice(EcrivainBits* ecrivain, ContexteRice* contexte, uint32_t valeur);

// Bytes written, or 0 when width or height is outside 1..64 or the output is too small.
size_t CoderCopies(const uint32_t* tuile, int largeur, int hauteur, uint8_t* sortie, size_t capacite);
size_t CoderSansPerte(const uint32_t* tuile, int largeur, int hauteur, uint8_t* sortie, size_t capacite);
// Encoding 4: the quality byte first (1..100 with chroma 4:2:0, 101..200 full chroma at
// quality - 100), then the Y, Cb and Cr planes. 0 for a bad size or quality, a capacity of 0
// or a too small output. The scaled tables and their reciprocals are kept for the last quality,
// so one thread at a time encodes.
size_t CoderDct(const uint32_t* tuile, int largeur, int hauteur, int qualite, uint8_t* sortie, size_t capacite);
