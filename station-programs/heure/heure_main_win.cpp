/* heure: the station's UTC clock. */
#include "heure_fenetre.h"

#include "commun.h"

// Opens the clock window and runs its message loop, returning 1 if opening fails.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  HWND fenetre = OuvrirFenetreHorloge(instance, affichage);
  if (!fenetre) return 1;
  return BoucleMessages(fenetre, 0);
}
