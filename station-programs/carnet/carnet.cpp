// carnet: a minimal logbook, one line per contact appended to carnet.txt.
#include <windows.h>

#include <string.h>

#include "commun.h"
#include "ecrire_texte.h"
#include "registre.h"

namespace {

const char Classe[] = "Carnet";
const char Titre[] = "Radaza za devora";
const char Fichier[] = "carnet.txt";

enum { IdAjouter = 1, IdIndicatif = 10, IdBande = 11, IdMode = 12, IdRapport = 13 };

const int TexteX = 18;
const COLORREF FondEntete = RGB(10, 36, 106);

struct FenetreCarnet {
  HWND fenetre;
  HWND champs[4];  // call, band, mode, report
  LignesCarnet lignes;
};

void SurCreation(FenetreCarnet *f) {
  static const char *const etiquettes[4] = {"Indicatif", "Bande", "Mode", "RST"};
  static const char *const valeurs[4] = {"", "20m", "FT8", "59"};
  for (int k = 0; k < 4; k++) {
    CreateWindowExA(0, "STATIC", Traduire(etiquettes[k]), WS_CHILD | WS_VISIBLE, 12 + 96 * k, 8, 90, 16, f->fenetre,
                    nullptr, nullptr, nullptr);
    f->champs[k] = CreateWindowExA(0, "EDIT", valeurs[k], WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                                   12 + 96 * k, 26, 88, 24, f->fenetre,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdIndicatif + k)), nullptr, nullptr);
  }
  CreateWindowExA(0, "BUTTON", Traduire("Ajouter"), WS_CHILD | WS_VISIBLE, 400, 24, 84, 28, f->fenetre,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdAjouter)), nullptr, nullptr);
  SetFocus(f->champs[0]);
}

void Ajouter(FenetreCarnet *f) {
  char champs[4][CarnetChamp];
  for (int k = 0; k < 4; k++) GetWindowTextA(f->champs[k], champs[k], sizeof champs[k]);
  if (!champs[0][0]) {
    MessageBoxA(f->fenetre, Traduire("Entrez d'abord un indicatif."), Traduire(Titre), MB_OK | MB_ICONWARNING);
    return;
  }
  SYSTEMTIME t;
  GetSystemTime(&t);
  char ligne[CarnetLigne];
  FormerLigne(ligne, t.wHour, t.wMinute, champs[0], champs[1], champs[2], champs[3]);
  AjouterLigne(&f->lignes, ligne);
  int enregistre = EcrireCarnet(Fichier, ligne);
  SetWindowTextA(f->champs[0], "");
  SetFocus(f->champs[0]);
  InvalidateRect(f->fenetre, nullptr, TRUE);
  if (!enregistre) {
    // The line stays shown, but the user must know it is not in the file.
    UpdateWindow(f->fenetre);
    MessageBoxA(f->fenetre, Traduire("Impossible d'ouvrir carnet.txt : ce contact n'est pas enregistré."),
                Traduire(Titre), MB_OK | MB_ICONERROR);
  }
}

void SurPeinture(FenetreCarnet *f) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f->fenetre, &ps);
  RECT entete = {12, 62, 484, 82}, liste = {12, 82, 484, 304};
  HBRUSH fond = CreateSolidBrush(FondEntete);
  FillRect(dc, &entete, fond);
  DeleteObject(fond);
  HGDIOBJ avant = SelectObject(dc, PoliceFixe());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  EcrireTexte(dc, TexteX, 64, "UTC    Indicatif  Bande Mode  RST", 33);
  FillRect(dc, &liste, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(dc, RGB(0, 0, 0));
  for (int i = 0; i < f->lignes.nombre; i++)
    EcrireTexte(dc, TexteX, 86 + 18 * i, f->lignes.lignes[i], static_cast<int>(strlen(f->lignes.lignes[i])));
  SelectObject(dc, avant);
  if (f->lignes.nombre == 0) {
    SetTextColor(dc, RGB(128, 128, 128));
    EcrireTexte(dc, TexteX, 86, "Aucun contact pour l'instant.", 29);
  }
  EndPaint(f->fenetre, &ps);
}

LRESULT CALLBACK ProcedureCarnet(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  FenetreCarnet *f = AttacherEtat<FenetreCarnet>(fenetre, message, l);
  if (!f) return DefWindowProcA(fenetre, message, w, l);
  switch (message) {
    case WM_CREATE:
      SurCreation(f);
      return 0;
    case WM_COMMAND:
      if (LOWORD(w) == IdAjouter) Ajouter(f);
      return 0;
    case WM_PAINT:
      SurPeinture(f);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  static FenetreCarnet f;
  LireCarnet(&f.lignes, Fichier);
  EnregistrerClasse(instance, Classe, ProcedureCarnet, COLOR_BTNFACE, LoadCursor(nullptr, IDC_ARROW));
  HWND fenetre = OuvrirFenetre(instance, Classe, Titre, 40, 120, 504, 352, nullptr, &f, affichage);
  if (!fenetre) return 1;
  return BoucleMessages(fenetre, IdAjouter);
}
