/* volume: the sound program; given any command line, it sets or reports the master volume. */
#include "volume.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int affichage) {
  if (ligne && ligne[0]) return ConsoleSon(ligne);
  HWND f = OuvrirSon(instance);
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
