// bandes: the band plan chart; a click on the bar or on a chip tunes the transceiver.
#include <windows.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "cat.h"
#include "commun.h"
#include "plan.h"
#include "poste.h"
#include "radio.h"

namespace {

const char Classe[] = "Bandes";
const char Titre[] = "Ziza du zizudu";

enum { IdListe = 10, IdConnecter = 30, IdDeconnecter = 31, IdQuitter = 32, IdAPropos = 33, MinuteriePoste = 1 };

// The chart's place in the client area. The drawing functions use coordinates relative to the
// chart, so the mouse handlers subtract GraphiqueX and GraphiqueY.
const int GraphiqueX = 176, GraphiqueY = 6, GraphiqueLargeur = 814, GraphiqueHauteur = 522;
const int PointeurTaille = 100;
const COLORREF Fond = RGB(243, 243, 243), Entete = RGB(10, 60, 130), Texte = RGB(26, 26, 26);
const COLORREF Cadre = RGB(90, 90, 90), Echelle = RGB(110, 110, 110), Regle = RGB(198, 198, 198);
const COLORREF Bleu = RGB(0, 103, 192), Repere = RGB(196, 43, 28), Vert = RGB(16, 124, 16);

struct FenetreBandes {
  HWND fenetre;
  int bande;
  PosteBandes poste;
  // Text for the frequency under the mouse; empty shows the general hint instead.
  char pointeur[PointeurTaille];
  // Zero when no usable locator was read; latitude and longitude are then not to be used.
  int positionConnue;
  double latitude, longitude;
  // Memory device context that keeps image selected from creation to destruction, so the whole
  // chart is composed off screen.
  HDC graphique;
  HBITMAP image;
  // The bitmap the context was created with, put back before image is deleted.
  HGDIOBJ imageAvant;
};

// Given to InitialiserPoste as the opening function. The settings are read at each call, so a
// change takes effect at the next connection.
int OuvrirPoste(char *port) {
  int vitesse;
  LireReglagesCat(port, &vitesse);
  return OuvrirPortCat(port, vitesse, 200, 1);
}

COLORREF CouleurCategorie(int k) {
  return RGB(CategorieBande[k].rouge, CategorieBande[k].vert, CategorieBande[k].bleu);
}

// FillRect leaves out the right and bottom edges, so x0 = 13 and x1 = 14 draw a line one pixel
// wide.
void Remplir(HDC dc, int x0, int y0, int x1, int y1, COLORREF couleur) {
  RECT r = {x0, y0, x1, y1};
  HBRUSH pinceau = CreateSolidBrush(couleur);
  FillRect(dc, &r, pinceau);
  DeleteObject(pinceau);
}

// Measures the translated text rather than the key; callers count 8 pixels for each byte.
int Octets(const char *texte) { return static_cast<int>(strlen(Traduire(texte))); }

void DessinerBarre(HDC dc, const Bande &b) {
  for (int k = 0; k < NombreSegments(b); k++) {
    const SegmentBande &s = b.segments[k];
    int x = BarreX + PositionBarre(b, s.bas);
    // Both edges come from PositionBarre, so a segment ends on the pixel where one starting at its
    // upper frequency begins.
    int w = PositionBarre(b, s.haut) - PositionBarre(b, s.bas);
    // Two pixels at least, because the white separator takes the first and would hide a narrower
    // segment.
    if (w < 2) w = 2;
    Remplir(dc, x, BarreHaut, x + w, BarreBas, CouleurCategorie(s.categorie));
    Remplir(dc, x, BarreHaut, x + 1, BarreBas, RGB(255, 255, 255));
    int n = Octets(CategorieBande[s.categorie].courte);
    // The label is drawn only with more than 5 pixels to spare: two letters need 8 * 2 + 5 = 21,
    // so w = 22 shows them, 3 pixels in, and w = 21 does not.
    if (8 * n + 5 < w) DessinerTexte(dc, x + (w - 8 * n) / 2, 80, RGB(255, 255, 255), CategorieBande[s.categorie].courte);
  }
  Remplir(dc, 13, 65, 801, 66, Cadre);
  Remplir(dc, 13, 110, 801, 111, Cadre);
  Remplir(dc, 13, 65, 14, 111, Cadre);
  Remplir(dc, 800, 65, 801, 111, Cadre);
}

// Each tick is drawn, but a label is skipped when it would come too close to the previous one.
void DessinerEchelle(HDC dc, const Bande &b) {
  double bas = BasBande(b), haut = HautBande(b), pas = PasEchelle(b);
  int finDernier = 0;
  bool premier = true;
  // Starts on the first multiple of the step inside the band: from 1810 with a step of 20,
  // ceil(90.5) = 91 gives 1820. The 0.001 keeps a tick at the upper edge despite rounding in the
  // repeated additions.
  for (double t = pas * ceil(bas / pas); t <= haut + 0.001; t += pas) {
    int x = BarreX + PositionBarre(b, t);
    Remplir(dc, x, 111, x + 1, 117, Cadre);
    char texte[32];
    // From 30000 kHz the label is in MHz, so 50100 reads 50.100; the title in DessinerBandes
    // changes unit at the same limit.
    if (t >= 30000)
      snprintf(texte, sizeof texte, "%.3f", t / 1000);
    else
      snprintf(texte, sizeof texte, "%.0f", t);
    int largeur = 8 * static_cast<int>(strlen(texte));
    int gauche = x - largeur / 2;
    // Labels centred near an end are pushed back inside the chart, the left edge having the last
    // word.
    if (gauche > GraphiqueLargeur - largeur) gauche = GraphiqueLargeur - largeur;
    if (gauche < 0) gauche = 0;
    // A label needs more than 8 pixels after the previous one. premier lets the first through even
    // at 0, where 0 > 0 + 8 would refuse it.
    if (premier || gauche > finDernier + 8) {
      DessinerTexte(dc, gauche, 119, Echelle, texte);
      finDernier = gauche + largeur;
      premier = false;
    }
  }
}

void DessinerRepere(HDC dc, const Bande &b, long hertz) {
  double kHz = hertz / 1000.0;
  // 0 stands for no frequency read; a frequency outside the band shown has no place on the bar
  // either.
  if (hertz == 0 || kHz < BasBande(b) || kHz > HautBande(b)) return;
  int p = BarreX + PositionBarre(b, kHz);
  // Seven rows make a triangle pointing down: 13 pixels wide at r = 0, from p - 6 to p + 6, and
  // the single pixel p at r = 6.
  for (int r = 0; r <= 6; r++) Remplir(dc, p - 6 + r, 57 + r, p + 7 - r, 58 + r, Repere);
  Remplir(dc, p, 66, p + 1, 110, Repere);
}

void DessinerLegende(HDC dc) {
  int x = 14;
  for (int k = 0; k < NombreCategories; k++) {
    // The first three categories share the upper row; the others start again from the left on the
    // second.
    int y = k < 3 ? 140 : 160;
    if (k == 3) x = 14;
    Remplir(dc, x, y + 2, x + 14, y + 14, CouleurCategorie(k));
    DessinerTexte(dc, x + 20, y, Texte, CategorieBande[k].etiquette);
    // The 34 is the 20 pixels from the swatch to its text and 14 before the next swatch.
    x += 8 * Octets(CategorieBande[k].etiquette) + 34;
  }
  Remplir(dc, 14, 184, 800, 185, Regle);
}

void DessinerSegments(HDC dc, const Bande &b) {
  for (int k = 0; k < NombreSegments(b); k++) {
    const SegmentBande &s = b.segments[k];
    // Twelve rows fit: the twelfth starts at 188 + 17 * 11 = 375 and ends at 392, above the rule
    // at 394.
    int y = 188 + 17 * k;
    Remplir(dc, 14, y + 2, 24, y + 14, CouleurCategorie(s.categorie));
    char bas[32], haut[32], texte[80];
    FormatFrequence(bas, s.bas);
    FormatFrequence(haut, s.haut);
    // Two frequencies of up to nine characters make 21 with the dash, or 168 pixels, so the text
    // ends at 198, before the column at 206.
    snprintf(texte, sizeof texte, Traduire("%9s - %-9s"), bas, haut);
    DessinerTexte(dc, 30, y, Texte, texte);
    DessinerTexte(dc, 206, y, Bleu, CategorieBande[s.categorie].courte);
    DessinerTexte(dc, 294, y, Echelle, s.commentaire);
  }
}

// SurClic finds the chip through PuceSousPointeur, so the start, the widths and the gap used here
// must agree with that function.
void DessinerPuces(HDC dc, const Bande &b) {
  HPEN plume = CreatePen(PS_SOLID, 1, Bleu);
  HGDIOBJ plumeAvant = SelectObject(dc, plume);
  HGDIOBJ pinceauAvant = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  int x = BarreX;
  for (int k = 0; k < NombreNumeriques(b); k++) {
    char texte[48];
    int w = EtiquetteNumerique(b.numeriques[k], texte);
    RoundRect(dc, x, PucesY, x + w, PucesY + 30, 10, 10);
    DessinerTexte(dc, x + 12, 427, Bleu, texte);
    x += w + PucesEcart;
  }
  // The pen must leave the device context before it is deleted.
  SelectObject(dc, pinceauAvant);
  SelectObject(dc, plumeAvant);
  DeleteObject(plume);
}

// Rebuilds the whole chart in the memory context from the window's state, without touching the
// screen; SurPeinture and CopierGraphique then copy it. The opening fill erases the previous
// drawing, so it has to come first.
void DessinerBandes(FenetreBandes *f) {
  HDC dc = f->graphique;
  const Bande &b = BandePlan[f->bande];
  Remplir(dc, 0, 0, GraphiqueLargeur, GraphiqueHauteur, Fond);
  Remplir(dc, 0, 0, GraphiqueLargeur, 26, Entete);
  char bas[32], haut[32], texte[320];
  FormatFrequence(bas, BasBande(b));
  FormatFrequence(haut, HautBande(b));
  snprintf(texte, sizeof texte, Traduire("Bande %s   de %s à %s MHz   (IARU Région 1, indicatif ; échelle en %s)"),
           Traduire(b.titre), bas, haut, BasBande(b) < 30000 ? "kHz" : "MHz");
  DessinerTexte(dc, 10, 5, RGB(255, 255, 255), texte);
  DessinerTexte(dc, 10, 36, Texte, b.propagation);

  DessinerBarre(dc, b);
  DessinerEchelle(dc, b);
  DessinerRepere(dc, b, f->poste.frequenceLue);
  DessinerLegende(dc);
  DessinerSegments(dc, b);

  Remplir(dc, 14, 394, 800, 395, Regle);
  DessinerTexte(dc, 14, 400, Texte,
                "Fréquences numériques usuelles (USB, fréquence affichée) - un clic règle le poste :");
  DessinerPuces(dc, b);
  DessinerTexte(dc, 14, 460, Texte,
                f->pointeur[0] ? f->pointeur
                               : "Cliquez aussi dans la barre de couleur pour régler le poste sur une fréquence.");

  SYSTEMTIME t;
  GetSystemTime(&t);
  double soleil = 0;
  if (f->positionConnue) {
    double lat, lon;
    // The hour is UTC with the minutes as a fraction: 14:30 gives 14.5.
    position_soleil(t.wYear, t.wMonth, t.wDay, t.wHour + t.wMinute / 60.0, &lat, &lon);
    soleil = hauteur_soleil(f->latitude, f->longitude, lat, lon);
  }
  LigneSoleil(texte, sizeof texte, b, f->positionConnue, t.wHour, t.wMinute, soleil);
  DessinerTexte(dc, 14, 480, Vert, texte);
  DessinerTexte(dc, 14, 500, f->poste.ouvert ? Bleu : Echelle, f->poste.etat);
}

// Shows a change at once without waiting for WM_PAINT. The finished image is copied in one go, so
// no erased background appears in between.
void CopierGraphique(FenetreBandes *f) {
  DessinerBandes(f);
  HDC dc = GetDC(f->fenetre);
  BitBlt(dc, GraphiqueX, GraphiqueY, GraphiqueLargeur, GraphiqueHauteur, f->graphique, 0, 0, SRCCOPY);
  ReleaseDC(f->fenetre, dc);
}

HMENU CreerMenu(void) {
  // An entry with identifier 0 opens a menu, and the entries after it are its commands.
  static const EntreeMenu menus[] = {
      {"&Fichier", 0}, {"&Quitter", IdQuitter},
      {"&Poste", 0}, {"&Connecter", IdConnecter}, {"&Déconnecter", IdDeconnecter},
      {"&Aide", 0}, {"À &propos", IdAPropos},
  };
  return CreerMenus(menus, sizeof menus / sizeof menus[0]);
}

void SurCreation(FenetreBandes *f) {
  CreerEtiquette(f->fenetre, "Bandes", 10, 8, 120);
  HWND liste = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 10, 32,
                               154, 290, f->fenetre, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdListe)), nullptr,
                               nullptr);
  // The list is not sorted, so a row number is also the index in BandePlan, which SurCommande
  // relies on.
  for (const Bande &b : BandePlan)
    SendMessageA(liste, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Traduire(b.titre)));
  // Selecting by message sends no LBN_SELCHANGE; WinMain has already set bande to the same value.
  SendMessageA(liste, LB_SETCURSEL, BandeDepart, 0);
  CreerEtiquette(f->fenetre, "Table indicative :", 10, 336, 154);
  CreerEtiquette(f->fenetre, "le plan de bandes de", 10, 356, 154);
  CreerEtiquette(f->fenetre, "votre pays fait foi.", 10, 376, 154);

  char locator[16];
  // The conversion runs only if a locator was read, and both must succeed for the sun's height to
  // be computed.
  f->positionConnue =
      LireLocatorStation(locator, sizeof locator) && locator_vers_position(locator, &f->latitude, &f->longitude);

  HDC dc = GetDC(f->fenetre);
  f->graphique = CreateCompatibleDC(dc);
  // Made from the window's context: a new memory context holds a monochrome bitmap and would give
  // a monochrome image.
  f->image = CreateCompatibleBitmap(dc, GraphiqueLargeur, GraphiqueHauteur);
  f->imageAvant = SelectObject(f->graphique, f->image);
  ReleaseDC(f->fenetre, dc);

  DemarrerPoste(&f->poste);
  SetTimer(f->fenetre, MinuteriePoste, 2000, nullptr);
}

