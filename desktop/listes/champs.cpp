#include "champs.h"

#include <stdlib.h>
#include <string.h>

int DecouperChamps(char *ligne, char **champs, int max) {
  if (!ligne || !*ligne || max <= 0) return 0;
  int n = 0;
  champs[n++] = ligne;
  for (char *p = ligne; *p && n < max; p++) {
    if (*p != '\t') continue;
    *p = 0;
    champs[n++] = p + 1;
  }
  return n;
}

void CopierCoupe(char *destination, size_t taille, const char *source) {
  if (taille == 0) return;
  size_t n = source ? strlen(source) : 0;
  if (n > taille - 1) n = taille - 1;
  if (n) memcpy(destination, source, n);
  destination[n] = 0;
}

// As the 32-bit strtoul of the Windows programs reads it: a number past 32 bits gives 0xFFFFFFFF
// on every target.
uint32_t LireNombre(const char *champ) {
  unsigned long long v = strtoull(champ, nullptr, 10);
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)v;
}
