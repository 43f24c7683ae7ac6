// Any bytes as a clipboard file list, as another program may put it: the path read stays inside
// the block and is terminated.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "fichiers_logique.h"

namespace {
int VersAnsi(const uint16_t *large, size_t unites, char *sortie, int taille) {
  int n = 0;
  for (size_t i = 0; i < unites && n < taille - 1; i++) sortie[n++] = large[i] ? (char)(large[i] | 1) : '?';
  sortie[n] = 0;
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille) {
  unsigned char *bloc = (unsigned char *)malloc(taille ? taille : 1);
  if (taille) memcpy(bloc, donnees, taille);
  char chemin[300];
  memset(chemin, 'x', sizeof chemin);
  if (LireListeFichiers(bloc, taille, VersAnsi, chemin, 260) && (strlen(chemin) == 0 || strlen(chemin) > 259))
    __builtin_trap();
  EffetDeplacer(bloc, taille);
  free(bloc);
  return 0;
}
