// Child controls and window texts: captions are translated, the text of an edit or rich-edit
// control is the user's data and never is.
#include "commun_interne.h"

namespace {

const int HauteurBouton = 28;
const int HauteurEtiquette = 20;
const int HauteurSaisie = 26;

HWND Enfant(HWND parent, const char *classe, const char *texte, DWORD style, int x, int y, int largeur,
            int hauteur, int id) {
  // For a child window the menu argument carries the control's id; INT_PTR widens it to pointer
  // size before the cast.
  return CreateWindowExA(0, classe, texte, WS_CHILD | WS_VISIBLE | style, x, y, largeur, hauteur, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// ASCII comparison ignoring case of the first n characters (n < 0: whole texts).
bool MemeDebut(const char *a, const char *b, int n) {
  // With n negative the loop ends at the first difference or at a shared NUL, so "EDIT" does not
  // match "EDITX"; with n = 8, "RichEdit20A" matches "RICHEDIT".
  for (int i = 0; n < 0 || i < n; i++) {
    if (MajusculeAscii(a[i]) != MajusculeAscii(b[i])) return false;
    if (!a[i]) return true;
  }
  return true;
}

bool EstSaisie(HWND fenetre) {
  char classe[32];
  if (!fenetre || GetClassNameA(fenetre, classe, sizeof classe) <= 0) return false;
  return MemeDebut(classe, "EDIT", -1) || MemeDebut(classe, "RICHEDIT", 8);
}

}  // namespace

HWND CreerBouton(HWND parent, const char *legende, int x, int y, int largeur, int id) {
  return Enfant(parent, "BUTTON", Traduire(legende), 0, x, y, largeur, HauteurBouton, id);
}

HWND CreerEtiquette(HWND parent, const char *texte, int x, int y, int largeur) {
  return Enfant(parent, "STATIC", Traduire(texte), 0, x, y, largeur, HauteurEtiquette, 0);
}

HWND CreerSaisie(HWND parent, const char *texte, int x, int y, int largeur, int id) {
  return Enfant(parent, "EDIT", texte, WS_BORDER, x, y, largeur, HauteurSaisie, id);
}

BOOL DefinirTexte(HWND fenetre, const char *texte) {
  // A window whose class cannot be read counts as not being an edit control, so its text is
  // translated.
  return SetWindowTextA(fenetre, EstSaisie(fenetre) ? texte : Traduire(texte));
}

int AjouterChoix(HWND combo, const char *texte) {
  const char *choix = texte;
  if (texte && LangueActive()) {
    LONG_PTR style = GetWindowLongPtrA(combo, GWL_STYLE);
    // Without strings, such a combo box stores the pointer value itself as item data, so replacing
    // it by a translation would change the value kept.
    bool dessine = (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
    // An owner-drawn combo box without strings keeps values, not texts.
    if (!dessine || (style & CBS_HASSTRINGS)) choix = Traduire(texte);
  }
  return static_cast<int>(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choix)));
}

HMENU CreerMenus(const EntreeMenu *entrees, int nombre) {
  HMENU barre = CreateMenu(), menu = nullptr;
  for (int i = 0; i < nombre; i++) {
    const EntreeMenu &e = entrees[i];
    // menu is the latest popup opened, which separators and items join; the list must therefore
    // start with an entry of id 0.
    if (!e.texte) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    } else if (e.id == 0) {
      menu = CreatePopupMenu();
      AppendMenuA(barre, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), Traduire(e.texte));
    } else {
      AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(e.id), Traduire(e.texte));
    }
  }
  // The popups belong to the bar once appended, so destroying the bar destroys them too.
  return barre;
}
