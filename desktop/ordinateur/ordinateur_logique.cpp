/*
 * Prepares what a view of the drives shows: their texts, their usage bars and the layout of their
 * tiles in two columns. RemplirLecteur fills one record, and MarquerVolumePartage must run after
 * it on the whole table, since it compares the sizes stored there. TuileSous takes its positions
 * from PlacerTuile, so hit-testing follows the layout.
 */
#include "ordinateur_logique.h"

#include <stdio.h>
#include <string.h>

#include "commun.h"

void TexteTailleDisque(uint64_t o, char *sortie, int taille) {
  // The tenth is truncated: 1536 MiB gives 1, then 512 * 10 / 1024 = 5, so 1,5 Go. Ko rounds up,
  // so a single byte shows as 1 Ko.
  if (o >= (1ull << 30))
    snprintf(sortie, (size_t)taille, Traduire("%u,%u Go"), (unsigned)(o >> 30), (unsigned)(((o >> 20) % 1024) * 10 / 1024));
  else if (o >= (1ull << 20))
    snprintf(sortie, (size_t)taille, Traduire("%u Mo"), (unsigned)(o >> 20));
  else
    snprintf(sortie, (size_t)taille, Traduire("%u Ko"), (unsigned)((o + 1023) / 1024));
}

const char *TexteTypeLecteur(unsigned type) {
  switch (type) {
    case TypeAmovible: return "Disque amovible";
    case TypeReseau: return "Lecteur réseau";
    case TypeCd: return "Lecteur de CD";
  }
  return "Disque local";
}

void RemplirLecteur(InfoLecteur *l, const char *racine, unsigned type, const char *volume, int espaceLu,
                    uint64_t libres, uint64_t total, uint64_t totalLibre) {
  memset(l, 0, sizeof *l);
  snprintf(l->racine, sizeof l->racine, "%s", racine);
  l->type = type;
  snprintf(l->libelle, sizeof l->libelle, "%.39s (%c:)", volume && volume[0] ? volume : Traduire(TexteTypeLecteur(type)),
           racine[0]);
  // -1 means the space is unknown, and FinBarre then draws no bar.
  l->pourMille = -1;
  if (espaceLu && total != 0) {
    char a[40], b[40];
    TexteTailleDisque(libres, a, sizeof a);
    TexteTailleDisque(total, b, sizeof b);
    snprintf(l->espace, sizeof l->espace, Traduire("%s libres sur %s"), a, b);
    // The used share comes from totalLibre while the text shows libres: a total of 1000 with 250
    // free in all gives 750.
    l->pourMille = (int)((total - totalLibre) * 1000 / total);
    l->libres = libres;
    l->total = total;
  }
}

void MarquerVolumePartage(InfoLecteur *t, int nombre) {
  for (int a = 0; a < nombre; a++) {
    // A total of 0 means the space was not read; such drives would otherwise match each other.
    if ((t[a].racine[0] != 'C' && t[a].racine[0] != 'c') || t[a].total == 0) continue;
    for (int b = 0; b < nombre; b++) {
      if (b == a || t[b].total != t[a].total || t[b].libres != t[a].libres) continue;
      char marque[80];
      // Built in a separate buffer because snprintf must not read from the buffer it writes.
      snprintf(marque, sizeof marque, "%s (sur %c:)", t[a].espace, t[b].racine[0]);
      snprintf(t[a].espace, sizeof t[a].espace, "%.79s", marque);
      break;
    }
  }
}

// Three drives fill two rows, 66 + 76 * 2 = 218; no drive leaves the height of one row, 142.
int YSection(int nombre) { return nombre == 0 ? 142 : 66 + 76 * ((nombre + 1) / 2); }

// 500 gives 67 + 108 = 175 and a full disk 283. Any use above zero ends at 69 or further, so it
// stays visible.
int FinBarre(int pourMille) {
  if (pourMille <= 0) return 0;
  int r = 67 + pourMille * 216 / 1000;
  return r <= 68 ? 69 : r;
}

void PlacerTuile(int i, int *x, int *y) {
  *x = 28 + 316 * (i % 2);
  *y = 56 + 76 * (i / 2);
}

int TuileSous(int x, int y, int nombre) {
  for (int i = 0; i < nombre; i++) {
    int tx, ty;
    PlacerTuile(i, &tx, &ty);
    // Tiles of 300 x 66 lie 316 and 76 apart, so a point in a gap gives -1.
    if (x >= tx && x < tx + 300 && y >= ty && y < ty + 66) return i;
  }
  return -1;
}
