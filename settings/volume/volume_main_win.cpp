/* volume: the sound program; given any command line, it sets or reports the master volume. */
#include "commun.h"
#include "volume.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int affichage) {
  if (ligne && ligne[0]) return ConsoleSon(ligne);
  HWND f = OuvrirSon(instance);
  if (!f) return 1;
  ShowWindow(f, affichage);
  UpdateWindow(f);
  return BoucleDialogue(f);
}
