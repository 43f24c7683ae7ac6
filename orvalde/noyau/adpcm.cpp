/*
 * Packs 16-bit samples into 4-bit codes and back, block by block. AdpcmTaille checks the frame and
 * channel counts for both directions and fixes the exact block size. Coder and decoder advance
 * through the same PasAdpcm, so the coder tracks the very values the decoder will rebuild. The
 * coder carries its state between blocks in etats, while the decoder restarts from each block's
 * header and keeps nothing.
 */
#include "adpcm.h"

const int16_t PasTableAdpcm[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Indexed by the code's low three bits: magnitudes 0 to 3 shrink the step by one entry, 4 to 7
// grow it.
const int8_t IndexTableAdpcm[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

namespace {

int32_t Borne(int32_t v, int32_t bas, int32_t haut)
{
    return v < bas ? bas : (v > haut ? haut : v);
}

}  // namespace

size_t AdpcmTaille(uint32_t trames, uint32_t canaux)
{
    if (trames < 1 || trames > 4096 || (canaux != 1 && canaux != 2))
        return 0;
    // The codes round up to a whole byte: 3 mono frames take 3 + (3 + 1) / 2 = 5 bytes.
    return 3 * canaux + (trames * canaux + 1) / 2;
}

// Example from predictor 0 and index 0 with code 7: the step is 7, so the difference is 0 + 7 + 3
// + 1 = 11, and the index becomes 8.
void PasAdpcm(int32_t& predicteur, int32_t& index, uint8_t code)
{
    int32_t pas = PasTableAdpcm[Borne(index, 0, 88)];
    int32_t difference = pas / 8;
    if (code & 4)
        difference += pas;
    if (code & 2)
        difference += pas / 2;
    if (code & 1)
        difference += pas / 4;
    predicteur = Borne((code & 8) ? predicteur - difference : predicteur + difference, -32768, 32767);
    index = Borne(index + IndexTableAdpcm[code & 7], 0, 88);
}

size_t AdpcmCoder(const int16_t* echantillons, uint32_t trames, uint32_t canaux, EtatAdpcm* etats,
                  uint8_t* sortie, size_t capacite)
{
    size_t taille = AdpcmTaille(trames, canaux);
    if (taille == 0 || capacite < taille)
        return 0;
    int32_t predicteur[2], index[2];
    for (uint32_t c = 0; c < canaux; ++c) {
        // Clamped before the header is written, so both sides start from the same values and the
        // decoder accepts the index.
        predicteur[c] = Borne(etats[c].predicteur, -32768, 32767);
        index[c] = Borne(etats[c].index, 0, 88);
        uint16_t p = static_cast<uint16_t>(predicteur[c]);
        sortie[3 * c] = static_cast<uint8_t>(p);
        sortie[3 * c + 1] = static_cast<uint8_t>(p >> 8);
        sortie[3 * c + 2] = static_cast<uint8_t>(index[c]);
    }
    uint8_t* codes = sortie + 3 * canaux;
    size_t total = static_cast<size_t>(trames) * canaux;
    for (size_t k = 0; k < total; ++k) {
        uint32_t c = static_cast<uint32_t>(k % canaux);
        // Worked in 32 bits because the gap can reach 65535, beyond int16_t.
        int32_t difference = echantillons[k] - predicteur[c];
        uint8_t code = 0;
        if (difference < 0) {
            code = 8;
            difference = -difference;
        }
        // With step 7 and a difference of 10: 7 fits and leaves 3, 3 fits and leaves 0, so the
        // code is 6 and PasAdpcm moves by exactly 10.
        int32_t pas = PasTableAdpcm[index[c]];
        if (difference >= pas) {
            code |= 4;
            difference -= pas;
        }
        if (difference >= pas / 2) {
            code |= 2;
            difference -= pas / 2;
        }
        if (difference >= pas / 4)
            code |= 1;
        // Advances on the code, not the real sample, so rounding errors feed into the next
        // difference instead of drifting apart from the decoder.
        PasAdpcm(predicteur[c], index[c], code);
        if (k % 2 == 0)
            codes[k / 2] = code;  // also leaves a final odd block's high nibble 0
        else
            codes[k / 2] = static_cast<uint8_t>(codes[k / 2] | (code << 4));
    }
    for (uint32_t c = 0; c < canaux; ++c) {
        etats[c].predicteur = predicteur[c];
        etats[c].index = index[c];
    }
    return taille;
}

int AdpcmDecoder(const uint8_t* bloc, size_t taille, uint32_t trames, uint32_t canaux, int16_t* echantillons)
{
    size_t attendu = AdpcmTaille(trames, canaux);
    if (attendu == 0 || taille != attendu)
        return 0;
    int32_t predicteur[2], index[2];
    for (uint32_t c = 0; c < canaux; ++c) {
        predicteur[c] = static_cast<int16_t>(bloc[3 * c] | (bloc[3 * c + 1] << 8));
        index[c] = bloc[3 * c + 2];
        if (index[c] > 88)
            return 0;  // a peer's index is refused, never clamped into the table
    }
    const uint8_t* codes = bloc + 3 * canaux;
    size_t total = static_cast<size_t>(trames) * canaux;
    for (size_t k = 0; k < total; ++k) {
        uint32_t c = static_cast<uint32_t>(k % canaux);
        // In stereo each byte holds one frame, channel 0 in the low nibble; in mono it holds two
        // successive frames.
        uint8_t code = (k % 2 == 0) ? (codes[k / 2] & 15) : (codes[k / 2] >> 4);
        PasAdpcm(predicteur[c], index[c], code);
        echantillons[k] = static_cast<int16_t>(predicteur[c]);
    }
    return 1;
}
