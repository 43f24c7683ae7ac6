/* parefeu: the front-end of the system's packet filter. */
#include "commun.h"
#include "parefeu.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  HWND f = OuvrirPareFeu(instance);
  if (!f) return 1;
  ShowWindow(f, affichage);
  UpdateWindow(f);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}
