// locator: stations A and B on the world map, with distances, azimuths and day or night.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "carte.h"
#include "commun.h"
#include "radio.h"
#include "stations.h"

namespace {

const char Classe[] = "Locator";
const char Titre[] = "Locator - distance, azimut et carte";

// MinuterieCarte and IdCalculer can share the value 1 because one arrives in WM_TIMER and the
// other in WM_COMMAND. Station B's longitude field gets 10 + 3 + 2 = 15.
enum {
  IdCalculer = 1,
  IdLocatorA = 10,  // locator, latitude, longitude: 10 + 3k, 11 + 3k, 12 + 3k
  IdEchanger = 30,
  IdQuitter = 31,
  IdAPropos = 32,
  MinuterieCarte = 1
};

const int CarteX = 10, CarteY = 10;
const int ColonnesLigne = 122;
const int LigneTexte = 200;
const COLORREF CouleurA = RGB(0, 103, 192), CouleurB = RGB(196, 43, 28);
const COLORREF CouleurTexte = RGB(26, 26, 26), CouleurLegende = RGB(110, 110, 110);

struct FenetreLocator {
  HWND fenetre;
  HWND champs[2][3];
  StationLocator stations[2];
  Carte carte;
};

void DessinerCarte(FenetreLocator *f) {
  SYSTEMTIME t;
  GetSystemTime(&t);
  InstantUtc utc = {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
  StationCarte s[2];
  for (int k = 0; k < 2; k++) s[k] = {f->stations[k].definie, f->stations[k].latitude, f->stations[k].longitude};
  RendreCarte(&f->carte, utc, s);
}

// FillRect leaves out the right and bottom edges, so 9 to 10 is a strip one pixel wide.
void Cadre(HDC dc, int x0, int y0, int x1, int y1, HBRUSH pinceau) {
  RECT r = {x0, y0, x1, y1};
  FillRect(dc, &r, pinceau);
}

// Shows the last rendered picture without computing it again, so WM_PAINT and RendreEtPeindre can
// share it.
void DessinerLocator(FenetreLocator *f, HDC dc) {
  HBRUSH gris = CreateSolidBrush(RGB(120, 120, 120));
  Cadre(dc, 9, 9, 731, 10, gris);
  Cadre(dc, 9, 370, 731, 371, gris);
  Cadre(dc, 9, 9, 10, 371, gris);
  Cadre(dc, 730, 9, 731, 371, gris);
  DeleteObject(gris);

  PeindreImage(dc, CarteX, CarteY, CarteLargeur, CarteHauteur, f->carte.image);

  SelectObject(dc, PoliceFixe());
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 255));
  for (int k = 0; k < 2; k++) {
    const StationLocator &s = f->stations[k];
    if (!s.definie) continue;
    int p = static_cast<int>((s.longitude + 180) * 2);
    // The label starts 9 pixels right of the station's column, or 17 left of it near the right
    // edge. Longitude 175 gives p = 710, and 729 > 720 moves the label to x = 703.
    int x = p + 19 > 720 ? p - 7 : p + 19;
    int y = static_cast<int>((90 - s.latitude) * 2) + 2;
    if (y < 10) y = 10;
    if (y > 354) y = 354;
    SetTextColor(dc, k == StationA ? CouleurA : CouleurB);
    TexteUtf8(dc, x, y, k == StationA ? "A" : "B", 1);
  }

  // ligne serves several lines, so each is drawn before the next is written. LignesDistance fills
  // two buffers but is given one size, so both must stay equally long.
  char ligne[LigneTexte], azimuts[LigneTexte];
  LigneStation(ligne, sizeof ligne, StationA, f->stations[StationA], f->carte);
  DessinerCellule(dc, 10, 380, CouleurA, ligne, ColonnesLigne);
  LigneStation(ligne, sizeof ligne, StationB, f->stations[StationB], f->carte);
  DessinerCellule(dc, 10, 398, CouleurB, ligne, ColonnesLigne);
  LignesDistance(ligne, azimuts, sizeof ligne, f->stations);
  DessinerCellule(dc, 10, 422, CouleurTexte, ligne, ColonnesLigne);
  DessinerCellule(dc, 10, 440, CouleurTexte, azimuts, ColonnesLigne);
  LigneLegende(ligne, sizeof ligne, f->carte);
  DessinerCellule(dc, 10, 464, CouleurLegende, ligne, ColonnesLigne);
}

// Used when the stations or the minute have changed; paints straight to the window rather than
// waiting for WM_PAINT.
void RendreEtPeindre(FenetreLocator *f) {
  DessinerCarte(f);
  HDC dc = GetDC(f->fenetre);
  DessinerLocator(f, dc);
  ReleaseDC(f->fenetre, dc);
}

// The three fields take the station's texts after a computation.
void RemplirChamps(FenetreLocator *f, int k) {
  StationLocator &s = f->stations[k];
  // The locator field is rewritten only when RemplirStation returns nonzero; otherwise its present
  // text stays.
  if (RemplirStation(&s)) DefinirTexte(f->champs[k][0], s.dernierLocator);
  DefinirTexte(f->champs[k][1], s.derniereLatitude);
  DefinirTexte(f->champs[k][2], s.derniereLongitude);
}

