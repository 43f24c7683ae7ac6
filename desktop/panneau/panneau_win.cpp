// panneau: the control panel's window, its painting and the areas a click starts.
#include <windows.h>

#include "commun.h"
#include "listes.h"
#include "panneau_logique.h"

namespace {

// Also the name by which a second start finds the window already open.
const char Classe[] = "Panneau";
const char Titre[] = "Panneau de configuration";

// State of the single window. Painting fills zones and nombreZones, and the mouse messages read
// them; survolee is an index into zones, -1 when the pointer is on none.
struct FenetrePanneau {
  HWND fenetre;
  HFONT entete, titres, entrees, soulignee;
  ZoneActive zones[ZonesMax];
  int nombreZones, survolee;
  HDC mesure;  // the DC whose fonts measure the texts while painting
};

HFONT Police(int hauteur, int souligne) {
  return CreateFontA(-hauteur, 0, 0, 0, FW_NORMAL, 0, (DWORD)souligne, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Segoe UI");
}

// r holds left, top, right and bottom as offsets from (x, y), the last two excluded.
void Rectangle_(HDC dc, int x, int y, const int r[4], COLORREF couleur) {
  RECT rect = {x + r[0], y + r[1], x + r[2], y + r[3]};
  HBRUSH b = CreateSolidBrush(couleur);
  FillRect(dc, &rect, b);
  DeleteObject(b);
}

// With genre 0, p is the bounding box of an ellipse and n is not used. Otherwise p holds n pairs
// of x and y for a polygon, six at most because of the local array.
void Forme(HDC dc, int x, int y, int genre, const int *p, int n, COLORREF couleur) {
  HBRUSH b = CreateSolidBrush(couleur);
  HGDIOBJ avantB = SelectObject(dc, b), avantP = SelectObject(dc, GetStockObject(NULL_PEN));
  if (genre == 0) {
    Ellipse(dc, x + p[0], y + p[1], x + p[2] + 1, y + p[3] + 1);  // the null pen leaves right and bottom out
  } else {
    POINT points[6];
    for (int i = 0; i < n; i++) points[i] = {x + p[2 * i], y + p[2 * i + 1]};
    Polygon(dc, points, n);
  }
  // The previous objects go back first, as GDI objects must not be deleted while selected in a DC.
  SelectObject(dc, avantB);
  SelectObject(dc, avantP);
  DeleteObject(b);
}

void Ligne(HDC dc, int x, int y, const int *p, int n, int epaisseur, COLORREF couleur) {
  HPEN stylo = CreatePen(PS_SOLID, epaisseur, couleur);
  HGDIOBJ avant = SelectObject(dc, stylo);
  MoveToEx(dc, x + p[0], y + p[1], nullptr);
  for (int i = 1; i < n; i++) LineTo(dc, x + p[2 * i], y + p[2 * i + 1]);
  SelectObject(dc, avant);
  DeleteObject(stylo);
}

// Draws in white on the square of colour c that Dessiner has just painted. Hollows are made by
// painting c over white, so the order of the calls within a case matters.
void Pictogramme(HDC dc, int x, int y, unsigned genre, COLORREF c) {
  const COLORREF b = RGB(255, 255, 255);
  switch (genre) {
    case 0: {
      const int bouclier[] = {24, 9, 37, 14, 37, 25, 24, 40, 11, 25, 11, 14};
      Forme(dc, x, y, 1, bouclier, 6, b);
      const int coche[] = {18, 24, 23, 29, 31, 18};
      Ligne(dc, x, y, coche, 3, 3, c);
      break;
    }
    case 1:
      // Four bars in each direction, three pixels wide and starting at 14, 20, 26 and 32, cross
      // the whole icon. The square painted next hides their middle and leaves only the pins
      // showing.
      for (int i = 0; i < 4; i++) {
        const int v[] = {14 + 6 * i, 8, 17 + 6 * i, 40}, h[] = {8, 14 + 6 * i, 40, 17 + 6 * i};
        Rectangle_(dc, x, y, v, b);
        Rectangle_(dc, x, y, h, b);
      }
      {
        const int a[] = {12, 12, 36, 36}, d[] = {17, 17, 31, 31};
        Rectangle_(dc, x, y, a, b);
        Rectangle_(dc, x, y, d, c);
      }
      break;
    case 2: {
      const int e1[] = {9, 9, 39, 39}, e2[] = {12, 12, 36, 36}, e3[] = {17, 9, 31, 39}, e4[] = {20, 12, 28, 36};
      const int r1[] = {10, 22, 38, 25}, r2[] = {22, 10, 25, 38};
      // Each white ellipse is covered by a smaller one in c, which leaves a three-pixel ring; the
      // two bars come last so that they cross both rings.
      Forme(dc, x, y, 0, e1, 0, b);
      Forme(dc, x, y, 0, e2, 0, c);
      Forme(dc, x, y, 0, e3, 0, b);
      Forme(dc, x, y, 0, e4, 0, c);
      Rectangle_(dc, x, y, r1, b);
      Rectangle_(dc, x, y, r2, b);
      break;
    }
    case 3: {
      const int r[][4] = {{9, 11, 39, 37}, {12, 19, 36, 34}, {31, 13, 36, 16}, {15, 22, 24, 31}, {27, 22, 33, 25},
                          {27, 28, 33, 31}};
      // Rectangles 1 and 2 are cut out of the white window in c; the later ones put white back
      // inside the first cut.
      for (int i = 0; i < 6; i++) Rectangle_(dc, x, y, r[i], i == 1 || i == 2 ? c : b);
      break;
    }
    case 4: {
      const int r1[] = {8, 10, 40, 38}, r2[] = {11, 13, 37, 35};
      Rectangle_(dc, x, y, r1, b);
      Rectangle_(dc, x, y, r2, c);
      const int p1[] = {12, 34, 21, 20, 30, 34}, p2[] = {24, 34, 31, 25, 37, 34}, e[] = {28, 15, 34, 21};
      Forme(dc, x, y, 1, p1, 3, b);
      Forme(dc, x, y, 1, p2, 3, b);
      Forme(dc, x, y, 0, e, 0, b);
      break;
    }
    case 5: {
      const int e1[] = {8, 8, 40, 40}, e2[] = {11, 11, 37, 37}, h1[] = {24, 24, 24, 14}, h2[] = {24, 24, 31, 28};
      Forme(dc, x, y, 0, e1, 0, b);
      Forme(dc, x, y, 0, e2, 0, c);
      Ligne(dc, x, y, h1, 2, 3, b);
      Ligne(dc, x, y, h2, 2, 3, b);
      break;
    }
    case 6: {
      const int p[] = {24, 16, 31, 40, 17, 40}, r[] = {22, 26, 27, 40}, e[] = {20, 9, 29, 18};
      const int o1[] = {13, 8, 10, 13, 13, 18}, o2[] = {35, 8, 38, 13, 35, 18};
      Forme(dc, x, y, 1, p, 3, b);
      Rectangle_(dc, x, y, r, c);
      Forme(dc, x, y, 0, e, 0, b);
      Ligne(dc, x, y, o1, 3, 2, b);
      Ligne(dc, x, y, o2, 3, 2, b);
      break;
    }
    case 7: {
      const int r1[] = {8, 15, 40, 34}, r2[] = {11, 26, 37, 31}, e[] = {31, 18, 37, 24}, r3[] = {12, 19, 26, 22};
      Rectangle_(dc, x, y, r1, b);
      Rectangle_(dc, x, y, r2, c);
      Forme(dc, x, y, 0, e, 0, c);
      Rectangle_(dc, x, y, r3, c);
      break;
    }
  }
}

// Callback given to ConstruireZones, with the window's state as contexte. It measures the
// translation, as that is what gets painted, and puts the DC's font back so that the caller's
// selection is unchanged.
int MesurerTexte(void *contexte, const char *texte, int titre) {
  FenetrePanneau *f = (FenetrePanneau *)contexte;
  HGDIOBJ avant = SelectObject(f->mesure, titre ? f->titres : f->entrees);
  int l = LargeurTexte(f->mesure, Traduire(texte), -1);
  SelectObject(f->mesure, avant);
  return l;
}

void Dessiner(FenetrePanneau *f, HDC dc, int largeur, int hauteur) {
  RECT tout = {0, 0, largeur, hauteur};
  FillRect(dc, &tout, (HBRUSH)GetStockObject(WHITE_BRUSH));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ avant = SelectObject(dc, f->entete);
  SetTextColor(dc, RGB(30, 50, 135));
  DessinerTraduit(dc, 36, 26, "Ajuster les paramètres de l'ordinateur");
  const int regle[] = {36, 66, largeur - 36, 67};
  Rectangle_(dc, 0, 0, regle, RGB(214, 223, 235));
  // mesure must be set before ConstruireZones, which calls MesurerTexte. Rebuilding the areas at
  // each paint keeps the clicks in line with the texts and width just drawn.
  f->mesure = dc;
  f->nombreZones = ConstruireZones(largeur, MesurerTexte, f, f->zones);
  // z follows the numbering of ConstruireZones, a title and then its entries, so that it can be
  // compared with survolee. The first category takes 0 to 3 and the second title is 4. Both loops
  // must change together.
  int z = 0;
  for (int c = 0; c < CategoriesPanneau; c++) {
    const CategoriePanneau *cat = &TablePanneau[c];
    int x, y;
    PlacerCategorie(c, largeur, &x, &y);
    HBRUSH b = CreateSolidBrush(cat->couleur);
    HGDIOBJ avantB = SelectObject(dc, b), avantP = SelectObject(dc, GetStockObject(NULL_PEN));
    // With the null pen the last column and row are left out, so 93 and 49 give a square of 48
    // pixels.
    RoundRect(dc, x + 44, y, x + 93, y + 49, 10, 10);
    SelectObject(dc, avantB);
    SelectObject(dc, avantP);
    DeleteObject(b);
    Pictogramme(dc, x + 44, y, cat->pictogramme, cat->couleur);
    int survol = z < f->nombreZones && z == f->survolee;
    SelectObject(dc, f->titres);
    SetTextColor(dc, survol ? RGB(0, 60, 150) : RGB(16, 110, 62));
    DessinerTraduit(dc, x + 108, y - 4, cat->titre);
    // Titles have no underlined font, so the line under a hovered one is a rectangle as wide as
    // the text.
    if (survol) {
      const int barre[] = {x + 108, y + 20, x + 108 + LargeurTexte(dc, Traduire(cat->titre), -1), y + 21};
      Rectangle_(dc, 0, 0, barre, RGB(0, 60, 150));
    }
    z++;
    for (int k = 0; k < EntreesDeCategorie(cat); k++, z++) {
      SelectObject(dc, z == f->survolee ? f->soulignee : f->entrees);
      SetTextColor(dc, RGB(0, 102, 204));
      DessinerTraduit(dc, x + 108, y + 26 + 21 * k, cat->entrees[k].titre);
    }
  }
  SelectObject(dc, avant);
}

// Paints into a bitmap and copies it in one go, so that no half-drawn state appears on screen.
void SurPeinture(FenetrePanneau *f) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f->fenetre, &ps);
  RECT r;
  GetClientRect(f->fenetre, &r);
  HDC memoire = CreateCompatibleDC(dc);
  // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one compatible with
  // it would lose the colours.
  HBITMAP image = CreateCompatibleBitmap(dc, r.right, r.bottom);
  HGDIOBJ avant = SelectObject(memoire, image);
  Dessiner(f, memoire, r.right, r.bottom);
  BitBlt(dc, 0, 0, r.right, r.bottom, memoire, 0, 0, SRCCOPY);
  SelectObject(memoire, avant);
  DeleteObject(image);
  DeleteDC(memoire);
  EndPaint(f->fenetre, &ps);
}

