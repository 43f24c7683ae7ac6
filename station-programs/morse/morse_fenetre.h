/* The Morse trainer's window: one record per window, shared with the window tests. */
#ifndef QUILOR_MORSE_FENETRE_H
#define QUILOR_MORSE_FENETRE_H

#include <windows.h>
#include <mmsystem.h>

#include "morse_code.h"
#include "morse_copie.h"
#include "morse_emission.h"

enum {
  IdVerifier = 1,
  IdCopie = 10,
  IdConvertisseur = 11,
  IdMoins = 20,
  IdPlus = 24,
  IdDemarrer = 30,
  IdArreter = 31,
  IdRejouer = 32,
  IdManipuler = 33,
  IdConvertir = 34,
  IdJouer = 35,
  IdQuitter = 36,
  IdAPropos = 37,
  MinuterieMorse = 1
};

enum { EtatMorseMax = 160, EnvoyeMax = 200 };

struct FenetreMorse {
  HWND fenetre;
  HWND copie;
  HWND convertisseur;
  HWND caseManipuler;
  ParametreMorse parametres[NombreParametres];
  char etat[EtatMorseMax];
  char envoye[EnvoyeMax];
  int exerciceActif;
  char resultats[4][LigneResultat];
  TotauxCopie totaux;
  Convertisseur conv;
  MoteurMorse moteur;
  uint32_t *image;  /* BandeLargeur x BandeHauteur */
  HWAVEOUT son;
  WAVEHDR entetes[NombreTampons];
  int16_t tampons[NombreTampons][EchantillonsTampon];
};

/* Registers the class "Morse" and creates the window on the picture (allocated by the caller). */
HWND OuvrirFenetreMorse(HINSTANCE instance, uint32_t *image, int affichage);
/* The record of a trainer window. */
FenetreMorse *EtatFenetreMorse(HWND fenetre);
/* The message loop, Enter in a field arriving as command 1 from that field. */
int BoucleMorse(HWND fenetre);

#endif
