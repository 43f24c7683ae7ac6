// Login answers and the dispatch of one record, on arbitrary bytes (no socket: every send fails).
#include <cstdint>
#include <cstdlib>

#include "accueil.h"
#include "reception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t n)
{
    static TamponsLiaison* tampons = [] {
        InitialiserVerrousLiaison();
        LaLiaison.largeur = 64;
        LaLiaison.hauteur = 64;
        return TamponsNouveaux(64, 64);
    }();
    Accueil accueil;
    char16_t texte[400];
    LireAccueil(donnees, n, &accueil, texte, 400);
    if (n >= 2) {
        LaLiaison.options = donnees[0];
        TraiterMessage(donnees + 1, n - 1, tampons);
    }
    return 0;
}
