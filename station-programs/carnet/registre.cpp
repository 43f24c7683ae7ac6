/*
 * Keeps the logbook in two places: a window list of at most 12 lines, and a text file that only
 * grows. LireCarnet fills the list at start. For each contact FormerLigne builds one line, which
 * the caller passes to both AjouterLigne and EcrireCarnet.
 */
#include "registre.h"

#include <stdio.h>
#include <string.h>

#include "commun.h"

void LireCarnet(LignesCarnet *lignes, const char *chemin) {
  lignes->nombre = 0;
  FILE *f = fopen(chemin, "rb");
  if (!f) return;
  char morceau[CarnetLigne];
  while (lignes->nombre < CarnetLignes && fgets(morceau, sizeof morceau, f)) {
    size_t n = strcspn(morceau, "\r\n");
    morceau[n] = 0;
    // A line of exactly 79 characters leaves its CR LF to the next fgets, which gives an empty
    // piece skipped here.
    if (n > 0) memcpy(lignes->lignes[lignes->nombre++], morceau, n + 1);
  }
  fclose(f);
}

void FormerLigne(char *ligne, int heure, int minute, const char *indicatif, const char *bande, const char *mode,
                 const char *rapport) {
  char appel[CarnetChamp];
  snprintf(appel, sizeof appel, "%s", indicatif);
  MajusculesAscii(appel);
  snprintf(ligne, CarnetLigne, Traduire("%02d:%02d  %-10s %-5s %-5s %s"), heure, minute, appel, bande, mode, rapport);
}

void AjouterLigne(LignesCarnet *lignes, const char *ligne) {
  if (lignes->nombre == CarnetLignes) {
    memmove(lignes->lignes[0], lignes->lignes[1], sizeof lignes->lignes[0] * (CarnetLignes - 1));
    lignes->nombre--;
  }
  snprintf(lignes->lignes[lignes->nombre++], CarnetLigne, "%s", ligne);
}

int EcrireCarnet(const char *chemin, const char *ligne) {
  // Binary mode with CR LF written out: the same bytes as a text-mode file on Windows.
  FILE *f = fopen(chemin, "ab");
  if (!f) return 0;
  fputs(ligne, f);
  fputs("\r\n", f);
  // fclose flushes the buffered line, so a failure at that point also gives 0.
  return fclose(f) == 0;
}
