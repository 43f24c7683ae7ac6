// Any type and 0 to 2046 bytes of data through the value formatter.
#include <stdint.h>
#include <string.h>

#include "arbocle_logique.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille) {
  if (taille < 1) return 0;
  static const uint32_t types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xFFFFFFFFu};
  uint32_t type = types[donnees[0] % (sizeof types / sizeof types[0])];
  size_t n = taille - 1 > DonneesMax ? DonneesMax : taille - 1;
  char texte[TexteValeurMax];
  FormaterValeur(type, donnees + 1, n, texte);
  if (strlen(texte) >= TexteValeurMax) __builtin_trap();
  return 0;
}
