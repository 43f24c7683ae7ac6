// cartelin: the maker network-driver installer's window, opened in-process by its tests.
#ifndef QUILOR_CARTELIN_H
#define QUILOR_CARTELIN_H

#include <windows.h>

#include <string>

#include "cartelin_logique.h"
#include "fenetres.h"

enum { IdPilotes = 10, IdChoisir = 11, IdInstaller = 12, IdRetirer = 13, IdReessayer = 14, IdFermer = 15 };

// What the window shows; the jobs touch only the Travail* members, which outlive the window.
struct Cartelin {
  HWND fenetre;
  std::string chemin;
  int verdict;
  std::string rapport, etatPilotes, cartes;
  int nombrePilotes;
  char etat[EtatPiloteTaille];
  HFONT titre, etiquettes, titres;
  Travail travail;
  int verdictTravail;
  std::string rapportTravail;
  char etatTravail[EtatPiloteTaille];
  char commandeTravail[9 + CheminMax + 1];
  int ligneTravail;
};

Cartelin *EtatCartelin(void);
HWND OuvrirCartelin(HINSTANCE instance, const char *ligne);
int ExecuterCartelin(HINSTANCE instance, const char *ligne);

#endif