void SurSouris(FenetreBandes *f, int x, int y) {
  int categorie = CatTous;
  double kHz = FrequenceSousPointeur(BandePlan[f->bande], x - GraphiqueX, y - GraphiqueY, &categorie);
  char texte[PointeurTaille];
  TextePointeur(texte, sizeof texte, kHz, categorie);
  // Mouse moves come in bursts, so the chart is redrawn only when the text differs.
  if (strcmp(texte, f->pointeur) == 0) return;
  snprintf(f->pointeur, sizeof f->pointeur, "%s", texte);
  CopierGraphique(f);
}

// The bar is tried first, then the chips; a click elsewhere returns without a redraw.
void SurClic(FenetreBandes *f, int x, int y) {
  const Bande &b = BandePlan[f->bande];
  int categorie = CatTous;
  double kHz = FrequenceSousPointeur(b, x - GraphiqueX, y - GraphiqueY, &categorie);
  if (kHz > 0) {
    ReglerPoste(&f->poste, LettreMode(categorie, kHz), CategorieBande[categorie].courte, kHz);
  } else if (y >= 426 && y <= 455) {
    int k = PuceSousPointeur(b, x - GraphiqueX);
    if (k < 0) return;
    ReglerPoste(&f->poste, 'C', b.numeriques[k].nom, b.numeriques[k].frequence);
  } else {
    return;
  }
  CopierGraphique(f);
}

