// journal, the traffic log of the station.
#include "journal_fenetre.h"

#include <stdlib.h>

#include "commun.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  // The window's record holds the whole log view: on the heap, not on the stack.
  FenetreJournal *w = (FenetreJournal *)calloc(1, sizeof(FenetreJournal));
  if (!w || !DemarrerJournal(w)) return 1;
  HWND fenetre = OuvrirFenetreJournal(instance, w, affichage);
  if (!fenetre) return 1;
  int code = BoucleMessages(fenetre, JournalCommandeEntree);
  ArreterJournal(w);
  free(w);
  return code;
}
