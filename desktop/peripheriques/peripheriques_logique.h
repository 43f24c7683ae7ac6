// peripheriques, the device manager: the platform's device lines grouped into categories.
#ifndef QUILOR_PERIPHERIQUES_LOGIQUE_H
#define QUILOR_PERIPHERIQUES_LOGIQUE_H

#include <stdint.h>

#include "plateforme.h"

enum { AppareilsMax = 160, RacinesDeveloppees = 32 };

struct Appareil {
  uint32_t etat;  // 0 driver, 1 base service, 2 no driver, 3 nothing to drive
  char nom[96], detail[128];
  char texte[160];  // as the tree shows it
};
// A top-level item: a run of devices of one category.
struct CategorieAppareils {
  char texte[64];
  int premier, nombre;  // devices [premier, premier + nombre)
  int sansPilote;       // holds a device in state 2
  int developpee;       // among the roots to expand
};
struct ListeAppareils {
  Appareil appareils[AppareilsMax];
  CategorieAppareils categories[AppareilsMax];
  int nombre, nombreSansPilote, nombreCategories;
};

// Asks device 1, 2... until an answer of 0 or less or 160 devices; lines of fewer than four
// fields are skipped.
void ChargerAppareils(QlrMaterielFn materiel, int modeSans, ListeAppareils *liste);
// The summary line (its format translated).
void ResumeAppareils(const ListeAppareils *liste, char *sortie, int taille);
const char *TexteEtat(uint32_t etat);
// 1 when the whole command line is "sans" in any case.
int ModeSans(const char *ligne);

#endif
