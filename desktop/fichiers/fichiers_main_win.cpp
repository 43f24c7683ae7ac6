// fichiers: the file explorer.
#include "commun.h"
#include "fichiers_fenetre.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int affichage) {
  HWND fenetre = OuvrirExplorateur(instance, ligne, affichage);
  // A null window, from a failed class registration or window creation, gives exit code 1.
  if (!fenetre) return 1;
  return BoucleMessages(fenetre, 0);
}
