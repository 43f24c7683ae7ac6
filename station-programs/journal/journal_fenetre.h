/* The traffic log window: its one state record and the functions its program and tests call. */
#ifndef QUILOR_JOURNAL_FENETRE_H
#define QUILOR_JOURNAL_FENETRE_H

#include <windows.h>

#include "cat.h"
#include "journal.h"

enum { EtatJournalMax = 160, DernierTexteMax = 20, LigneDateMax = 64 };

/* Whether journal.adi may be replaced in this run: not when it exists and could not be read, nor
   when its reading stopped at a damage before the end, nor when it holds more contacts than the
   log takes. */
enum VerrouJournal { JournalLibre, JournalIllisible, JournalEndommage, JournalTropGrand };

struct FenetreJournal {
  Journal journal;
  char indicatif[14];           /* own call, read once at start */
  char locator[8];              /* own locator, likewise */
  char etat[EtatJournalMax];
  char derniereLigneDate[LigneDateMax];
  char dernierIndicatif[DernierTexteMax];
  char derniereFrequence[DernierTexteMax];
  char port[CatLongueurPort];
  VerrouJournal verrou;
  int contactsAvantDommage;     /* records of journal.adi read before its damage */
  /* The selected contact's band (with its frequency) and mode when the lists do not offer them,
     kept by "Modifier" until the user changes that list. */
  int garderBande, garderMode;
  char bandeGardee[8];
  char frequenceGardee[14];
  char modeGardee[10];
  HWND fenetre;
  HWND ligneDate;
};

/* Opens the log, reads the own call and locator from quilor.ini and journal.adi from the current
   directory: 0 when memory for the log is short. */
int DemarrerJournal(FenetreJournal *w);
void ArreterJournal(FenetreJournal *w);
/* Registers the class "Journal" and opens the window, titled and placed, with the menu bar. Enter
   in a field reaches it as command 1 from that field when the message loop routes it so
   (BoucleMessages with JournalCommandeEntree). */
enum { JournalCommandeEntree = 1 };
HWND OuvrirFenetreJournal(HINSTANCE instance, FenetreJournal *w, int affichage);

/* Painting of the lower part of the window (dessin_journal_win.cpp). */
void DessinerJournal(HDC dc, const FenetreJournal *w);

#endif
