// parametres' logic without windows: the settings read from quilor.ini, the missing-functions
// lines, the update tab's view of an InfoMaj, the word wrap and the engine's time slices.
#ifndef QUILOR_PARAMETRES_LOGIQUE_H
#define QUILOR_PARAMETRES_LOGIQUE_H

#include <stdint.h>

#include "quilor.h"

// ---- General tab ----
extern const char *const SonValeurs[3];
extern const char *const SonLibelles[3];
extern const char *const ClavierCodes[9];
extern const char *const ClavierLibelles[9];
extern const char *const LangueCodes[2];
extern const char *const LangueLibelles[2];

int IndexSon(const char *valeur);        // unknown: 0 ("QRV")
int VolumeMorse(const char *valeur);     // 25, 50, 75 or 100
int VolumeSuivant(int volume);           // +25, after 100 back to 25
int IndexClavier(const char *valeur);    // unknown: 0 ("fr")
const char *LibelleFond(const char *valeur);
int BarreAGauche(const char *valeur);    // first letter g or G
int NomsDansLaBarre(const char *valeur); // first letter o or O
int IndexLangue(const char *valeur);     // 1 for "en" (any case), else 0
// The tab the command line asks for: 2 "manque", else 1 "maj", else 0.
int OngletDemande(const char *ligne);

// ---- Missing functions ----
enum { ManqueTaille = 170, ManquesMax = 512 };
// The lines of list 51 from entries read in order (each at most ManqueTaille bytes, terminated
// by the caller): one header per function name, then its stops, then its mentions.
void LignesManques(const char (*entrees)[ManqueTaille + 1], int nombre, void (*ajouter)(void *, const char *),
                   void *contexte);

// ---- Updates tab ----
// What the tab shows for one InfoMaj (texts translated, not yet set).
struct VueMaj {
  int disponible;          // 0: taille was 0, only the version line changes
  char version[300];
  char etat[300];
  char change[260];
  char aide[600];
  char progres[200];
  int pourMille;           // -1: no bar
  int actif40, actif41, actif49, actif42, actif47, actif48, actif50;
  int coche43, coche50, coche95;
  char texte41[80], texte47[160], texte48[80];
  int phase;
};
void CalculerVueMaj(const InfoMaj *info, int verrou, VueMaj *vue);
// Per mille of done over total, 64-bit product, at most 1000; 0 when total is 0.
int PourMille(uint32_t faits, uint32_t total);

// Word wrap of a translated text into lines of fewer than limite characters and at most
// largeurMax pixels by largeur(); ligne(texte, index, contexte) receives each line. When
// lignesMax is 3 or less, empty lines fill the indices up to 2.
typedef int (*LargeurFn)(const char *texte, void *contexte);
void CouperLignes(const char *texte, int largeurMax, int limite, void (*ligne)(const char *, int, void *),
                  void *contexte, int lignesMax, LargeurFn largeur, void *contexteLargeur);

// The engine's time of one 50 ms tick (before the refresh): calls avance() while it answers
// nonzero and no more than 39 ms have passed. Returns 1 when the tab must be refreshed; without a
// refresh the last phase seen follows the rule of the tick.
struct Moteur {
  int reentree;
  int dernierePhase;
};
int AvancerMoteur(Moteur *moteur, int ongletMaj, uint32_t (*horloge)(void *), int (*avance)(void *), void *contexte);

#endif
