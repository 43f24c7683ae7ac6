/* heure: the station's UTC clock. */
#include "heure_fenetre.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  HWND fenetre = OuvrirFenetreHorloge(instance, affichage);
  if (!fenetre) return 1;
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return static_cast<int>(m.wParam);
}
