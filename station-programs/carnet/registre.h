// The logbook's file carnet.txt and the 12 lines its window shows.
#ifndef QUILOR_CARNET_REGISTRE_H
#define QUILOR_CARNET_REGISTRE_H

enum { CarnetLignes = 12, CarnetLigne = 80, CarnetChamp = 24 };

struct LignesCarnet {
  char lignes[CarnetLignes][CarnetLigne];
  int nombre;
};

// The first 12 non-empty lines of the file (a line longer than 79 characters comes in pieces);
// none when the file cannot be read.
void LireCarnet(LignesCarnet *lignes, const char *chemin);

// "%02d:%02d  %-10s %-5s %-5s %s" with the call in upper case, cut at 79 characters.
void FormerLigne(char *ligne, int heure, int minute, const char *indicatif, const char *bande, const char *mode,
                 const char *rapport);

// Adds a line after the others, dropping the oldest shown when 12 are shown.
void AjouterLigne(LignesCarnet *lignes, const char *ligne);

// Appends the line and CR LF to the file: 1 written, 0 when the file cannot be opened.
int EcrireCarnet(const char *chemin, const char *ligne);

#endif
