/*
 * Holds the panel's table of tools and derives its layout from it: entry counts give row heights,
 * these give each category's corner, and the corners give the areas in which a point is looked up.
 * Table order is screen order, two categories per row, left then right. Text widths come from a
 * callback, so nothing here needs a device context.
 */
#include "panneau_logique.h"

namespace {
// Red goes in the low byte, as in a COLORREF: Rgb(0, 120, 212) is 0x00D47800.
constexpr unsigned Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }
}  // namespace

// Slots not written out are zeroed, and their null title is what ends a category's count. Entries
// must therefore be listed without a gap.
const CategoriePanneau TablePanneau[CategoriesPanneau] = {
    {"Système et sécurité", 0, Rgb(0, 120, 212),
     {{"Informations sur l'ordinateur", "ordinateur.exe", nullptr},
      {"Gestionnaire des tâches", "gestionnaire.exe", nullptr},
      {"Mise à jour du système", "parametres.exe", "maj"}}},
    {"Réseau et Internet", 2, Rgb(16, 137, 62),
     {{"État du réseau", "connexion.exe", nullptr},
      {"Pare-feu", "parefeu.exe", nullptr},
      {"Vevuze r ivivuraz", "orvalde.exe", nullptr},
      {"Pilote réseau du fabricant", "cartelin.exe", nullptr}}},
    {"Matériel et audio", 1, Rgb(92, 45, 145),
     {{"Gestionnaire de périphériques", "peripheriques.exe", nullptr},
      {"Son", "volume.exe", nullptr},
      {"Appareils sans pilote", "peripheriques.exe", "sans"},
      {"Imprimantes", "imprimantes.exe", nullptr},
      {"Ports série virtuels", "duplicom.exe", nullptr}}},
    {"Programmes", 3, Rgb(202, 80, 16),
     {{"Installer un programme", "installer.exe", nullptr},
      {"Ce qui manque aux logiciels", "parametres.exe", "manque"},
      {"Éditeur du Registre", "arbocle.exe", nullptr}}},
    {"Disques et fichiers", 7, Rgb(91, 107, 124),
     {{"Ordinateur", "ordinateur.exe", nullptr},
      {"Explorateur de fichiers", "fichiers.exe", nullptr},
      {"Corbeille", "corbeille.exe", nullptr}}},
    {"Apparence", 4, Rgb(0, 153, 188),
     {{"Fond d'écran", "parametres.exe", nullptr},
      {"Écrans : étendre ou dupliquer", "ecrans.exe", nullptr}}},
    {"Horloge et clavier", 5, Rgb(194, 57, 52),
     {{"Heure UTC et disposition du clavier", "parametres.exe", nullptr},
      {"Horloge", "horloge.exe", nullptr}}},
    {"Station radio", 6, Rgb(16, 110, 190),
     {{"Indicatif et locator", "parametres.exe", nullptr},
      {"Vadarav OV-891", "pupitre.exe", nullptr},
      {"Radaza za devora", "carnet.exe", nullptr}}},
};

int EntreesDeCategorie(const CategoriePanneau *categorie) {
  // The bound of 5 matters for a full category such as "Matériel et audio", which has no empty
  // slot to stop at.
  int n = 0;
  while (n < 5 && categorie->entrees[n].titre) n++;
  return n;
}

int HauteurRangee(int rangee) {
  int a = EntreesDeCategorie(&TablePanneau[2 * rangee]);
  int b = EntreesDeCategorie(&TablePanneau[2 * rangee + 1]);
  int h = 44 + 21 * (a > b ? a : b);
  return h < 112 ? 112 : h;
}

void PlacerCategorie(int categorie, int largeurClient, int *x, int *y) {
  *x = categorie % 2 == 0 ? 0 : (largeurClient - 60) / 2;
  *y = 92;
  // Rows differ in height, so the heights of those above are added up.
  for (int r = 0; r < categorie / 2; r++) *y += HauteurRangee(r);
}

int ConstruireZones(int largeurClient, LargeurTextePanneau largeur, void *contexte, ZoneActive *zones) {
  int n = 0;
  for (int c = 0; c < CategoriesPanneau; c++) {
    const CategoriePanneau *categorie = &TablePanneau[c];
    int x, y;
    PlacerCategorie(c, largeurClient, &x, &y);
    if (n < ZonesMax)
      zones[n++] = {x + 44, y - 4, x + 108 + largeur(contexte, categorie->titre, 1), y + 48, &categorie->entrees[0]};
    // Each area is 19 pixels high for a step of 21, leaving two pixels between lines that start
    // nothing.
    for (int k = 0; k < EntreesDeCategorie(categorie); k++) {
      const EntreePanneau *e = &categorie->entrees[k];
      if (n < ZonesMax)
        zones[n++] = {x + 108, y + 26 + 21 * k, x + 108 + largeur(contexte, e->titre, 0), y + 45 + 21 * k, e};
    }
  }
  return n;
}

int ChercherZone(const ZoneActive *zones, int nombre, int x, int y) {
  // Areas overlap: a title's reaches down to y + 48, over the first entry and the top pixel of the
  // second at y + 47. Going backwards lets the entry win.
  for (int i = nombre - 1; i >= 0; i--)
    if (x >= zones[i].gauche && x < zones[i].droite && y >= zones[i].haut && y < zones[i].bas) return i;
  return -1;
}
