// volume: the sound program's window, opened in-process by its tests, and its console mode.
#ifndef QUILOR_VOLUME_H
#define QUILOR_VOLUME_H

#include <windows.h>

#include <mmsystem.h>

#include <string>
#include <vector>

#include "fenetres.h"
#include "volume_logique.h"

enum {
  IdVolume = 10, IdMuet = 11, IdNote = 12, IdPeripheriques = 13, IdFermer = 14, IdSortie = 15, IdEntree = 16,
  IdEcouteEntree = 17, IdEcouteSortie = 18, IdAjouterCable = 19, IdRetirerCable = 20, IdEcouter = 21, IdArreter = 22
};

struct Son {
  HWND fenetre, chiffre;
  PeripheriqueSon peripheriques[PeripheriquesMax];
  int nombre;
  std::string instantane;
  int etatEcoute;
  char ecouteEntree[32], ecouteSortie[32];
  char choixEntree[32], choixSortie[32];
  Boite boites[4];  // 15, 16, 17, 18
  std::vector<int> cables;
  int cableChoisi;
  int volumeMuet;
  LigneEtat ligne;
  RECT zoneCables, zoneEcoute;
  HFONT polices[5];  // title, normal, volume figure, section, small
  HWAVEOUT sortieOnde;
  WAVEHDR entete;
  int16_t note[2 * NoteTrames];
};

HWND OuvrirSon(HINSTANCE instance);
Son *EtatSon(void);
void ActualiserSon(int force);
int CommandeSon(const char *commande);
// Console mode: sets the volume when the line begins with a digit, prints it; returns 0.
int ConsoleSon(const char *ligne);

#endif
