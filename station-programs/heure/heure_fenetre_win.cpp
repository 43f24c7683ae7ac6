/* The UTC clock window: timer pacing, the memory surface and the drawing of each frame. */
#include "heure_fenetre.h"

#include <stdio.h>

#include "commun.h"
#include "horloge_ms.h"
#include "radio.h"

namespace {

// Draws a UTC clock into a memory bitmap and copies that bitmap to the window. Creation prepares
// the bitmap, the station's position, the zone offset and the pacing state before it starts the
// timer. A tick then redraws and copies only when the pacing says a frame is due, while WM_PAINT
// does both unconditionally. The handlers share one heap record per window, which carries this
// state from message to message.
const char Classe[] = "HorlogeUTC";
const char Titre[] = "Redudez IZI";
const int FenetreX = 250, FenetreY = 60, FenetreLargeur = 782, FenetreHauteur = 590;

// Windows keeps red in the low byte, so the channels are swapped: 0x0A3C82 becomes RGB(10, 60,
// 130).
COLORREF Couleur(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

int EcartUtcSysteme(void) {
  TIME_ZONE_INFORMATION zone;
  DWORD r = GetTimeZoneInformation(&zone);
  // A zone without daylight dates reports TIME_ZONE_ID_UNKNOWN and counts as state 1, like
  // standard time.
  int etat = r == TIME_ZONE_ID_INVALID ? 0 : (r == TIME_ZONE_ID_DAYLIGHT ? 2 : 1);
  return EcartUtcDepuisZone(etat, zone.Bias, zone.StandardBias, zone.DaylightBias);
}

void LireStation(StationHorloge *s) {
  // The conversion runs only once a locator has been read.
  s->valide = LireLocatorStation(s->locator, sizeof s->locator) &&
              locator_vers_position(s->locator, &s->latitude, &s->longitude) != 0;
}

void DessinerSurface(FenetreHorloge *f) {
  SYSTEMTIME utc, local;
  GetSystemTime(&utc);
  GetLocalTime(&local);
  int ms = LireSousSeconde(&f->sousSeconde, utc.wSecond, HorlogeMs());
  InstantUtc u = {utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond};
  ComposerHorloge(&f->liste, &u, ms, local.wHour, local.wMinute, local.wSecond, f->ecartUtc, &f->station,
                  &SoleilRadio);
  // Operations are painted in list order, so a later one covers an earlier one where they overlap.
  for (int i = 0; i < f->liste.nombre; i++) {
    const OperationDessin &o = f->liste.operations[i];
    if (o.texte) {
      DessinerTexte(f->memoire, o.gauche, o.haut, Couleur(o.couleur), o.chaine);
    } else {
      RECT r = {o.gauche, o.haut, o.droite, o.bas};
      HBRUSH pinceau = CreateSolidBrush(Couleur(o.couleur));
      FillRect(f->memoire, &r, pinceau);
      DeleteObject(pinceau);
    }
  }
  f->images++;
}

void Copier(FenetreHorloge *f, HDC dc) { BitBlt(dc, 0, 0, SurfaceLargeur, SurfaceHauteur, f->memoire, 0, 0, SRCCOPY); }

void SurCreation(FenetreHorloge *f) {
  HDC dc = GetDC(f->fenetre);
  f->memoire = CreateCompatibleDC(dc);
  // Made from the window's DC: a fresh memory DC holds a monochrome bitmap, and one compatible
  // with it would have no colours.
  f->surface = CreateCompatibleBitmap(dc, SurfaceLargeur, SurfaceHauteur);
  SelectObject(f->memoire, f->surface);
  ReleaseDC(f->fenetre, dc);
  f->ecartUtc = EcartUtcSysteme();
  LireStation(&f->station);
  InitialiserRepeinte(&f->repeinte);
  // No real second equals -1, so the first reading cannot match a previous one.
  f->sousSeconde.seconde = -1;
  SetTimer(f->fenetre, MinuterieHorloge, PeriodeHorlogeMs, nullptr);
}

void SurMinuterie(FenetreHorloge *f) {
  // Measured before the early return, so ticks that paint nothing count too.
  MesurerIntervalle(&f->repeinte, HorlogeMs());
  uint32_t maintenant = HorlogeMs();
  SYSTEMTIME utc;
  GetSystemTime(&utc);
  if (!DoitRepeindre(&f->repeinte, utc.wSecond, maintenant)) return;
  // Read again on repaints during second 0, so a daylight-saving switch shows without a restart.
  if (utc.wSecond == 0) f->ecartUtc = EcartUtcSysteme();
  DessinerSurface(f);
  HDC dc = GetDC(f->fenetre);
  Copier(f, dc);
  ReleaseDC(f->fenetre, dc);
  FinRepeinte(&f->repeinte, HorlogeMs());
}

void SurPeinture(FenetreHorloge *f) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f->fenetre, &ps);
  // A fresh frame is composed, so an uncovered window shows the current time, not the last tick's.
  DessinerSurface(f);
  Copier(f, dc);
  EndPaint(f->fenetre, &ps);
}

LRESULT CALLBACK ProcedureHorloge(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  FenetreHorloge *f = AttacherEtat<FenetreHorloge>(fenetre, message, l);
  if (!f) return DefWindowProcA(fenetre, message, w, l);
  switch (message) {
    case WM_CREATE: SurCreation(f); return 0;
    case WM_TIMER:
      if (w == MinuterieHorloge) SurMinuterie(f);
      return 0;
    case WM_PAINT: SurPeinture(f); return 0;
    case WM_DESTROY:
      KillTimer(fenetre, MinuterieHorloge);
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      // The drawing surface stays with the process; only the window's link to the record goes.
      SetWindowLongPtrA(fenetre, GWLP_USERDATA, 0);
      break;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

}  // namespace

FenetreHorloge *EtatFenetreHorloge(HWND fenetre) { return EtatFenetre<FenetreHorloge>(fenetre); }

HWND OuvrirFenetreHorloge(HINSTANCE instance, int affichage) {
  EnregistrerClasse(instance, Classe, ProcedureHorloge, COLOR_3DFACE, nullptr);
  // Zero-filled, so the frame count and station start empty. The record is freed here only if no
  // window results.
  FenetreHorloge *f =
      static_cast<FenetreHorloge *>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(FenetreHorloge)));
  if (!f) return nullptr;
  HWND fenetre =
      OuvrirFenetre(instance, Classe, Titre, FenetreX, FenetreY, FenetreLargeur, FenetreHauteur, nullptr, f, affichage);
  if (!fenetre) HeapFree(GetProcessHeap(), 0, f);
  return fenetre;
}
