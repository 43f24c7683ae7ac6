// bluetooth: the Bluetooth window, opened in-process by its tests.
#ifndef QUILOR_BLUETOOTH_H
#define QUILOR_BLUETOOTH_H

#include <windows.h>

#include "bluetooth_logique.h"
#include "fenetres.h"

enum { IdAppareils = 10, IdChercher = 11, IdRelier = 12, IdDeconnecter = 13, IdOublier = 14, IdFermer = 15,
       IdInternet = 16 };

// What the window shows; the jobs touch only the Travail* members, which outlive the window.
struct Bluetooth {
  HWND fenetre;
  int etatAdaptateur;
  char texteAdaptateur[200];
  AppareilBt appareils[AppareilsMax];
  int nombre;
  char etat[EtatTravailTaille];
  int question;
  HFONT titre, etiquettes, police;
  Travail travail;
  char etatTravail[EtatTravailTaille];
  char adresseTravail[18];
};

Bluetooth *EtatBluetooth(void);
HWND OuvrirBluetooth(HINSTANCE instance);
void TraiterMessageBluetooth(MSG *m);
int ExecuterBluetooth(HINSTANCE instance);

#endif
