/*
 * Writes the content to a temporary file, then flushes, closes and renames it over the target,
 * giving up the swap if one step fails.
 */
#include "fichier_sur.h"

namespace {

// ferror also catches a write error that ecrire did not report.
int Vider(FILE *f) { return fflush(f) == 0 && !ferror(f) && SynchroniserFichier(f); }

int Fermer(FILE *f) { return fclose(f) == 0; }

const OperationsFichier OperationsStdio = {Vider, Fermer};

}  // namespace

int EcrireParTemporaireAvec(const OperationsFichier *operations, const char *fichier,
                            int (*ecrire)(void *contexte, FILE *f), void *contexte) {
  char temporaire[512];
  if (snprintf(temporaire, sizeof temporaire, "%s.tmp", fichier) >= (int)sizeof temporaire) return 0;
  // A temporary file left by an earlier failed save (even read-only) would block every later one.
  EffacerFichier(temporaire);
  FILE *f = fopen(temporaire, "wb");
  if (!f) return 0;
  int ok = ecrire(contexte, f);
  // Flush and close run even after a failed ecrire: the file must be closed before it is removed,
  // which Windows would otherwise refuse.
  if (!operations->vider(f)) ok = 0;
  if (!operations->fermer(f)) ok = 0;
  if (ok) ok = RemplacerFichier(temporaire, fichier);
  if (!ok) EffacerFichier(temporaire);
  return ok;
}

int EcrireParTemporaire(const char *fichier, int (*ecrire)(void *contexte, FILE *f), void *contexte) {
  return EcrireParTemporaireAvec(&OperationsStdio, fichier, ecrire, contexte);
}
