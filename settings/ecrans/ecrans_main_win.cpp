/* ecrans: the displays program; four console words answer on standard output. */
#include "commun.h"
#include "ecrans.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int affichage) {
  if (!EnregistrerClassesEcrans(instance)) return 1;
  if (ligne && ligne[0]) return ConsoleEcrans(ligne);
  HWND f = OuvrirEcrans(instance);
  if (!f) return 1;
  ShowWindow(f, affichage);
  UpdateWindow(f);
  return BoucleDialogue(f);
}
