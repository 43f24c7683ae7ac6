/*
 * Chooses the keyboard layout to propose, as a rank in kDispositions. Ranks 0 and 5 are fixed in
 * the code, so the table's order matters.
 */
#include "bienvenue_clavier.h"

#include <cstring>

const DispositionClavier kDispositions[kClaviers] = {
  {"fr", "Français (AZERTY)"}, {"ch", "Suisse romand (QWERTZ)"},     {"sg", "Suisse allemand (QWERTZ)"},
  {"de", "Allemand (QWERTZ)"}, {"be", "Belge (AZERTY)"},             {"us", "Américain (QWERTY)"},
  {"uk", "Anglais, Royaume-Uni (QWERTY)"}, {"it", "Italien (QWERTY)"}, {"es", "Espagnol (QWERTY)"},
};

namespace {
// Folds ASCII letters only; the last test refuses a mere prefix.
int EgalSansCasse(const char* a, const char* b) {
  for (; *a && *b; a++, b++) {
    char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
    char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return 0;
  }
  return *a == *b;
}
}  // namespace

// An unknown code gives 0, the "fr" layout.
int RangClavier(const char* code) {
  int rang = 0;
  for (int i = 0; i < kClaviers; i++)
    if (EgalSansCasse(code, kDispositions[i].code)) rang = i;
  return rang;
}

// The names follow one another, each zero-terminated, and an empty one ends the list.
int ClavierDefini(const char* cles) {
  for (const char* p = cles; *p; p += std::strlen(p) + 1)
    if (EgalSansCasse(p, "Clavier")) return 1;
  return 0;
}

int ProposerClavier(const ChoixClavier& c) {
  if (c.clavierDefini || c.clavierChange) return c.premierePage ? c.correspondance : c.selectionGardee;
  // Rank 5 is "us".
  if (c.anglais) return 5;
  return c.choixGarde;
}
