// Any block, frame count and channel count through the decoder: no read or write past its areas.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "adpcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t n)
{
    if (n < 3)
        return 0;
    uint32_t trames = donnees[0] | (donnees[1] << 8);
    uint32_t canaux = donnees[2] & 3;
    std::vector<int16_t> sortie(static_cast<size_t>(trames) * (canaux ? canaux : 1));
    if (AdpcmDecoder(donnees + 3, n - 3, trames, canaux, sortie.data()) == 1) {
        EtatAdpcm etats[2];
        std::vector<uint8_t> bloc(AdpcmTaille(trames, canaux));
        if (AdpcmCoder(sortie.data(), trames, canaux, etats, bloc.data(), bloc.size()) != bloc.size())
            abort();
    }
    return 0;
}
