// calculette: the display, sixteen keys and the clear key, driven by the mouse or the keyboard.
#include <windows.h>

#include "calculette_logique.h"
#include "commun.h"

namespace {

const char Classe[] = "Calculette";
const int IdAffichage = 99;

// State of the window, handed to OuvrirFenetre and recovered in FenetreProc through AttacherEtat.
struct FenetreCalculette {
  HWND fenetre, affichage;
  HFONT police;
  EtatCalculette etat;
};

// Passes one key to the calculator and shows the answer. Buttons and typed characters both end
// here.
void Appliquer(FenetreCalculette *f, char touche) {
  char texte[32];
  // AppliquerTouche writes nothing for a key it ignores; the empty text then leaves the display as
  // it was.
  texte[0] = 0;
  AppliquerTouche(&f->etat, touche, texte, sizeof texte);
  if (texte[0]) DefinirTexte(f->affichage, texte);
}

// Creates the controls on f->fenetre, which must already be set because child windows need a
// parent.
void SurCreation(FenetreCalculette *f) {
  InitialiserCalculette(&f->etat);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  f->affichage = CreateWindowExA(0, "STATIC", "0", WS_CHILD | WS_VISIBLE | SS_RIGHT, 12, 6, 196, 30, f->fenetre,
                                 (HMENU)(INT_PTR)IdAffichage, instance, nullptr);
  // A negative height asks for 22 pixels of character height, not of line height. The font must
  // live as long as the display, so it is deleted in WM_DESTROY.
  f->police = CreateFontA(-22, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Segoe UI");
  SendMessageA(f->affichage, WM_SETFONT, (WPARAM)f->police, 0);
  // Four keys to a row, in the order of TouchesCalculette: index 5, "5", lands in column 1 of row
  // 1, at x 62 and y 84.
  for (int i = 0; i < 16; i++) {
    char legende[2] = {TouchesCalculette[i], 0};
    CreateWindowExA(0, "BUTTON", Traduire(legende), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 12 + 50 * (i % 4),
                    44 + 40 * (i / 4), 46, 36, f->fenetre, (HMENU)(INT_PTR)(PremiereTouche + i), instance, nullptr);
  }
  CreateWindowExA(0, "BUTTON", Traduire("C"), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 12, 204, 196, 30, f->fenetre,
                  (HMENU)(INT_PTR)ToucheEffacer, instance, nullptr);
}

LRESULT CALLBACK FenetreProc(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  FenetreCalculette *f = AttacherEtat<FenetreCalculette>(fenetre, message, l);
  switch (message) {
    case WM_CREATE:
      SurCreation(f);
      return 0;
    case WM_COMMAND: {
      char touche = ToucheDuBouton(LOWORD(w));
      if (touche) Appliquer(f, touche);
      // A clicked button keeps the focus and ignores typed keys: the window takes it back.
      if (l && HIWORD(w) == BN_CLICKED) SetFocus(fenetre);
      return 0;
    }
    case WM_CHAR: {
      char touche = ToucheTapee((unsigned)w);
      // Characters without a key give 0 and are swallowed.
      if (touche) Appliquer(f, touche);
      return 0;
    }
    case WM_DESTROY:
      DeleteObject(f->police);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  // Static, so all its fields start at zero.
  static FenetreCalculette f;
  EnregistrerClasse(instance, Classe, FenetreProc, COLOR_BTNFACE, LoadCursor(nullptr, IDC_ARROW));
  if (!OuvrirFenetre(instance, Classe, "Calculette", 480, 60, 228, 276, nullptr, &f, affichage)) return 1;
  return BoucleMessages(f.fenetre, 0);
}
