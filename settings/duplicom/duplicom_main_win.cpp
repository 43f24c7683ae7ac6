/* duplicom: pairs of virtual serial ports and shared machine ports. */
#include "duplicom.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  HWND f = OuvrirDuplicom(instance);
  if (!f) return 1;
  ShowWindow(f, affichage);
  UpdateWindow(f);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    HWND dialogue = EtatDuplicom()->boite ? EtatDuplicom()->boite : f;
    if (IsDialogMessageA(dialogue, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}
