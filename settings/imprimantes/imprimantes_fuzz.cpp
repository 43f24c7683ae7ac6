// Any bytes as a catalogue: the line walk, every matching line's grammar and the joins, with the
// portable comparison in place of the locale's.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "imprimantes_logique.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille) {
  if (taille > CatalogueMax) return 0;
  // The search word is the first line (at most 63 bytes), the catalogue the whole input, laid out
  // as the program loads it: the data, a line feed and a NUL.
  size_t n = 0;
  while (n < taille && n < 63 && donnees[n] != '\n') n++;
  std::string mot(reinterpret_cast<const char *>(donnees), n);
  mot = mot.c_str();
  std::vector<char> texte(taille + 2);
  if (taille) memcpy(texte.data(), donnees, taille);
  texte[taille] = '\n';
  texte[taille + 1] = 0;
  std::vector<size_t> debuts = ChercherFamilles(texte.data(), taille, mot.size() >= 2 ? mot.c_str() : "ab", ComparerAscii);
  for (size_t i = 0; i < debuts.size() && i < FamillesMontrees; i++) {
    char f[ChampFamilleMax], d[ChampFamilleMax], l[ChampFamilleMax], c[ChampFamilleMax], s[ChampFamilleMax];
    LireFamilleImprimante(texte.data() + debuts[i], f, d, l, c, s);
    SorteDepuisSupport(s, ComparerAscii);
  }
  return 0;
}
