/* duplicom: pairs of virtual serial ports and shared machine ports. */
#include "commun.h"
#include "duplicom.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  HWND f = OuvrirDuplicom(instance);
  if (!f) return 1;
  ShowWindow(f, affichage);
  UpdateWindow(f);
  // While its box is open, the box takes the keys.
  return BoucleDialogue(f, [](HWND principale, const MSG *) {
    return EtatDuplicom()->boite ? EtatDuplicom()->boite : principale;
  });
}
