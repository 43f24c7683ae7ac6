// ecrans' logic without windows: the console words and listing, the displays drawn to scale.
#ifndef QUILOR_ECRANS_LOGIQUE_H
#define QUILOR_ECRANS_LOGIQUE_H

#include <stdint.h>

#include <string>

enum { EcransMax = 4 };

struct InfoEcran {
  int x, y, largeur, hauteur;
  char nom[40];       // need not end in NUL
  char moniteur[20];  // empty when unknown
  int largeurNative, hauteurNative;
};

// The whole console listing.
std::string ListeEcrans(const InfoEcran *e, int nombre, int mode, int bureauX, int bureauY, int moniteurs);
// The window's line for display i (from 1).
std::string LigneEcran(int i, const InfoEcran &e);

// The row of displays at scale k (thousandths), centred in the panel of a client W wide.
struct Disposition {
  int n;        // displays drawn: the count, or 1 in mirror mode
  int64_t k;
  int gauche, haut;
  int largeurs[EcransMax], hauteurs[EcransMax];
};
Disposition Disposer(const InfoEcran *e, int nombre, int mode, int W);
// "1", or in mirror mode with several displays "1 | 2 | 3".
std::string Etiquette(int j, int nombre, int mode);

// The console word: 0 liste, 1 etendu, 2 miroir, 3 identifier, -1 anything else (letter case
// counts); *reste points after the word's spaces.
int MotConsole(const char *ligne, const char **reste);
// How long "identifier" keeps its windows: 5000 ms without a number, else the seconds (a word
// that is not a number is 0, a negative number too, at most a day).
uint32_t DureeIdentification(const char *reste);

#endif
