// The sound devices the Wine tests present through the enumeration seam: Wine has none, so one
// pair whose names no device has (every open finds nothing), and the card runs on its pacing
// clock.
#pragma once

#include <cstring>

#include "cartes_son.h"

inline void PaireSansAppareil(NomSon sorties[NomsSonMax], int* nSorties, NomSon entrees[NomsSonMax], int* nEntrees)
{
    memcpy(sorties[0], u"Haut-parleurs (Carte Wine)", 27 * 2);
    memcpy(entrees[0], u"Microphone (Carte Wine)", 24 * 2);
    *nSorties = *nEntrees = 1;
}
