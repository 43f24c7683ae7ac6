// Text files written whole through a temporary neighbour, so a full disk never costs the old file.
#include "fichier_sur.h"
#include "journal.h"

#include <stdio.h>
#include <string.h>

namespace {

// Text-mode line ends on every system: each "\n" is stored as CR LF.
int EcrireDansFichier(void *contexte, const char *texte, int longueur) {
  FILE *f = (FILE *)contexte;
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

struct Production {
  int (*produire)(void *contexte, const SortieTexte *sortie);
  void *contexte;
};

int Produire(void *contexte, FILE *f) {
  Production *p = (Production *)contexte;
  SortieTexte sortie = {f, EcrireDansFichier};
  return p->produire(p->contexte, &sortie);
}

}  // namespace

int EcrireFichierAvec(const OperationsFichier *operations, const char *fichier,
                      int (*produire)(void *contexte, const SortieTexte *sortie), void *contexte) {
  Production p = {produire, contexte};
  return EcrireParTemporaireAvec(operations, fichier, Produire, &p);
}

int EcrireFichierSur(const char *fichier, int (*produire)(void *contexte, const SortieTexte *sortie),
                     void *contexte) {
  Production p = {produire, contexte};
  return EcrireParTemporaire(fichier, Produire, &p);
}