void SurCommande(FenetreBandes *f, int id, int notification, HWND source) {
  switch (id) {
    case IdListe:
      if (notification == LBN_SELCHANGE) {
        int k = static_cast<int>(SendMessageA(source, LB_GETCURSEL, 0, 0));
        // Also refuses the -1 that LB_GETCURSEL gives without a selection.
        if (k >= 0 && k < NombreBandes) {
          f->bande = k;
          // The text described a frequency of the band just left.
          f->pointeur[0] = 0;
          CopierGraphique(f);
        }
      }
      break;
    case IdConnecter:
      CommandeConnecter(&f->poste);
      CopierGraphique(f);
      break;
    case IdDeconnecter:
      CommandeDeconnecter(&f->poste);
      CopierGraphique(f);
      break;
    case IdQuitter:
      DestroyWindow(f->fenetre);
      break;
    case IdAPropos:
      MessageBoxA(f->fenetre, Traduire(Titre), Traduire(Titre), MB_OK | MB_ICONINFORMATION);
      break;
  }
}

void SurPeinture(FenetreBandes *f) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f->fenetre, &ps);
  DessinerBandes(f);
  BitBlt(dc, GraphiqueX, GraphiqueY, GraphiqueLargeur, GraphiqueHauteur, f->graphique, 0, 0, SRCCOPY);
  EndPaint(f->fenetre, &ps);
}

