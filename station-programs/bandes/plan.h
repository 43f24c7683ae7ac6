// The band plan (IARU Region 1, indicative) from 160 m to 70 cm: segments by category, the usual
// digital-mode frequencies, and how the chart places and writes frequencies.
#ifndef QUILOR_BANDES_PLAN_H
#define QUILOR_BANDES_PLAN_H

enum { NombreBandes = 13, BandeDepart = 5, SegmentsMax = 14, NumeriquesMax = 6, NombreCategories = 7 };
enum { CatCW = 0, CatNum, CatNumPlus, CatTous, CatBal, CatSat, CatFM };

struct SegmentBande {
  double bas, haut;  // kHz; a high not above 0 ends the list
  int categorie;
  const char *commentaire;
};

struct FrequenceNumerique {
  const char *nom;  // null ends the list
  double frequence; // kHz, dial frequency in USB
};

struct Bande {
  const char *nom, *titre, *propagation;
  int bonJour, bonNuit;
  SegmentBande segments[SegmentsMax];
  FrequenceNumerique numeriques[NumeriquesMax];
};

struct Categorie {
  const char *etiquette, *courte;
  int rouge, vert, bleu;
};

extern const Bande BandePlan[NombreBandes];
extern const Categorie CategorieBande[NombreCategories];

int NombreSegments(const Bande &b);
int NombreNumeriques(const Bande &b);
double BasBande(const Bande &b);
double HautBande(const Bande &b);

// A frequency in MHz: 14074 kHz as "14.074", 1836.6 as "1.8366" (texte of at least 32 bytes).
void FormatFrequence(char *texte, double kHz);
// The chip text "FT8 14.074" and its width in pixels (8 per byte, plus 24).
int EtiquetteNumerique(const FrequenceNumerique &f, char *texte);

// The chart: the colour bar runs from x 14 to 800 for the band's limits.
enum { BarreX = 14, BarreLargeur = 786, BarreHaut = 66, BarreBas = 110, PucesY = 420, PucesEcart = 10 };
int PositionBarre(const Bande &b, double kHz);
// The frequency under chart point (x, y) on the bar, rounded to the band's grid, and its category
// (left as given when no segment holds it); -1 off the bar.
double FrequenceSousPointeur(const Bande &b, int x, int y, int *categorie);
// The grid of FrequenceSousPointeur and the step of the scale, in kHz.
double GrilleBande(const Bande &b);
double PasEchelle(const Bande &b);
// The index of the chip whose span holds chart x, or -1.
int PuceSousPointeur(const Bande &b, int x);
// The CAT mode letter a click tunes with.
char LettreMode(int categorie, double kHz);

// "Sous le pointeur : ..." for a frequency, or an empty text for none.
void TextePointeur(char *texte, int taille, double kHz, int categorie);
// The line on day or night at the own station; soleil is the sun's altitude in degrees.
void LigneSoleil(char *texte, int taille, const Bande &b, int positionConnue, int heure, int minute, double soleil);

#endif
