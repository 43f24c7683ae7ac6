// parefeu: the packet filter's window, opened in-process by its tests.
#ifndef QUILOR_PAREFEU_H
#define QUILOR_PAREFEU_H

#include <windows.h>

#include "parefeu_logique.h"

enum {
  IdOptions = 10, IdRegles = 14, IdAjouter = 15, IdModifier = 16, IdSupprimer = 17, IdMonter = 18, IdDescendre = 19,
  IdJournal = 20, IdActive = 21, IdAction = 22, IdSens = 23, IdProtocole = 24, IdPortLocal = 25, IdAdresse = 26,
  IdPortDistant = 27, IdProgramme = 28, IdNote = 29
};

struct PareFeu {
  HWND fenetre, etat, message, entrants, refus;
  long reglesVues;   // -1: read again at the next refresh
  long versionVue;
};

HWND OuvrirPareFeu(HINSTANCE instance);
PareFeu *EtatPareFeu(void);
// Once a second and after an option.
void ActualiserEtatFiltrage(void);

#endif