// A null argument starts the tool without parameters. Results up to 32 are errors and bring up the
// warning.
void Ouvrir(FenetrePanneau *f, const EntreePanneau *e) {
  if (!e || !e->programme) return;
  INT_PTR r = (INT_PTR)ShellExecuteA(f->fenetre, "open", e->programme, e->argument, nullptr, SW_SHOWNORMAL);
  if (r <= 32) MessageBoxA(f->fenetre, Traduire("Cet outil est introuvable sur ce système."), Traduire(Titre), MB_ICONWARNING);
}

LRESULT CALLBACK FenetreProc(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  FenetrePanneau *f = AttacherEtat<FenetrePanneau>(fenetre, message, l);
  switch (message) {
    case WM_CREATE:
      f->entete = Police(21, 0);
      f->titres = Police(18, 0);
      f->entrees = Police(13, 0);
      f->soulignee = Police(13, 1);
      // The state starts zeroed, and 0 would show the first title as hovered.
      f->survolee = -1;
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      SurPeinture(f);
      return 0;
    case WM_MOUSEMOVE: {
      int z = ChercherZone(f->zones, f->nombreZones, (short)LOWORD(l), (short)HIWORD(l));
      // Repaints only when the pointer changes area, not at each movement.
      if (z != f->survolee) {
        f->survolee = z;
        InvalidateRect(fenetre, nullptr, FALSE);
      }
      return 0;
    }
    case WM_SETCURSOR:
      if (LOWORD(l) == HTCLIENT && f->survolee >= 0) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        // TRUE keeps the hand; in the other cases DefWindowProcA puts back the class cursor.
        return TRUE;
      }
      break;
    case WM_LBUTTONUP: {
      // Searches again at the point of release rather than trusting survolee. Before the first
      // paint there are no areas, so nothing starts.
      int z = ChercherZone(f->zones, f->nombreZones, (short)LOWORD(l), (short)HIWORD(l));
      if (z >= 0) Ouvrir(f, f->zones[z].entree);
      return 0;
    }
    case WM_KEYDOWN:
      if (w == VK_ESCAPE) DestroyWindow(fenetre);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  // Keeps to one instance: an open panel is restored if minimised and brought forward, and this
  // process ends with code 0.
  HWND premiere = FindWindowA(Classe, nullptr);
  if (premiere) {
    if (IsIconic(premiere)) ShowWindow(premiere, SW_RESTORE);
    SetForegroundWindow(premiere);
    return 0;
  }
  HBRUSH blanc = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  if (!EnregistrerClasseProgramme(instance, Classe, FenetreProc, blanc)) return 1;
  // Static, so it starts zeroed and lasts as long as the window that receives its address.
  static FenetrePanneau f;
  HWND fenetre = CreateWindowExA(0, Classe, Traduire(Titre), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 190, 40, 900,
                                 628, nullptr, nullptr, instance, &f);
  if (!fenetre) return 1;
  ShowWindow(fenetre, affichage);
  UpdateWindow(fenetre);
  return BoucleMessages(fenetre, 0);
}
