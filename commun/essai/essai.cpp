// essai-commun: shows drawn texts, a cell and controls with accents, one of them translated.
#include "commun.h"

namespace {

const char Classe[] = "EssaiCommun";
const int IdRegler = 10;
const int IdFermer = 11;
const int IdChoix = 12;
const int IdSaisie = 13;
const COLORREF Encre = RGB(26, 26, 26);
const COLORREF Bleu = RGB(0, 103, 192);

void SurCreation(HWND fenetre) {
  CreerBouton(fenetre, "Régler", 10, 10, 120, IdRegler);
  CreerBouton(fenetre, "Fermer", 140, 10, 160, IdFermer);
  CreerEtiquette(fenetre, "Été à Genève", 10, 50, 200);
  CreerSaisie(fenetre, "Fréquence saisie", 10, 76, 200, IdSaisie);
  // For a combo box the height of 120 includes the dropped list.
  HWND choix = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 220, 50, 200, 120,
                               fenetre, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdChoix)), nullptr, nullptr);
  AjouterChoix(choix, "Été");
  AjouterChoix(choix, "Texte traduit : non");
  // Index 1 is the second item added: without CBS_SORT the items keep the order of insertion.
  SendMessageA(choix, CB_SETCURSEL, 1, 0);
}

// BeginPaint and EndPaint must stay paired: BeginPaint validates the region, without which
// WM_PAINT would keep coming back.
void SurPeinture(HWND fenetre) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(fenetre, &ps);
  DessinerTexte(dc, 10, 120, Encre, "Été, Régler, ça, œuvre, Zürich");
  DessinerTexte(dc, 10, 140, Bleu, "Texte traduit : non");
  DessinerCellule(dc, 10, 164, Encre, "Été", 5);
  // The text is longer than 20 columns, so this cell shows the cut, while the one above shows a
  // text shorter than its 5 columns.
  DessinerCellule(dc, 10, 182, Bleu, "Cellule coupée après vingt caractères", 20);
  EndPaint(fenetre, &ps);
}

LRESULT CALLBACK Procedure(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      SurCreation(fenetre);
      return 0;
    case WM_PAINT:
      SurPeinture(fenetre);
      return 0;
    case WM_COMMAND:
      // DestroyWindow sends WM_DESTROY, whose PostQuitMessage(0) ends BoucleMessages and gives the
      // exit code 0.
      if (LOWORD(w) == IdFermer) DestroyWindow(fenetre);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int montrer) {
  EnregistrerClasse(instance, Classe, Procedure, COLOR_WINDOW, LoadCursor(nullptr, IDC_ARROW));
  HWND fenetre = OuvrirFenetre(instance, Classe, "Essai de commun", 40, 40, 460, 260, nullptr, nullptr, montrer);
  // A command of 0 leaves Enter in the field to the ordinary dispatch.
  return BoucleMessages(fenetre, 0);
}
