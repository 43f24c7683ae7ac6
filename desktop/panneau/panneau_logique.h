// panneau, the control panel: its constant table of categories and tools, and the layout of the
// areas a click starts.
#ifndef QUILOR_PANNEAU_LOGIQUE_H
#define QUILOR_PANNEAU_LOGIQUE_H

struct EntreePanneau {
  const char *titre;  // null for an empty slot
  const char *programme;
  const char *argument;  // null for none
};
struct CategoriePanneau {
  const char *titre;
  unsigned pictogramme;  // 0 shield, 1 chip, 2 globe, 3 window, 4 picture, 5 clock, 6 mast, 7 drive
  unsigned couleur;      // 0x00BBGGRR
  EntreePanneau entrees[5];
};
enum { CategoriesPanneau = 8, ZonesMax = 48 };
extern const CategoriePanneau TablePanneau[CategoriesPanneau];

// The entries of a category: its slots up to the first without a title.
int EntreesDeCategorie(const CategoriePanneau *categorie);
// Height of row r (categories 2r and 2r + 1): 44 + 21 per entry of the fuller one, at least 112.
int HauteurRangee(int rangee);
// Top-left corner of category c's icon in a client area largeur wide.
void PlacerCategorie(int categorie, int largeurClient, int *x, int *y);

// A clickable area; right and bottom excluded.
struct ZoneActive {
  int gauche, haut, droite, bas;
  const EntreePanneau *entree;
};
// Width of a translated text in the font of a category title (titre 1) or of an entry.
typedef int (*LargeurTextePanneau)(void *contexte, const char *texte, int titre);
// The areas of a paint, in painting order; returns their count (at most ZonesMax).
int ConstruireZones(int largeurClient, LargeurTextePanneau largeur, void *contexte, ZoneActive *zones);
// The area holding (x, y), searched from the last to the first; -1 for none.
int ChercherZone(const ZoneActive *zones, int nombre, int x, int y);

#endif
