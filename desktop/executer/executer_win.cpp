// executer: the run dialog; the typed line goes to the shell's "open" verb and is kept in
// quilor.ini [Executer] Dernier.
#include <windows.h>

#include <shellapi.h>
#include <stdio.h>

#include "commun.h"
#include "executer_logique.h"
#include "fenetres.h"

namespace {

const char Classe[] = "Executer", Titre[] = "Exécuter";
enum { IdSaisie = 10, IdOk = 11, IdAnnuler = 12 };

// State of the single dialog, kept in one global; WM_CREATE sets fenetre before SurCreation uses
// it as the parent.
struct Executer {
  HWND fenetre, saisie;
  HFONT police;
};
Executer appli;

// Runs the typed line and closes the dialog only when it opened; otherwise the dialog stays for a
// correction. A line of spaces does nothing.
void Valider() {
  char saisie[300];
  GetWindowTextA(appli.saisie, saisie, sizeof saisie);
  LigneExecuter l;
  if (!DecouperExecuter(saisie, &l)) return;
  // Stored before the attempt, so a line that fails is offered again at the next start too.
  WritePrivateProfileStringA("Executer", "Dernier", l.ligne, "quilor.ini");
  INT_PTR r = (INT_PTR)ShellExecuteA(appli.fenetre, "open", l.cible, l.parametres[0] ? l.parametres : nullptr, nullptr,
                                     SW_SHOWNORMAL);
  // ShellExecuteA reports success by a value above 32; smaller ones are error codes.
  if (r > 32) {
    DestroyWindow(appli.fenetre);
    return;
  }
  char texte[500];
  snprintf(texte, sizeof texte,
           Traduire("« %s » est introuvable.\n\nVérifiez le nom, puis recommencez (par exemple : scribel, calculette, "
                    "fichiers)."),
           l.cible);
  MessageBoxA(appli.fenetre, Traduire(texte), Traduire(Titre), MB_ICONWARNING);
}

void SurCreation() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  appli.police = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Segoe UI");
  char dernier[300];
  GetPrivateProfileStringA("Executer", "Dernier", "", dernier, sizeof dernier, "quilor.ini");
  // Gathered in an array so that one loop sets the font. Creation order is also the Tab order:
  // input, OK, cancel. The input's handle is assigned within the list because other functions need
  // it.
  HWND controles[] = {
      CreerFenetre("STATIC", "Tapez le nom d'un programme ou d'un document, et le système l'ouvrira.",
                   WS_CHILD | WS_VISIBLE, 16, 14, 400, 36, appli.fenetre, nullptr, instance),
      CreerFenetre("STATIC", "Ouvrir :", WS_CHILD | WS_VISIBLE, 16, 62, 60, 20, appli.fenetre, nullptr, instance),
      appli.saisie = CreerFenetre(WS_EX_CLIENTEDGE, "EDIT", dernier, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 80,
                              58, 336, 26, appli.fenetre, (HMENU)IdSaisie, instance),
      CreerFenetre("BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 212, 100, 96, 30, appli.fenetre,
                   (HMENU)IdOk, instance),
      CreerFenetre("BUTTON", "Annuler", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 320, 100, 96, 30, appli.fenetre,
                   (HMENU)IdAnnuler, instance)};
  for (HWND c : controles) SendMessageA(c, WM_SETFONT, (WPARAM)appli.police, 0);
  // The earlier line is selected whole, so typing replaces it and Enter runs it again.
  SendMessageA(appli.saisie, EM_SETSEL, 0, -1);
  SetFocus(appli.saisie);
}

LRESULT CALLBACK FenetreProc(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      appli.fenetre = fenetre;
      SurCreation();
      return 0;
    case WM_ACTIVATE:
      // Default handling would give the focus to the window itself; returning here leaves it in
      // the input.
      if (LOWORD(w) != WA_INACTIVE) {
        SetFocus(appli.saisie);
        return 0;
      }
      break;
    case WM_COMMAND:
      switch (LOWORD(w)) {
        // IDOK is the command Enter gives in dialog keyboard handling, IdOk that of a click; both
        // run the line.
        case IDOK:
        case IdOk: Valider(); break;
        case IDCANCEL:
        case IdAnnuler: DestroyWindow(fenetre); return 0;
      }
      // Valider may have destroyed the window. If it is still there, the focus goes back to the
      // input after the warning.
      if (IsWindow(fenetre)) SetFocus(appli.saisie);
      return 0;
    case WM_DESTROY:
      DeleteObject(appli.police);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  if (!EnregistrerClasseProgramme(instance, Classe, FenetreProc)) return 1;
  RECT zone;
  // A fixed area stands in when the system gives none, so the position below is always defined.
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &zone, 0)) zone = {0, 0, 1280, 672};
  // Bottom left of the work area, 12 pixels from both edges: 194 is the height of 182 plus 12.
  HWND fenetre = CreateWindowExA(0, Classe, Traduire(Titre), WS_CAPTION | WS_SYSMENU, zone.left + 12, zone.bottom - 194,
                                 448, 182, nullptr, nullptr, instance, nullptr);
  if (!fenetre) return 1;
  ShowWindow(fenetre, affichage);
  UpdateWindow(fenetre);
  SetForegroundWindow(fenetre);
  SetFocus(appli.saisie);
  return BoucleDialogue(fenetre);
}
