// Both conversions on arbitrary input; what DepuisUtf8 gives is valid text, so it must come
// back unchanged through VersUtf8 and DepuisUtf8.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "texte.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t n)
{
    char16_t texte[201];
    size_t u = DepuisUtf8(donnees, n, texte);
    if (u > 200) abort();
    texte[u] = 0;
    for (size_t i = 0; i < u; i++)
        if (!texte[i]) return 0;  // an encoded NUL ends the text early
    uint8_t octets[800];
    size_t b = VersUtf8(texte, octets, sizeof octets);
    if (b != VersUtf8(texte, nullptr, sizeof octets)) abort();
    char16_t retour[201];
    size_t v = DepuisUtf8(octets, b, retour);
    if (v != u || memcmp(texte, retour, u * sizeof(char16_t))) abort();

    // Arbitrary UTF-16, lone surrogates included, under a limit from the input.
    char16_t libre[129];
    size_t k = 0;
    for (; k + 1 < n && k / 2 < 128; k += 2) libre[k / 2] = (char16_t)(donnees[k] | (donnees[k + 1] << 8));
    libre[k / 2] = 0;
    size_t limite = n ? donnees[0] : 0;
    uint8_t sortie[256];
    if (VersUtf8(libre, sortie, limite) > limite) abort();
    return 0;
}
