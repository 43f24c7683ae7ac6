// horloge: the analogue clock face with its three hands and the time in digits.
#include <windows.h>

#include <stdio.h>

#include "commun.h"
#include "horloge_logique.h"

namespace {

const char Classe[] = "Horloge";
const UINT_PTR Minuterie = 1;

void Trait(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

void DessinerAiguille(HDC dc, int cx, int cy, const Aiguille *a) {
  // The hand's colour is already in COLORREF byte order, so it goes to the pen unconverted.
  HPEN stylo = CreatePen(PS_SOLID, a->epaisseur, a->couleur);
  HGDIOBJ avant = SelectObject(dc, stylo);
  int x, y;
  BoutAiguille(cx, cy, a->angle, a->longueur, &x, &y);
  Trait(dc, cx, cy, x, y);
  // The former pen goes back first: a pen still selected in a device context must not be deleted.
  SelectObject(dc, avant);
  DeleteObject(stylo);
}

void SurPeinture(HWND fenetre) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(fenetre, &ps);
  RECT r;
  GetClientRect(fenetre, &r);
  // A client rectangle starts at 0, 0, so right and bottom are its width and height.
  Cadran c = CalculerCadran(r.right, r.bottom);
  HBRUSH fond = CreateSolidBrush(RGB(255, 255, 240));
  HGDIOBJ avant = SelectObject(dc, fond);
  // The top edge, 8, equals centreY - rayon because the radius is centreY - 8.
  Ellipse(dc, c.centreX - c.rayon, 8, c.centreX + c.rayon, c.centreY + c.rayon);
  SelectObject(dc, avant);
  DeleteObject(fond);
  for (int k = 0; k < 12; k++) {
    int x0, y0, x1, y1;
    // With centreY at 100 the radius is 92, and each mark runs from 84 to 90 pixels from the
    // centre, just inside the rim.
    BoutAiguille(c.centreX, c.centreY, k * 3.14159265358979323846 / 6, c.centreY - 16, &x0, &y0);
    BoutAiguille(c.centreX, c.centreY, k * 3.14159265358979323846 / 6, c.centreY - 10, &x1, &y1);
    Trait(dc, x0, y0, x1, y1);
  }
  SYSTEMTIME t;
  GetLocalTime(&t);
  Aiguille aiguilles[3];
  CalculerAiguilles(&c, t.wHour, t.wMinute, t.wSecond, aiguilles);
  // Drawn after the face and marks, so the hands lie over them.
  for (const Aiguille &a : aiguilles) DessinerAiguille(dc, c.centreX, c.centreY, &a);
  char heure[64];
  snprintf(heure, sizeof heure, Traduire("%02d:%02d:%02d"), t.wHour, t.wMinute, t.wSecond);
  const char *texte = Traduire(heure);
  SetBkMode(dc, TRANSPARENT);
  TexteUtf8(dc, (r.right - LargeurTexte(dc, texte, -1)) / 2, r.bottom - 22, texte, -1);
  EndPaint(fenetre, &ps);
}

LRESULT CALLBACK FenetreProc(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      SetTimer(fenetre, Minuterie, 1000, nullptr);
      return 0;
    case WM_TIMER:
      // Nothing is drawn here. The WM_PAINT that follows reads the local time again, so a late or
      // merged timer message does not make the clock drift; TRUE erases the old digits.
      InvalidateRect(fenetre, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      SurPeinture(fenetre);
      return 0;
    case WM_DESTROY:
      KillTimer(fenetre, Minuterie);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  EnregistrerClasse(instance, Classe, FenetreProc, COLOR_BTNFACE, nullptr);
  HWND f = OuvrirFenetre(instance, Classe, "Horloge", 520, 300, 220, 250, nullptr, nullptr, affichage);
  if (!f) return 1;
  return BoucleMessages(f, 0);
}
