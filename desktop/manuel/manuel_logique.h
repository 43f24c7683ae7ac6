// manuel: which of the browser and the text summary shows the manual.
#ifndef QUILOR_MANUEL_LOGIQUE_H
#define QUILOR_MANUEL_LOGIQUE_H

#include <stddef.h>

// What the launcher asks of the system; the program gives the real ones, the tests others.
struct ActionsManuel {
  int (*existe)(void *contexte, const char *chemin);
  int (*prevenir)(void *contexte);  // 1 browser allowed, 0 the summary chosen
  // ShellExecute's result (above 32 is a success).
  long (*lancer)(void *contexte, const char *programme, const char *parametres, const char *dossier, int maximise);
  void (*absent)(void *contexte);  // the missing-disk message
  void *contexte;
};
// The start steps: the exit code (0 started, 1 neither could be).
int LancerManuel(const ActionsManuel *a, const char *commande);
// The marker path from APPDATA: 0 (no notice, no marker) when it is empty or above 227 bytes.
int CheminMarqueur(const char *appdata, char *chemin, size_t taille);

#endif
