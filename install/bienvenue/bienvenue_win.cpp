// bienvenue: the welcome page: language, call sign, locator and keyboard, written to quilor.ini.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "bienvenue_clavier.h"
#include "commun.h"
#include "ecrire_texte.h"

namespace {

enum { IdIndicatif = 10, IdLocator = 11, IdClavier = 12, IdEnregistrer = 13, IdPlusTard = 14, IdLangue = 15 };
// Private message that asks the window to build its page again after a change of language.
const UINT kReconstruire = WM_APP + 1;
const char* const kLangues[2][2] = {{"fr", "Français"}, {"en", "English"}};

// This state outlives a rebuild, while the controls whose handles it holds are destroyed and made
// again. The instance is global, so the fields without an initial value start at zero: pageFaite
// at 0 and titre at null, which the code tests.
struct Programme {
  int langue;
  int clavierDefini, clavierChange;
  // -1 means that no row has been kept yet; the first build replaces it with the system's row.
  int choixGarde = -1;
  int correspondance;
  int pageFaite;
  HWND listeLangue, indicatif, locator, clavier;
  HFONT titre;
  HWND enfants[32];
  int nombreEnfants;
};
Programme g;

// Gathers the children first, because destroying windows while Windows is still enumerating them
// would disturb the walk. The page makes 11 controls, so 32 places are enough; a child beyond that
// would be left on the page.
BOOL CALLBACK CollecterEnfant(HWND enfant, LPARAM) {
  if (g.nombreEnfants < 32) g.enfants[g.nombreEnfants++] = enfant;
  return TRUE;
}

HWND Etiquette(HWND f, const char* texte, int x, int y, int l, int h) {
  return CreateWindowExA(0, "STATIC", Traduire(texte), WS_CHILD | WS_VISIBLE, x, y, l, h, f, nullptr, nullptr, nullptr);
}

// For a child window the menu parameter carries the control's identifier, the one WM_COMMAND gives
// back. Unlike Etiquette, this takes the text as it is, so callers translate it themselves.
HWND Enfant(HWND f, const char* classe, const char* texte, DWORD style, int x, int y, int l, int h, int id) {
  return CreateWindowExA(0, classe, texte, WS_CHILD | WS_VISIBLE | style, x, y, l, h, f,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

void EcrireLangue() { WritePrivateProfileStringA("Systeme", "Langue", kLangues[g.langue][0], "quilor.ini"); }

// Serves both the first build and each rebuild. The first reads quilor.ini; a rebuild carries over
// what the user has typed and selected, then replaces the controls with translated ones.
void ConstruirePageBienvenue(HWND f) {
  char indicatif[32] = "", locator[32] = "";
  int selection = -1;
  if (g.pageFaite) {
    // The fields must be read before the loop below destroys them.
    GetWindowTextA(g.indicatif, indicatif, sizeof indicatif);
    GetWindowTextA(g.locator, locator, sizeof locator);
    selection = static_cast<int>(SendMessageA(g.clavier, CB_GETCURSEL, 0, 0));
    g.nombreEnfants = 0;
    EnumChildWindows(f, CollecterEnfant, 0);
    for (int i = 0; i < g.nombreEnfants; i++) DestroyWindow(g.enfants[i]);
  } else {
    char langue[32];
    GetPrivateProfileStringA("Systeme", "Langue", "fr", langue, sizeof langue, "quilor.ini");
    // The comparison doubles as the index into kLangues: "en" in either case gives 1, and anything
    // else gives 0, French.
    g.langue = lstrcmpiA(langue, "en") == 0;
    char cles[512] = "";
    // A null key name asks for the names of the section's keys instead of one value.
    GetPrivateProfileStringA("Systeme", nullptr, "", cles, sizeof cles, "quilor.ini");
    g.clavierDefini = ClavierDefini(cles);
  }
  SetWindowTextA(f, Traduire("Bienvenue"));
  g.listeLangue = Enfant(f, "COMBOBOX", "", WS_TABSTOP | CBS_DROPDOWNLIST, 340, 8, 140, 120, IdLangue);
  for (const auto& l : kLangues) AjouterChoix(g.listeLangue, l[1]);
  SendMessageA(g.listeLangue, CB_SETCURSEL, static_cast<WPARAM>(g.langue), 0);
  Etiquette(f,
            "Quelques réglages pour commencer. Vous pourrez les changer à tout moment dans « Paramètres ». Tout se fait à "
            "la souris : les programmes sont sur le bureau et dans le menu Démarrer.",
            24, 84, 452, 60);
  Etiquette(f, "Votre indicatif", 24, 160, 150, 20);
  g.indicatif = Enfant(f, "EDIT", indicatif, WS_BORDER | WS_TABSTOP | ES_UPPERCASE, 190, 156, 200, 28, IdIndicatif);
  Etiquette(f, "Votre locator", 24, 198, 150, 20);
  g.locator = Enfant(f, "EDIT", locator, WS_BORDER | WS_TABSTOP, 190, 194, 200, 28, IdLocator);
  Etiquette(f, "(ex. JN36)", 400, 198, 90, 20);
  Etiquette(f, "Clavier", 24, 236, 150, 20);
  g.clavier = Enfant(f, "COMBOBOX", "", WS_TABSTOP | CBS_DROPDOWNLIST, 190, 232, 200, 120, IdClavier);
  for (const auto& d : kDispositions) AjouterChoix(g.clavier, d.libelle);
  Enfant(f, "BUTTON", Traduire("Plus tard"), WS_TABSTOP, 250, 292, 104, 32, IdPlusTard);
  Enfant(f, "BUTTON", Traduire("Enregistrer"), WS_TABSTOP | BS_DEFPUSHBUTTON, 364, 292, 112, 32, IdEnregistrer);
  char code[32] = "";
  QuilorInfo(8, code, sizeof code);
  // The system's row is taken on the first build only, so later builds compare with the same
  // starting point.
  if (!g.pageFaite) g.correspondance = RangClavier(code);
  if (g.choixGarde < 0) g.choixGarde = g.correspondance;
  // pageFaite must still be 0 here on the first build, which is why it is set further down.
  // Example without a Clavier key: a French first page with system row 3 proposes 3; after a
  // switch to English the untouched selection 3 becomes 5.
  ChoixClavier c{!g.pageFaite, g.clavierDefini, g.clavierChange, g.langue, g.correspondance, selection, g.choixGarde};
  // Setting the selection by message sends no CBN_SELCHANGE, so a proposal is not taken for a pick
  // by the user.
  SendMessageA(g.clavier, CB_SETCURSEL, static_cast<WPARAM>(ProposerClavier(c)), 0);
  // After a rebuild the focus goes back to the language list the user was just using.
  SetFocus(g.pageFaite ? g.listeLangue : g.indicatif);
  g.pageFaite = 1;
  InvalidateRect(f, nullptr, TRUE);
}

void SurPeinture(HWND f) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f, &ps);
  RECT bande = {0, 0, 500, 68};
  HBRUSH bleu = CreateSolidBrush(RGB(0, 103, 192));
  FillRect(dc, &bande, bleu);
  // The brush was passed to FillRect and never selected into the device context, so it can go at
  // once.
  DeleteObject(bleu);
  SetBkMode(dc, TRANSPARENT);
  // Created at the first paint and kept for the following ones.
  if (!g.titre)
    g.titre = CreateFontA(-18, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, DEFAULT_PITCH, "Segoe UI Semibold");
  HGDIOBJ avant = SelectObject(dc, g.titre);
  SetTextColor(dc, RGB(255, 255, 255));
  const char* titre = "Bienvenue dans QUILOR OS";
  EcrireTexte(dc, 24, 12, titre, lstrlenA(titre));
  SelectObject(dc, avant);
  SetTextColor(dc, RGB(205, 226, 255));
  const char* sous = "Pour les radioamateurs, avec vos programmes Windows";
  EcrireTexte(dc, 24, 38, sous, lstrlenA(sous));
  EndPaint(f, &ps);
}

void Enregistrer(HWND f) {
  char indicatif[32] = "", locator[32] = "";
  GetWindowTextA(g.indicatif, indicatif, sizeof indicatif);
  GetWindowTextA(g.locator, locator, sizeof locator);
  CharUpperA(indicatif);
  WritePrivateProfileStringA("Radio", "Indicatif", indicatif, "quilor.ini");
  WritePrivateProfileStringA("Radio", "Locator", locator, "quilor.ini");
  int rang = static_cast<int>(SendMessageA(g.clavier, CB_GETCURSEL, 0, 0));
  // Without a selection the list answers -1, and the Clavier key is then left as it was.
  if (rang >= 0 && rang < kClaviers) WritePrivateProfileStringA("Systeme", "Clavier", kDispositions[rang].code, "quilor.ini");
  EcrireLangue();
  WritePrivateProfileStringA("Systeme", "Accueil", "fait", "quilor.ini");
  // Destroys the window directly: going through WM_CLOSE would overwrite "fait" with "plus tard".
  DestroyWindow(f);
}

LRESULT CALLBACK FenetreBienvenue(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
    case kReconstruire:
      ConstruirePageBienvenue(f);
      return 0;
    case WM_PAINT:
      SurPeinture(f);
      return 0;
    case WM_COMMAND:
      if (LOWORD(w) == IdLangue && HIWORD(w) == CBN_SELCHANGE) {
        int i = static_cast<int>(SendMessageA(g.listeLangue, CB_GETCURSEL, 0, 0));
        if ((i == 0 || i == 1) && i != g.langue) {
          g.langue = i;
          EcrireLangue();
          OublierLangueActive();
          // Posted rather than sent, because the rebuild destroys the very list whose notification
          // is being handled here.
          PostMessageA(f, kReconstruire, 0, 0);
        }
      } else if (LOWORD(w) == IdClavier && HIWORD(w) == CBN_SELCHANGE) {
        g.clavierChange = 1;
      } else if (LOWORD(w) == IdEnregistrer || LOWORD(w) == IDOK) {
        Enregistrer(f);
      } else if (LOWORD(w) == IdPlusTard) {
        SendMessageA(f, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_CLOSE:
      // "Plus tard" and the title bar's close button both end here: the language is saved, but the
      // call sign, locator and keyboard are not.
      EcrireLangue();
      WritePrivateProfileStringA("Systeme", "Accueil", "plus tard", "quilor.ini");
      DestroyWindow(f);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  if (!EnregistrerClasseProgramme(instance, "Bienvenue", FenetreBienvenue)) return 1;
  HWND f = CreateWindowExA(0, "Bienvenue", Traduire("Bienvenue"), WS_CAPTION | WS_SYSMENU,
                           (GetSystemMetrics(SM_CXSCREEN) - 502) / 2, (GetSystemMetrics(SM_CYSCREEN) - 422) / 2, 502, 374,
                           nullptr, nullptr, instance, nullptr);
  if (!f) return 1;
  ShowWindow(f, affichage);
  UpdateWindow(f);
  MSG m;
  // Stops on 0, which is WM_QUIT, and also on -1, which reports an error.
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}
