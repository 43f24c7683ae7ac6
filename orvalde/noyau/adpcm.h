// 4-bit IMA ADPCM in the client's block layout: per channel a 3-byte header (s16 predictor,
// u8 step index), then frames x channels codes, interleaved, even codes in the low nibble.
#pragma once

#include <cstddef>
#include <cstdint>

struct EtatAdpcm {
    int32_t predicteur = 0;  // always within -32768..32767
    int32_t index = 0;       // always within 0..88
};

extern const int16_t PasTableAdpcm[89];
extern const int8_t IndexTableAdpcm[8];

// Block size for frames 1..4096 and channels 1 or 2, else 0.
size_t AdpcmTaille(uint32_t trames, uint32_t canaux);
// One decoding step; both values are updated in place and kept in range.
void PasAdpcm(int32_t& predicteur, int32_t& index, uint8_t code);
// Encodes interleaved 16-bit samples, carrying one state per channel; block size, or 0.
size_t AdpcmCoder(const int16_t* echantillons, uint32_t trames, uint32_t canaux, EtatAdpcm* etats,
                  uint8_t* sortie, size_t capacite);
// 1, or 0 for bad frames or channels, a size other than AdpcmTaille's, or a header index above
// 88 (such a block is refused whole: nothing of it is decoded).
int AdpcmDecoder(const uint8_t* bloc, size_t taille, uint32_t trames, uint32_t canaux, int16_t* echantillons);
