/* The UTC clock's window: one record, shared with the window test. */
#ifndef QUILOR_HEURE_FENETRE_H
#define QUILOR_HEURE_FENETRE_H

#include <windows.h>

#include "heure_calcul.h"

enum { MinuterieHorloge = 1, PeriodeHorlogeMs = 20 };

struct FenetreHorloge {
  HWND fenetre;
  HDC memoire;          /* the 780 x 530 drawing surface, kept for the life of the process */
  HBITMAP surface;
  int ecartUtc;
  StationHorloge station;
  ControleRepeinte repeinte;
  SousSeconde sousSeconde;
  int images;           /* frames drawn, for the tests */
  ListeDessin liste;
};

HWND OuvrirFenetreHorloge(HINSTANCE instance, int affichage);
FenetreHorloge *EtatFenetreHorloge(HWND fenetre);

#endif
