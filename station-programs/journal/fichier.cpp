// Text files written whole through a temporary neighbour, so a full disk never costs the old file.
#include "journal.h"

#include <stdio.h>
#include <string.h>

namespace {

struct SortieFichier {
  FILE *f;
};

// Text-mode line ends on every system: each "\n" is stored as CR LF.
int EcrireDansFichier(void *contexte, const char *texte, int longueur) {
  FILE *f = ((SortieFichier *)contexte)->f;
  int debut = 0;
  for (int i = 0; i < longueur; i++) {
    if (texte[i] != '\n') continue;
    if (i > debut && fwrite(texte + debut, 1, (size_t)(i - debut), f) != (size_t)(i - debut)) return 0;
    if (fwrite("\r\n", 1, 2, f) != 2) return 0;
    debut = i + 1;
  }
  if (longueur > debut && fwrite(texte + debut, 1, (size_t)(longueur - debut), f) != (size_t)(longueur - debut))
    return 0;
  return 1;
}

int Vider(FILE *f) { return fflush(f) == 0 && !ferror(f) && SynchroniserFichier(f); }

int Fermer(FILE *f) { return fclose(f) == 0; }

const OperationsFichier OperationsStdio = {Vider, Fermer};

}  // namespace

int EcrireFichierAvec(const OperationsFichier *operations, const char *fichier,
                      int (*produire)(void *contexte, const SortieTexte *sortie), void *contexte) {
  char temporaire[512];
  if (snprintf(temporaire, sizeof temporaire, "%s.tmp", fichier) >= (int)sizeof temporaire) return 0;
  // A temporary file left by an earlier failed save (even read-only) would block every later one.
  EffacerFichier(temporaire);
  SortieFichier s = {fopen(temporaire, "wb")};
  if (!s.f) return 0;
  SortieTexte sortie = {&s, EcrireDansFichier};
  int ok = produire(contexte, &sortie);
  if (!operations->vider(s.f)) ok = 0;
  if (!operations->fermer(s.f)) ok = 0;
  if (ok) ok = RemplacerFichier(temporaire, fichier);
  if (!ok) EffacerFichier(temporaire);
  return ok;
}

int EcrireFichierSur(const char *fichier, int (*produire)(void *contexte, const SortieTexte *sortie),
                     void *contexte) {
  return EcrireFichierAvec(&OperationsStdio, fichier, produire, contexte);
}
