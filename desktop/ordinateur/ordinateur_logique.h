// ordinateur, the computer view: the drive tiles' texts and bars.
#ifndef QUILOR_ORDINATEUR_LOGIQUE_H
#define QUILOR_ORDINATEUR_LOGIQUE_H

#include <stdint.h>

enum { LecteursMax = 6, TypeAmovible = 2, TypeFixe = 3, TypeReseau = 4, TypeCd = 5 };

struct InfoLecteur {
  char racine[8], libelle[64], espace[80];
  int pourMille;  // -1 when unknown
  unsigned type;
  uint64_t libres, total;
};

// "%u,%u Go", "%u Mo" or "%u Ko" of a byte count.
void TexteTailleDisque(uint64_t octets, char *sortie, int taille);
const char *TexteTypeLecteur(unsigned type);
// Fills a drive from what the system answered (espaceLu 0 when the space query failed).
void RemplirLecteur(InfoLecteur *l, const char *racine, unsigned type, const char *volume, int espaceLu,
                    uint64_t libres, uint64_t total, uint64_t totalLibre);
// Marks C: "(sur X:)" when another drive has the same total and free bytes.
void MarquerVolumePartage(InfoLecteur *table, int nombre);
// y of the "Cet ordinateur" section.
int YSection(int nombre);
// Right edge of the used part of the bar (relative to the tile), 0 for none.
int FinBarre(int pourMille);
// Top-left of tile i, and the tile under a point (-1 for none).
void PlacerTuile(int i, int *x, int *y);
int TuileSous(int x, int y, int nombre);

#endif
