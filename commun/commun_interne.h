// What commun's own files share, and the seam through which tests stand in for the platform.
#ifndef QUILOR_COMMUN_INTERNE_H
#define QUILOR_COMMUN_INTERNE_H

#include "commun.h"

// How translation reaches the platform library.
struct PlateformeTraduction {
  // QlrLangue(0, 0) > 0, loading the library if needed: 1, else 0 (also when it is missing).
  int (*langue)(void);
  // QlrTraduit, loading the library if needed; null when the library or the function is missing.
  QlrTraduitFn (*traduit)(void);
};

// Null puts back the platform library (none on Linux).
void DefinirPlateformeTraduction(const PlateformeTraduction *plateforme);
// Back to the state of a new process: language not asked, nothing bound, empty cache.
void OublierTraductions(void);

// The cell of DessinerCellule, already translated: up to colonnes characters of texte, cut or
// padded with spaces; cellule holds CelluleMax + 1 bytes. Returns the byte length.
int PreparerCellule(char *cellule, const char *texte, int colonnes);

// Number of UTF-8 characters (bytes that are not continuation bytes).
int CaracteresUtf8(const char *texte);

#if defined(_WIN32)
int LanguePlateforme(void);
QlrTraduitFn TraduitPlateforme(void);
#endif

#endif
