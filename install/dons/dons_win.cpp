// dons: the donation page: the PayPal address, copied to the clipboard, and the donation web page.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "adresses.h"
#include "commun.h"
#include "fenetres.h"

namespace {

enum { IdCopier = 10, IdOuvrir = 11, IdFermer = 12 };

struct Programme {
  HFONT normale, titre, adresse;
  // The thank-you line, reused by CopierAdresse to confirm the copy.
  HWND merci;
};
Programme g;

// The callers pass a negative height, which Windows reads as the character height without internal
// leading; a positive one would mean the cell height and give smaller letters.
HFONT Police(int hauteur, int graisse) {
  return CreateFontA(hauteur, 0, 0, 0, graisse, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, "Segoe UI");
}

// Makes the fonts first, since each control below receives one. Positions are fixed pixels: they
// fit the client area of the 584 x 410 window, which has no sizing frame.
void SurCreation(HWND f) {
  g.normale = Police(-14, 400);
  g.titre = Police(-20, 600);
  g.adresse = Police(-18, 700);
  CreerFenetrePolice(f, "STATIC", "Soutenir QUILOR OS", 0, 24, 18, 520, 28, 0, g.titre);
  CreerFenetrePolice(f, "STATIC",
                     "QUILOR OS est gratuit, sans publicité et sans abonnement. Il est fait par Elvon (QUILOR) sur son "
                     "temps libre.\n\nSi le système vous rend service, vous pouvez le soutenir par un don, même petit : il "
                     "aide à payer le serveur des mises à jour et le temps passé à corriger le système et à y faire "
                     "tourner de nouveaux logiciels de radio.",
                     0, 24, 56, 520, 120, 0, g.normale);
  CreerFenetrePolice(f, "STATIC", "Par PayPal, à l'adresse :", 0, 24, 186, 520, 22, 0, g.normale);
  CreerFenetrePolice(f, "STATIC", kAdresseDon, 0, 24, 210, 300, 28, 0, g.adresse);
  CreerFenetrePolice(f, "BUTTON", "Copier l'adresse", WS_TABSTOP, 344, 206, 200, 32, IdCopier, g.normale);
  CreerFenetrePolice(f, "STATIC", "ou sur la page des dons :", 0, 24, 252, 300, 22, 0, g.normale);
  const char* sansSchema = std::strstr(kPageDons, "://");
  CreerFenetrePolice(f, "STATIC", sansSchema ? sansSchema + 3 : kPageDons, 0, 24, 274, 310, 22, 0, g.normale);
  CreerFenetrePolice(f, "BUTTON", "Ouvrir la page", WS_TABSTOP, 344, 256, 200, 32, IdOuvrir, g.normale);
  g.merci = CreerFenetrePolice(f, "STATIC", "Merci ! 73 de QUILOR", 0, 24, 326, 380, 22, 0, g.normale);
  CreerFenetrePolice(f, "BUTTON", "Fermer", WS_TABSTOP | BS_DEFPUSHBUTTON, 444, 320, 100, 32, IdFermer, g.normale);
}

void CopierAdresse(HWND f) {
  // CF_TEXT data must end with a zero, so the terminator is counted and copied.
  size_t n = std::strlen(kAdresseDon) + 1;
  // The clipboard requires a movable block, hence the handle that is locked for the copy and
  // unlocked before it is handed over.
  HGLOBAL bloc = GlobalAlloc(GMEM_MOVEABLE, n);
  if (!bloc) return;
  void* p = GlobalLock(bloc);
  std::memcpy(p, kAdresseDon, n);
  GlobalUnlock(bloc);
  // Another program may hold the clipboard open; the block is still ours then and is freed.
  if (!OpenClipboard(f)) {
    GlobalFree(bloc);
    return;
  }
  // Emptying also makes f the clipboard owner, which has to happen before the data is set.
  EmptyClipboard();
  // On success the system owns the block and it must not be freed here; only a refusal leaves it
  // to us.
  if (!SetClipboardData(CF_TEXT, bloc)) GlobalFree(bloc);
  CloseClipboard();
  DefinirTexte(g.merci, "L'adresse est copiée : collez-la dans PayPal (Ctrl+V).");
}

void OuvrirPage(HWND f) {
  // A result above 32 means the page was launched. Otherwise the box gives both addresses, so the
  // user can still note them down.
  if (reinterpret_cast<INT_PTR>(ShellExecuteA(f, "open", kPageDons, nullptr, nullptr, SW_SHOWNORMAL)) > 32) return;
  char texte[600];
  std::snprintf(texte, sizeof texte, "%s%s%s%s",
                Traduire("Aucun navigateur n'est installé pour ouvrir la page.\n\nAdresse de la page : "), kPageDons,
                Traduire("\nAdresse PayPal : "), kAdresseDon);
  MessageBoxA(f, texte, Traduire("Faire un don"), MB_OK | MB_ICONINFORMATION);
}

LRESULT CALLBACK FenetreDons(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      SurCreation(f);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IdCopier:
          CopierAdresse(f);
          break;
        case IdOuvrir:
          OuvrirPage(f);
          break;
        // Esc arrives as IDCANCEL through the dialog loop and closes the window like the button.
        case IDCANCEL:
        case IdFermer:
          DestroyWindow(f);
          break;
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  // The class must be registered before the window is created; either failure ends the program
  // with code 1.
  if (!EnregistrerClasseProgramme(instance, "Dons", FenetreDons)) return 1;
  HWND f = CreerFenetre("Dons", "Faire un don", WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 584, 410, nullptr,
                        nullptr, instance);
  if (!f) return 1;
  ShowWindow(f, affichage);
  UpdateWindow(f);
  return BoucleDialogue(f);
}
