// parametres: the settings program's window (general settings, system updates, missing
// functions), opened in-process by its tests.
#ifndef QUILOR_PARAMETRES_H
#define QUILOR_PARAMETRES_H

#include <windows.h>

#include "parametres_logique.h"

enum { OngletsMax = 40, DisqueMessageTaille = 1800 };

struct Parametres {
  HWND fenetre;
  int onglet;
  HWND controles[3][OngletsMax];
  int nombres[3];
  // General tab.
  int son, volume, clavier, gauche, noms, langue, langueDepart;
  HWND luminosite, pourcentage, noteLuminosite;
  // Updates tab.
  HWND version, etat, change, aide[3], progres;
  char aideVue[600];  // the hint last wrapped: wrapping asks the width of every candidate line
  int dernierPourMille;
  int cleHistorique[3];
  Moteur moteur;
  int verrou;
  char disque[DisqueMessageTaille];
  // Set by a save that changed the language: a fresh copy starts after the message loop.
  int relancer;
};

// Creates the window on its tab (not shown); null when it cannot be created.
HWND OuvrirParametres(HINSTANCE instance, int onglet);
Parametres *EtatParametres(void);
// WinMain's work: hands the tab to a running copy, or opens the window and runs it.
int ExecuterParametres(HINSTANCE instance, const char *ligne, int affichage);
// The update tab's refresh; returns the phase (0 when updates are unavailable).
int ActualiserMaj(HWND fenetre);

#endif
