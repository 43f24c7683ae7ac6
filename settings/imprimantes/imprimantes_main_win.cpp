/* imprimantes: the printers program; "essai [NOM]" prints the test page from the console. */
#include "imprimantes.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int affichage) {
  if (!EnregistrerClassesImprimantes(instance)) return 1;
  if (ligne && ligne[0]) return ConsoleImprimantes(ligne);
  HWND f = OuvrirImprimantes(instance);
  if (!f) return 1;
  ShowWindow(f, affichage);
  UpdateWindow(f);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    HWND dialogue = EtatImprimantes()->ajout ? EtatImprimantes()->ajout : f;
    if (IsDialogMessageA(dialogue, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}
