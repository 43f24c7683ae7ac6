// wifi: the Wi-Fi window, opened in-process by its tests.
#ifndef QUILOR_WIFI_H
#define QUILOR_WIFI_H

#include <windows.h>

#include "fenetres.h"
#include "wifi_logique.h"

enum { IdReseaux = 10, IdMotDePasse = 11, IdChercher = 12, IdConnecter = 13, IdDeconnecter = 14, IdFermer = 15,
       IdCache = 16 };

// What the window shows; the jobs touch only the Travail* members, which outlive the window.
struct Wifi {
  HWND fenetre;
  int etatRadio;
  char texteRadio[160];
  ReseauWifi reseaux[ReseauxMax];
  int nombre;
  char etat[EtatTravailTaille];
  HFONT titre, etiquettes, police;
  Travail travail;
  // The job's own buffers, copied in by the window at the end message.
  char etatTravail[EtatTravailTaille];
  ReseauWifi reseauxTravail[ReseauxMax];
  int nombreTravail;
  char nomTravail[33];
  char motDePasse[72];
};

Wifi *EtatWifi(void);
HWND OuvrirWifi(HINSTANCE instance);
// One message of the loop: Enter in the password, list or hidden-name field connects (when idle)
// and is not dispatched; the others go to IsDialogMessageA, then are dispatched.
void TraiterMessageWifi(MSG *m);
// WinMain's work.
int ExecuterWifi(HINSTANCE instance, const char *ligne);

#endif
