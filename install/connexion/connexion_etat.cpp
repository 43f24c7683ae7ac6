/*
 * Turns the numbered answers of a reader function into a table of labels and values, then reduces
 * that table to one of three verdicts, so LireReseau must have filled it before Verdict is called.
 */
#include "connexion_etat.h"

#include <cstdio>
#include <cstring>

int LireReseau(LectureReseau lire, EtatReseau& etat) {
  etat.nombre = 0;
  etat.connecte = 0;
  if (lire) {
    for (int index = 1; etat.nombre < kLignesReseau; index++) {
      char texte[200] = "";
      if (lire(index, texte, sizeof texte) <= 0) break;
      texte[sizeof texte - 1] = 0;
      char* tab = std::strchr(texte, '\t');
      if (!tab) continue;
      *tab = 0;
      LigneReseau& l = etat.lignes[etat.nombre++];
      std::snprintf(l.libelle, sizeof l.libelle, "%s", texte);
      std::snprintf(l.valeur, sizeof l.valeur, "%s", tab + 1);
    }
  }
  etat.connecte = etat.nombre > 3;
  return etat.connecte;
}

VerdictReseau Verdict(const EtatReseau& etat) {
  // Only six characters are compared, so "aucune carte" matches too, and this test wins over the
  // connected flag.
  if (etat.nombre == 0 || std::strncmp(etat.lignes[0].valeur, "aucune", 6) == 0) return AucuneCarte;
  return etat.connecte ? Connecte : SansAdresse;
}
