// The transceiver as the band plan sees it: connected or not, the frequency it last reported,
// the last tuning and the status line. The exchanges go through CatCommande.
#ifndef QUILOR_BANDES_POSTE_H
#define QUILOR_BANDES_POSTE_H

enum { PostePort = 16, PosteEtiquette = 40, PosteEtat = 240 };

struct PosteBandes {
  int ouvert;
  char port[PostePort];
  long frequenceLue;  // Hz of the last good poll, 0 when none
  long derniereFrequence;
  char derniereEtiquette[PosteEtiquette];
  char etat[PosteEtat];
  // Reads the port name and speed from the settings into port and opens the port of the process.
  int (*ouvrir)(char *port);
  void (*fermer)(void);
};

void InitialiserPoste(PosteBandes *p, int (*ouvrir)(char *port), void (*fermer)(void));
// 0 the port cannot be opened, 1 it is open but nothing answers "ID;", 2 a transceiver answers
// (nom: "Yaesu FT-891" or its answer).
int ConnecterPoste(PosteBandes *p, char *nom, int taille);
void FermerPoste(PosteBandes *p);
// At start: connected and polled, or closed with the first status kept.
void DemarrerPoste(PosteBandes *p);
// The "Connecter" and "Déconnecter" commands.
void CommandeConnecter(PosteBandes *p);
void CommandeDeconnecter(PosteBandes *p);
void InterrogerPoste(PosteBandes *p);
// Frequency then mode, then a poll that tells whether the transceiver took the frequency.
void ReglerPoste(PosteBandes *p, char lettre, const char *etiquette, double kHz);

#endif
