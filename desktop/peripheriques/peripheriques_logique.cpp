/*
 * Turns numbered text lines from a callback into a flat device array and a list of categories,
 * where a category covers a contiguous range of that array. A category is closed when the next one
 * starts, or at the end of loading; its expansion is decided then, because its devices without
 * driver are known by that time. The counts left by loading then choose the summary's wording.
 */
#include "peripheriques_logique.h"

#include <stdio.h>
#include <string.h>

#include "champs.h"
#include "commun.h"

namespace {

void FermerCategorie(ListeAppareils *l, int modeSans, int *developpees) {
  if (l->nombreCategories == 0) return;
  CategorieAppareils *c = &l->categories[l->nombreCategories - 1];
  // The limit counts expanded categories, not their position: in "sans" mode a category beyond the
  // 32nd can still open if fewer than 32 opened before it.
  if ((!modeSans || c->sansPilote) && *developpees < RacinesDeveloppees) {
    c->developpee = 1;
    (*developpees)++;
  }
}

}  // namespace

void ChargerAppareils(QlrMaterielFn materiel, int modeSans, ListeAppareils *l) {
  l->nombre = l->nombreSansPilote = l->nombreCategories = 0;
  if (!materiel) return;
  int developpees = 0;
  char precedente[64] = "";
  // Lets a first line with an empty category name open a category, although precedente is also
  // empty.
  int enCategorie = 0;
  char ligne[320];
  for (int n = 1; l->nombre < AppareilsMax; n++) {
    ligne[0] = 0;
    if (materiel(n, ligne, sizeof ligne) <= 0) break;
    ligne[sizeof ligne - 1] = 0;
    char *champs[4];
    // n still advances past a skipped line, while the 160 limit counts kept devices.
    if (DecouperChamps(ligne, champs, 4) < 4) continue;
    if (!enCategorie || strcmp(champs[0], precedente) != 0) {
      FermerCategorie(l, modeSans, &developpees);
      // A new category receives a device at once, so there are never more categories than devices
      // and AppareilsMax bounds both arrays.
      CategorieAppareils *c = &l->categories[l->nombreCategories++];
      memset(c, 0, sizeof *c);
      CopierCoupe(c->texte, sizeof c->texte, champs[0]);
      CopierCoupe(precedente, sizeof precedente, champs[0]);
      c->premier = l->nombre;
      enCategorie = 1;
    }
    CategorieAppareils *c = &l->categories[l->nombreCategories - 1];
    Appareil *a = &l->appareils[l->nombre++];
    // The low two bits of the character are the state: '6' is 0x36, giving 2, and an empty field
    // gives its NUL, hence 0.
    a->etat = (uint32_t)(champs[1][0] & 3);
    CopierCoupe(a->nom, sizeof a->nom, champs[2]);
    CopierCoupe(a->detail, sizeof a->detail, champs[3]);
    if (a->etat == 2) {
      l->nombreSansPilote++;
      c->sansPilote = 1;
      snprintf(a->texte, sizeof a->texte, "%s  (sans pilote)", a->nom);
    } else {
      CopierCoupe(a->texte, sizeof a->texte, a->nom);
    }
    c->nombre++;
  }
  FermerCategorie(l, modeSans, &developpees);
}

void ResumeAppareils(const ListeAppareils *l, char *sortie, int taille) {
  if (l->nombre == 0)
    snprintf(sortie, (size_t)taille, "%s", "La liste du matériel n'est donnée que par QUILOR OS.");
  else if (l->nombreSansPilote > 0)
    snprintf(sortie, (size_t)taille,
             Traduire("%d appareils, dont %d sans pilote (triangle jaune) : ils ne servent pas encore."), l->nombre,
             l->nombreSansPilote);
  else
    snprintf(sortie, (size_t)taille, Traduire("%d appareils ; un pilote du système s'occupe de chacun."), l->nombre);
}

const char *TexteEtat(uint32_t etat) {
  static const char *const textes[4] = {"Un pilote du système s'en occupe.", "Sert par le service de base seulement.",
                                        "Reconnu, mais aucun pilote : il ne sert pas pour l'instant.",
                                        "Rien à piloter."};
  return textes[etat & 3];
}

int ModeSans(const char *ligne) {
  if (!ligne) return 0;
  const char *mot = "sans";
  int i = 0;
  while (ligne[i] && mot[i] && (ligne[i] | 0x20) == mot[i]) i++;
  // "sans pilote" also stops at i == 4, but ligne[4] is then a space, so it is refused.
  return i == 4 && ligne[4] == 0;
}
