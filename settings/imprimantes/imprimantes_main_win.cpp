/* imprimantes: the printers program; "essai [NOM]" prints the test page from the console. */
#include "commun.h"
#include "imprimantes.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int affichage) {
  if (!EnregistrerClassesImprimantes(instance)) return 1;
  if (ligne && ligne[0]) return ConsoleImprimantes(ligne);
  HWND f = OuvrirImprimantes(instance);
  if (!f) return 1;
  ShowWindow(f, affichage);
  UpdateWindow(f);
  // While the add window is open, it takes the keys.
  return BoucleDialogue(f, [](HWND principale, const MSG *) {
    return EtatImprimantes()->ajout ? EtatImprimantes()->ajout : principale;
  });
}