// texte must hold TexteStation bytes. Long input is cut twice, to 199 characters by the window
// read and then to TexteStation - 1 by snprintf.
void LireChamp(HWND champ, char *texte) {
  char brut[LigneTexte];
  GetWindowTextA(champ, brut, sizeof brut);
  NettoyerAscii(brut);
  snprintf(texte, TexteStation, "%s", brut);
}

// Returns 0 so CalculerStations can warn and fail in one statement. MessageBoxA blocks until it is
// closed, so the focus moves to the rejected field afterwards.
int Avertir(FenetreLocator *f, HWND champ, const char *message) {
  MessageBoxA(f->fenetre, Traduire(message), Traduire("Locator"), MB_OK | MB_ICONWARNING);
  SetFocus(champ);
  return 0;
}

// Handles A, then B, and stops at the first bad entry. When B fails, A's station and fields are
// already updated, but the map is not redrawn.
int CalculerStations(FenetreLocator *f) {
  for (int k = 0; k < 2; k++) {
    StationLocator &s = f->stations[k];
    char locator[TexteStation], latitude[TexteStation], longitude[TexteStation];
    LireChamp(f->champs[k][0], locator);
    LireChamp(f->champs[k][1], latitude);
    LireChamp(f->champs[k][2], longitude);
    // Asked before LireStation, which receives s by address and so could change what the choice is
    // made from.
    int entree = ChoisirEntree(s, locator, latitude, longitude);
    switch (LireStation(&s, locator, latitude, longitude)) {
      case StationVide:
        // An empty A is refused, but an empty B is allowed: it is marked undefined and its stored
        // texts are emptied, so the map shows A alone.
        if (k == StationA)
          return Avertir(f, f->champs[k][0],
                         "Entrez votre locator (station A), par exemple JN36bm,\nou votre latitude et votre longitude.");
        s.definie = 0;
        s.dernierLocator[0] = s.derniereLatitude[0] = s.derniereLongitude[0] = 0;
        break;
      case StationLocatorInvalide:
        return Avertir(f, f->champs[k][0],
                       k == StationA
                           ? "Locator de la station A invalide.\nIl faut 4 ou 6 caractères, par exemple JN36 ou JN36bm."
                           : "Locator de la station B invalide.\nIl faut 4 ou 6 caractères, par exemple FN31 ou PM95vq.");
      case StationLatitudeInvalide:
        return Avertir(f, f->champs[k][1],
                       "Latitude invalide : un nombre de degrés entre -90 et 90\n(positif au nord), par exemple 46.52 "
                       "ou 33.87 S.");
      case StationLongitudeInvalide:
        return Avertir(f, f->champs[k][2],
                       "Longitude invalide : un nombre de degrés entre -180 et 180\n(positif à l'est), par exemple 6.63 "
                       "ou 74.0 O.");
      default:
        if (entree == EntreeLocator) DefinirTexte(f->champs[k][0], locator);
        RemplirChamps(f, k);
        break;
    }
  }
  RendreEtPeindre(f);
  return 1;
}

// Reads the fields first, so text typed but not yet computed is swapped too. A bad entry or an
// undefined B leaves the order unchanged.
void Echanger(FenetreLocator *f) {
  if (!CalculerStations(f) || !f->stations[StationB].definie) return;
  EchangerStations(f->stations);
  for (int k = 0; k < 2; k++) {
    DefinirTexte(f->champs[k][0], f->stations[k].dernierLocator);
    DefinirTexte(f->champs[k][1], f->stations[k].derniereLatitude);
    DefinirTexte(f->champs[k][2], f->stations[k].derniereLongitude);
  }
  RendreEtPeindre(f);
}

HMENU CreerMenu(void) {
  static const EntreeMenu menus[] = {
      {"&Fichier", 0}, {"&Quitter", IdQuitter},
      {"&Carte", 0}, {"&Calculer", IdCalculer}, {"&Échanger A et B", IdEchanger},
      {"&Aide", 0}, {"À &propos", IdAPropos},
  };
  return CreerMenus(menus, sizeof menus / sizeof menus[0]);
}

