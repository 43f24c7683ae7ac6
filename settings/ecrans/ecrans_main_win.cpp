/* ecrans: the displays program; four console words answer on standard output. */
#include "ecrans.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int affichage) {
  if (!EnregistrerClassesEcrans(instance)) return 1;
  if (ligne && ligne[0]) return ConsoleEcrans(ligne);
  HWND f = OuvrirEcrans(instance);
  if (!f) return 1;
  ShowWindow(f, affichage);
  UpdateWindow(f);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (IsDialogMessageA(f, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}
