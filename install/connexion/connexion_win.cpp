// connexion: the network state in one small window, refreshed every two seconds.
#include <windows.h>
#include <shellapi.h>

#include "commun.h"
#include "connexion_etat.h"
#include "ecrire_texte.h"
#include "fenetres.h"

namespace {

enum { IdPareFeu = 10, IdPeripheriques = 11, IdFermer = 12 };
constexpr UINT_PTR kMinuterie = 1;

// The timer refreshes etat and painting only reads it, so a repaint never queries the network.
struct Programme {
  EtatReseau etat;
  // Made once in SurCreation and shared by every paint.
  HFONT titre, lignes, verdict;
};
Programme g;

// Looked up at each use; a missing library or function ends the reading.
int Lire(int index, char* texte, int taille) {
  QlrIndexTexteFn f = reinterpret_cast<QlrIndexTexteFn>(reinterpret_cast<void*>(FonctionQuilor("QlrReseau")));
  // Returning 0 stops LireReseau at its first line, which leaves no rows and gives the verdict
  // AucuneCarte.
  return f ? f(index, texte, taille) : 0;
}

// Callers pass a negative height, which Windows takes as the character height rather than the cell
// height.
HFONT Police(int hauteur, int graisse) {
  return CreateFontA(hauteur, 0, 0, 0, graisse, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, "Segoe UI");
}

// Leaves its font selected, so the caller has to put the earlier one back.
void Ecrire(HDC dc, int x, int y, HFONT police, COLORREF couleur, const char* texte) {
  SelectObject(dc, police);
  SetTextColor(dc, couleur);
  EcrireTexte(dc, x, y, texte, lstrlenA(texte));
}

void SurCreation(HWND f) {
  RECT c;
  GetClientRect(f, &c);
  g.titre = Police(-22, 400);
  g.lignes = Police(-14, 400);
  g.verdict = Police(-16, 600);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  // The buttons are placed from the bottom of the client area, inside the 58-pixel strip that
  // SurPeinture does not paint white.
  CreerFenetre("BUTTON", "Pare-feu", style, 20, c.bottom - 44, 110, 30, f, reinterpret_cast<HMENU>(IdPareFeu), instance);
  CreerFenetre("BUTTON", "Gestionnaire de périphériques", style, 140, c.bottom - 44, 220, 30, f,
               reinterpret_cast<HMENU>(IdPeripheriques), instance);
  CreerFenetre("BUTTON", "Fermer", style | BS_DEFPUSHBUTTON, c.right - 116, c.bottom - 44, 96, 30, f,
               reinterpret_cast<HMENU>(IdFermer), instance);
  // Read once now, so that the first paint has a state to show; the timer's first tick comes two
  // seconds later.
  LireReseau(Lire, g.etat);
  SetTimer(f, kMinuterie, 2000, nullptr);
}

void SurPeinture(HWND f) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f, &ps);
  RECT c;
  GetClientRect(f, &c);
  VerdictReseau v = Verdict(g.etat);
  const char* texte = v == AucuneCarte ? "Aucune carte réseau en service"
                      : v == Connecte  ? "Connecté"
                                       : "Carte en service, pas encore d'adresse";
  COLORREF couleur = g.etat.connecte ? RGB(16, 137, 62) : RGB(196, 120, 0);
  RECT blanc = {0, 0, c.right, c.bottom - 58};
  FillRect(dc, &blanc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  // Keeps the device context's own font, which is restored before EndPaint after Ecrire has
  // switched fonts several times.
  HGDIOBJ avant = SelectObject(dc, g.titre);
  Ecrire(dc, 24, 16, g.titre, RGB(30, 50, 135), "État du réseau");
  RECT trait = {24, 48, c.right - 24, 49};
  HBRUSH gris = CreateSolidBrush(RGB(214, 223, 235));
  FillRect(dc, &trait, gris);
  DeleteObject(gris);
  HBRUSH point = CreateSolidBrush(couleur);
  // The null pen draws the dot without an outline. The earlier brush must be selected again before
  // point is deleted, since a brush in use by a device context must not be deleted.
  HGDIOBJ b = SelectObject(dc, point), p = SelectObject(dc, GetStockObject(NULL_PEN));
  Ellipse(dc, 26, 66, 42, 82);
  SelectObject(dc, b);
  SelectObject(dc, p);
  DeleteObject(point);
  Ecrire(dc, 52, 63, g.verdict, couleur, texte);
  for (int i = 0; i < g.etat.nombre; i++) {
    // Rows are 26 pixels apart: the first is at 104 and an eighth would be at 104 + 26 * 7 = 286.
    Ecrire(dc, 26, 104 + 26 * i, g.lignes, RGB(96, 96, 96), g.etat.lignes[i].libelle);
    Ecrire(dc, 190, 104 + 26 * i, g.lignes, RGB(20, 20, 20), g.etat.lignes[i].valeur);
  }
  SelectObject(dc, avant);
  EndPaint(f, &ps);
}

LRESULT CALLBACK FenetreConnexion(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      SurCreation(f);
      return 0;
    case WM_PAINT:
      SurPeinture(f);
      return 0;
    case WM_TIMER:
      LireReseau(Lire, g.etat);
      // No background erase is needed, because painting fills the white area itself; skipping it
      // avoids a flicker every two seconds.
      InvalidateRect(f, nullptr, FALSE);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IdPareFeu:
          ShellExecuteA(f, "open", "parefeu.exe", nullptr, nullptr, SW_SHOWNORMAL);
          break;
        case IdPeripheriques:
          ShellExecuteA(f, "open", "peripheriques.exe", nullptr, nullptr, SW_SHOWNORMAL);
          break;
        // IDCANCEL is the command that Windows dialogue handling sends for Escape, so it closes
        // the window like the button.
        case IDCANCEL:
        case IdFermer:
          DestroyWindow(f);
          break;
      }
      return 0;
    case WM_DESTROY:
      // The timer is stopped while its window still exists.
      KillTimer(f, kMinuterie);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  if (!EnregistrerClasseProgramme(instance, "EtatReseau", FenetreConnexion)) return 1;
  HWND f = CreerFenetre("EtatReseau", "État du réseau", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 360, 150, 560, 380,
                        nullptr, nullptr, instance);
  if (!f) return 1;
  ShowWindow(f, affichage);
  UpdateWindow(f);
  return BoucleDialogue(f);
}