void SurCreation(FenetreLocator *f) {
  static const char *const groupes[2] = {"Station A (vous)", "Station B (correspondant)"};
  static const char *const etiquettes[3] = {"Locator", "Latitude", "Longitude"};
  for (int k = 0; k < 2; k++) {
    int y = k == StationA ? 4 : 142;
    CreateWindowExA(0, "BUTTON", Traduire(groupes[k]), WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 744, y, 246, 130,
                    f->fenetre, nullptr, nullptr, nullptr);
    for (int c = 0; c < 3; c++) {
      CreerEtiquette(f->fenetre, etiquettes[c], 756, y + 28 + 32 * c, 76);
      // champs is indexed by station, then by locator, latitude, longitude. B's latitude field
      // lands at y = 142 + 24 + 32 = 198 with id 14.
      f->champs[k][c] = CreerSaisie(f->fenetre, "", 836, y + 24 + 32 * c, 142, IdLocatorA + 3 * k + c);
    }
  }
  CreerBouton(f->fenetre, "Calculer", 744, 284, 118, IdCalculer);
  CreerBouton(f->fenetre, "Échanger A et B", 868, 284, 122, IdEchanger);
  CreerEtiquette(f->fenetre, "Cliquez sur la carte pour placer B.", 744, 322, 246);
  CreerEtiquette(f->fenetre, "Latitude : nord positif (ou 12.5 S).", 744, 344, 246);
  CreerEtiquette(f->fenetre, "Longitude : est positif (ou 74 O).", 744, 364, 246);

  char locator[16];
  StationLocator &a = f->stations[StationA];
  double lat, lon;
  // If no locator is read or it cannot be converted, A keeps its zeroed state from WinMain and the
  // focus starts in its locator field.
  if (LireLocatorStation(locator, sizeof locator) && locator_vers_position(locator, &lat, &lon)) {
    a.definie = 1;
    a.source = SourceLocator;
    a.latitude = lat;
    a.longitude = lon;
    DefinirTexte(f->champs[StationA][0], locator);
    snprintf(a.dernierLocator, TexteStation, "%s", locator);
    RemplirChamps(f, StationA);
  }
  DessinerCarte(f);
  SetTimer(f->fenetre, MinuterieCarte, 1000, nullptr);
  SetFocus(f->champs[a.definie ? StationB : StationA][0]);
}

void SurMinuterie(FenetreLocator *f) {
  SYSTEMTIME t;
  GetSystemTime(&t);
  // Ticks come each second, but a render follows only when the UTC minute differs from that of the
  // last render, whatever caused it.
  if (t.wMinute != f->carte.rendu.minute) RendreEtPeindre(f);
}

void SurClic(FenetreLocator *f, int xClient, int yClient) {
  int x = xClient - CarteX, y = yClient - CarteY;
  if (x < 0 || x > 719 || y < 0 || y > 359) return;
  StationLocator &b = f->stations[StationB];
  b.definie = 1;
  b.source = SourceCoordonnees;
  // Takes the pixel's centre, so the point maps back to the clicked pixel: column 360 gives 0.25
  // degrees, and (0.25 + 180) * 2 = 360.5 truncates to 360.
  b.latitude = 90 - (y + 0.5) * 0.5;
  b.longitude = (x + 0.5) * 0.5 - 180;
  RemplirChamps(f, StationB);
  RendreEtPeindre(f);
}

void SurCommande(FenetreLocator *f, int id) {
  switch (id) {
    case IdCalculer:
      CalculerStations(f);
      break;
    case IdEchanger:
      Echanger(f);
      break;
    case IdQuitter:
      DestroyWindow(f->fenetre);
      break;
    case IdAPropos:
      MessageBoxA(f->fenetre, Traduire(Titre), Traduire(Titre), MB_OK | MB_ICONINFORMATION);
      break;
  }
}

// BeginPaint and EndPaint mark the area as drawn; without them Windows would keep sending
// WM_PAINT.
void SurPeinture(FenetreLocator *f) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f->fenetre, &ps);
  DessinerLocator(f, dc);
  EndPaint(f->fenetre, &ps);
}

LRESULT CALLBACK ProcedureLocator(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  FenetreLocator *f = AttacherEtat<FenetreLocator>(fenetre, message, l);
  // Messages that find no state attached to the window get default handling.
  if (!f) return DefWindowProcA(fenetre, message, w, l);
  switch (message) {
    case WM_CREATE:
      SurCreation(f);
      return 0;
    case WM_TIMER:
      SurMinuterie(f);
      return 0;
    case WM_LBUTTONDOWN:
      SurClic(f, static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
      return 0;
    case WM_COMMAND:
      // The low word is the control's id. The notification code in the high word is ignored, and
      // the edit fields' ids match no case in SurCommande.
      SurCommande(f, LOWORD(w));
      return 0;
    case WM_PAINT:
      SurPeinture(f);
      return 0;
    case WM_DESTROY:
      KillTimer(fenetre, MinuterieCarte);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  static FenetreLocator f;
  // The map must exist before OuvrirFenetre, because WM_CREATE already renders into it. It is
  // released only after the message loop, when painting has ended.
  if (!CreerCarte(&f.carte)) return 1;
  EnregistrerClasse(instance, Classe, ProcedureLocator, COLOR_BTNFACE, LoadCursor(nullptr, IDC_ARROW));
  HWND fenetre = OuvrirFenetre(instance, Classe, Titre, 138, 40, 1002, 544, CreerMenu(), &f, affichage);
  if (!fenetre) return 1;
  int code = BoucleMessages(fenetre, IdCalculer);
  LibererCarte(&f.carte);
  return code;
}
