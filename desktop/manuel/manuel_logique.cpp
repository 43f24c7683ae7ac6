/*
 * Chooses how the manual is shown through the caller's callbacks, and builds the path of the
 * notice's marker.
 */
#include "manuel_logique.h"

#include <stdio.h>
#include <string.h>

int LancerManuel(const ActionsManuel *a, const char *commande) {
  void *c = a->contexte;
  const char *adresse = commande && commande[0] ? commande : "file:///D:/Manuel/index.html";
  // The order matters: the notice appears only when both files exist, and a refusal or a failed
  // launch falls through to the summary.
  if (a->existe(c, "D:\\Firefox\\firefox.exe") && a->existe(c, "D:\\Manuel\\index.html") && a->prevenir(c) &&
      a->lancer(c, "D:\\Firefox\\firefox.exe", adresse, "D:\\Firefox", 1) > 32)
    return 0;
  if (a->existe(c, "D:\\Manuel\\LISEZMOI.TXT") && a->lancer(c, "scribel.exe", "D:\\Manuel\\LISEZMOI.TXT", nullptr, 0) > 32)
    return 0;
  a->absent(c);
  return 1;
}

int CheminMarqueur(const char *appdata, char *chemin, size_t taille) {
  size_t n = appdata ? strlen(appdata) : 0;
  // The longest result takes 227 + 1 + 18 characters and a terminator, 247 bytes.
  if (n == 0 || n > 227) return 0;
  snprintf(chemin, taille, "%s%smanuel-prevenu.txt", appdata, appdata[n - 1] == '\\' ? "" : "\\");
  return 1;
}
