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

// The four field ids must stay consecutive and in the order of champs: SurCreation stores each
// edit control at id - IdIndicatif, so IdMode (12) lands in champs[2].
enum { IdAjouter = 1, IdIndicatif = 10, IdBande = 11, IdMode = 12, IdRapport = 13 };

const int TexteX = 18;
const COLORREF FondEntete = RGB(10, 36, 106);

struct FenetreCarnet {
  HWND fenetre;
  HWND champs[4];  // call, band, mode, report
  // What the window paints; the contacts in the file beyond these are not kept in memory.
  LignesCarnet lignes;
};

// The controls in layout order: labels translated, fields never.
enum GenreControle { Etiquette, Champ, Bouton };
struct ControleCarnet {
  GenreControle genre;
  // A key for Traduire on labels and the button, the initial content on fields.
  const char *texte;
  int x, y, largeur, hauteur, id;
};
const ControleCarnet Controles[] = {
  {Etiquette, "Indicatif", 12, 8, 90, 16, 0}, {Etiquette, "Bande", 108, 8, 90, 16, 0},
  {Etiquette, "Mode", 204, 8, 90, 16, 0},     {Etiquette, "RST", 300, 8, 90, 16, 0},
  {Champ, "", 12, 26, 88, 24, IdIndicatif},   {Champ, "20m", 108, 26, 88, 24, IdBande},
  {Champ, "FT8", 204, 26, 88, 24, IdMode},    {Champ, "59", 300, 26, 88, 24, IdRapport},
  {Bouton, "Ajouter", 400, 24, 84, 28, IdAjouter},
};

// Builds the child windows from the table and keeps handles only for the fields, the only controls
// read or changed later.
void SurCreation(FenetreCarnet *f) {
  for (const ControleCarnet &c : Controles) {
    const char *classe = c.genre == Etiquette ? "STATIC" : c.genre == Champ ? "EDIT" : "BUTTON";
    const char *texte = c.genre == Champ ? c.texte : Traduire(c.texte);
    DWORD style = WS_CHILD | WS_VISIBLE | (c.genre == Champ ? WS_BORDER | ES_AUTOHSCROLL : 0);
    // For a child window the menu argument carries the control id, which comes back in WM_COMMAND.
    // Labels send nothing and get none.
    HMENU id = c.genre == Etiquette ? nullptr : reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id));
    HWND h = CreateWindowExA(0, classe, texte, style, c.x, c.y, c.largeur, c.hauteur, f->fenetre, id, nullptr, nullptr);
    if (c.genre == Champ) f->champs[c.id - IdIndicatif] = h;
  }
  SetFocus(f->champs[0]);
}

// Reads the fields, shows the new contact in the list, then writes it to the file. The list comes
// first, so a contact that could not be saved is still visible behind the error box.
void Ajouter(FenetreCarnet *f) {
  char champs[4][CarnetChamp];
  // Each text is cut to 23 characters plus the terminator.
  for (int k = 0; k < 4; k++) GetWindowTextA(f->champs[k], champs[k], sizeof champs[k]);
  // Only the call is required; an empty band, mode or report is accepted.
  if (!champs[0][0]) {
    MessageBoxA(f->fenetre, Traduire("Entrez d'abord un indicatif."), Traduire(Titre), MB_OK | MB_ICONWARNING);
    return;
  }
  // GetSystemTime gives UTC, as the heading of the list announces, not local time.
  SYSTEMTIME t;
  GetSystemTime(&t);
  char ligne[CarnetLigne];
  FormerLigne(ligne, t.wHour, t.wMinute, champs[0], champs[1], champs[2], champs[3]);
  AjouterLigne(&f->lignes, ligne);
  int enregistre = EcrireCarnet(Fichier, ligne);
  // Only the call is cleared: band, mode and report stay ready for the next contact.
  SetWindowTextA(f->champs[0], "");
  SetFocus(f->champs[0]);
  // This only marks the window for repainting; before the modal error box, UpdateWindow forces the
  // paint at once.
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
  // The heading follows the column widths of FormerLigne: call at character 7, band at 18, mode at
  // 24, report at 30. The 33 is the length of this text and must change with it.
  EcrireTexte(dc, TexteX, 64, "UTC    Indicatif  Bande Mode  RST", 33);
  FillRect(dc, &liste, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(dc, RGB(0, 0, 0));
  // Twelve rows of 18 pixels put the last one at 86 + 18 * 11 = 284, inside the list that ends at
  // 304.
  for (int i = 0; i < f->lignes.nombre; i++)
    EcrireTexte(dc, TexteX, 86 + 18 * i, f->lignes.lignes[i], static_cast<int>(strlen(f->lignes.lignes[i])));
  // The borrowed font is put back before the DC is released; the message for an empty list is
  // therefore drawn in the DC's own font.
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
      // The fields also send WM_COMMAND when they change or gain focus, so the id must be tested.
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
  // Static, so it starts zeroed and outlives the window that keeps a pointer to it.
  static FenetreCarnet f;
  // Read before the window exists, so the first paint already has the lines. The path is relative
  // to the current directory.
  LireCarnet(&f.lignes, Fichier);
  EnregistrerClasse(instance, Classe, ProcedureCarnet, COLOR_BTNFACE, LoadCursor(nullptr, IDC_ARROW));
  HWND fenetre = OuvrirFenetre(instance, Classe, Titre, 40, 120, 504, 352, nullptr, &f, affichage);
  if (!fenetre) return 1;
  return BoucleMessages(fenetre, IdAjouter);
}
