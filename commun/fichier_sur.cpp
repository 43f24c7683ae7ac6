#include "fichier_sur.h"

int EcrireParTemporaire(const char *fichier, int (*ecrire)(void *contexte, FILE *f), void *contexte) {
  char temporaire[512];
  if (snprintf(temporaire, sizeof temporaire, "%s.tmp", fichier) >= (int)sizeof temporaire) return 0;
  FILE *f = fopen(temporaire, "wb");
  if (!f) return 0;
  int ok = ecrire(contexte, f);
  if (fflush(f) != 0 || ferror(f) || !SynchroniserFichier(f)) ok = 0;
  if (fclose(f) != 0) ok = 0;
  if (ok) ok = RemplacerFichier(temporaire, fichier);
  if (!ok) remove(temporaire);
  return ok;
}