// The timer stops before the port is closed, and the first bitmap goes back into the context
// before image and the context are deleted.
void SurDestruction(FenetreBandes *f) {
  KillTimer(f->fenetre, MinuteriePoste);
  FermerPoste(&f->poste);
  SelectObject(f->graphique, f->imageAvant);
  DeleteObject(f->image);
  DeleteDC(f->graphique);
  PostQuitMessage(0);
}

LRESULT CALLBACK ProcedureBandes(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  FenetreBandes *f = AttacherEtat<FenetreBandes>(fenetre, message, l);
  // Messages can arrive before the state is attached to the window; they get the default
  // treatment.
  if (!f) return DefWindowProcA(fenetre, message, w, l);
  switch (message) {
    case WM_CREATE:
      SurCreation(f);
      return 0;
    case WM_TIMER:
      // The transceiver is polled only while its port is open, but the chart is redrawn in both
      // cases because the time and the sun's height move on.
      if (f->poste.ouvert) InterrogerPoste(&f->poste);
      CopierGraphique(f);
      return 0;
    case WM_MOUSEMOVE:
      // Coordinates are signed: without the cast, -1 would be read as 65535.
      SurSouris(f, static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
      return 0;
    case WM_LBUTTONDOWN:
      SurClic(f, static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
      return 0;
    case WM_COMMAND:
      SurCommande(f, LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l));
      return 0;
    case WM_PAINT:
      SurPeinture(f);
      return 0;
    case WM_DESTROY:
      SurDestruction(f);
      return 0;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  // Static, so it outlives each message and starts zeroed, with an empty pointer text.
  static FenetreBandes f;
  f.bande = BandeDepart;
  // Must precede OuvrirFenetre, whose WM_CREATE already starts the transceiver through these two
  // functions.
  InitialiserPoste(&f.poste, OuvrirPoste, FermerPortCat);
  EnregistrerClasse(instance, Classe, ProcedureBandes, COLOR_BTNFACE, LoadCursor(nullptr, IDC_ARROW));
  HWND fenetre = OuvrirFenetre(instance, Classe, Titre, 138, 34, 1002, 594, CreerMenu(), &f, affichage);
  if (!fenetre) return 1;
  return BoucleMessages(fenetre, 0);
}
