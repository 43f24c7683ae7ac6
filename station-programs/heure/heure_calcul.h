/* The UTC clock's arithmetic and its picture as a list of rectangles and texts, so that what
   each frame shows can be checked without a window. */
#ifndef QUILOR_HEURE_CALCUL_H
#define QUILOR_HEURE_CALCUL_H

#include <stdint.h>

enum { SurfaceLargeur = 780, SurfaceHauteur = 530 };

/* Colours as 0x00RRGGBB. */
enum : uint32_t {
  CouleurFond = 0xF3F3F3,
  CouleurTitre = 0x0067C0,
  CouleurRegle = 0xC6C6C6,
  CouleurAllume = 0x0A3C82,
  CouleurEteint = 0xE2E5EA,
  CouleurTexte = 0x1A1A1A,
  CouleurSecondaire = 0x6E6E6E,
  CouleurZ = 0xC42B1C,
  CouleurJour = 0x107C10,
  CouleurCadre = 0x787878,
  CouleurBlanc = 0xFFFFFF
};

extern const uint8_t SegmentsChiffres[10];

struct RegionDx {
  const char *ville;
  const char *prefixe;
  int decalage;  /* standard time, minutes from UTC */
};
enum { NombreRegionsDx = 12 };
extern const RegionDx RegionsDx[NombreRegionsDx];

struct InstantUtc {
  int annee, mois, jour, heure, minute, seconde;
};

/* 0 = Sunday. */
int JourSemaine(int annee, int mois, int jour);
/* 1 January = 1. */
int JourAnnee(int annee, int mois, int jour);
/* The local offset in whole hours from the time-zone answer: zone 0 unavailable, 1 standard
   (or unknown), 2 daylight time in force; biases in minutes as the system gives them. */
int EcartUtcDepuisZone(int zone, long biais, long biaisStandard, long biaisEte);
/* "%02d:%02d" of decimal hours, brought into 00:00..23:59. */
void TexteHeureDecimale(char *sortie, int taille, double heures);
/* Cleans and checks the locator read from the settings (8-byte buffer): 1 when well formed. */
int PreparerLocator(char *locator);

struct LigneDx {
  char texte[48];
  int jourMarque;  /* -1 hier, 0, 1 demain */
  int principal;   /* 06:00 <= local < 20:00 */
};
void CalculerLigneDx(const RegionDx *region, int heureUtc, int minuteUtc, LigneDx *ligne);

struct PeriodeFt8 {
  int periode;   /* 0..3 */
  int ecoule;    /* ms into the period */
  int restant;
  int largeur;   /* of the coloured bar */
  uint32_t couleur;
};
void CalculerPeriodeFt8(int seconde, int sousSeconde, PeriodeFt8 *p);

/* Sub-second count of the painter, from the millisecond clock. */
struct SousSeconde {
  int seconde;        /* -1 at start */
  uint32_t depuis;
};
int LireSousSeconde(SousSeconde *s, int seconde, uint32_t maintenant);

/* Repaint control of the 20 ms timer. */
struct ControleRepeinte {
  int seconde;        /* UTC second of the last repaint, -1 at start */
  uint32_t debut;     /* HorlogeMs when that repaint started */
  uint32_t fin;       /* ... and ended */
  int repeint;        /* a repaint happened since the last tick */
  int moyenne;        /* smoothed tick interval, ms */
};
void InitialiserRepeinte(ControleRepeinte *c);
/* First step of a tick, at the clock's time now. */
void MesurerIntervalle(ControleRepeinte *c, uint32_t maintenant);
/* 1 when this tick repaints; then the second and the start are remembered. */
int DoitRepeindre(ControleRepeinte *c, int seconde, uint32_t maintenant);
void FinRepeinte(ControleRepeinte *c, uint32_t maintenant);

/* The sun functions of radio.dll, through a seam for the tests. */
struct SoleilHorloge {
  int (*leverCoucher)(int annee, int mois, int jour, double latitude, double longitude, double *lever,
                      double *coucher);
  void (*position)(int annee, int mois, int jour, double heures, double *latitude, double *longitude);
  double (*hauteur)(double latitude, double longitude, double latitudeSoleil, double longitudeSoleil);
};
extern const SoleilHorloge SoleilRadio;

struct StationHorloge {
  char locator[8];
  double latitude, longitude;
  int valide;
};

struct OperationDessin {
  int texte;  /* 1 a text at (gauche, haut), 0 a filled rectangle */
  int gauche, haut, droite, bas;
  uint32_t couleur;
  char chaine[160];
};

enum { OperationsMax = 256 };
struct ListeDessin {
  OperationDessin operations[OperationsMax];
  int nombre;
};

/* Everything one frame shows. */
void ComposerHorloge(ListeDessin *liste, const InstantUtc *utc, int sousSeconde, int heureLocale, int minuteLocale,
                     int secondeLocale, int ecartUtc, const StationHorloge *station, const SoleilHorloge *soleil);

/* The seven segments of a digit: x, width, height, thickness (the top is always 42). */
void ComposerChiffre(ListeDessin *liste, int x, int largeur, int hauteur, int epaisseur, int chiffre);

#endif
