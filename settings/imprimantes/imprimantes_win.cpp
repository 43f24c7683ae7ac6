// imprimantes' main window: the installed printers and the queue polled every second, the
// commands sent to the printer service, the test page drawn with GDI and the console "essai".
#include <stdio.h>
#include <string.h>

#include <string>

#include "commun.h"
#include "ecrire_texte.h"
#include "imprimantes.h"

namespace {

const char Classe[] = "Imprimantes";
const UINT_PTR Minuterie = 1;

// The single state shared by the timer, the painting, the commands and the console.
// EtatImprimantes hands its address to the other windows.
Imprimantes etat;

template <class F>
F Fonction(const char *nom) {
  // The cast passes through a plain function pointer type before the wanted one. The result can be
  // null, and callers test it before calling.
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(FonctionQuilor(nom)));
}

// These thin wrappers give the GDI calls the plain signatures that DocumentGdi stores.
HDC CreerDc(const char *nom) { return CreateDCA(nullptr, nom, nullptr, nullptr); }
int DebutDocument(HDC dc, const DOCINFOA *d) { return StartDocA(dc, d); }
int DebutPage(HDC dc) { return StartPage(dc); }
int FinPage(HDC dc) { return EndPage(dc); }
int FinDocument(HDC dc) { return EndDoc(dc); }
int Abandon(HDC dc) { return AbortDoc(dc); }
const DocumentGdi DocumentSysteme = {CreerDc, DebutDocument, DebutPage, FinPage, FinDocument, Abandon};
// The set in use, a copy of the system one until DefinirDocumentGdi replaces it.
DocumentGdi document = DocumentSysteme;

// Returns 0 and leaves the reply untouched when the function is not found, so the caller must
// start with a valid string. Otherwise the last byte is forced to NUL, whatever the call wrote.
int CommandeImprimantes(const char *commande, char *reponse, int taille) {
  QlrCommandeFn c = Fonction<QlrCommandeFn>("QlrImprimantesCommande");
  if (!c) return 0;
  int r = c(commande, reponse, taille);
  if (taille > 0) reponse[taille - 1] = 0;
  return r;
}

HWND Element(int id) { return GetDlgItem(etat.fenetre, id); }

bool ImprimanteChoisie(void) {
  // The index is checked against the current count because each poll rebuilds the list, and -1
  // stands for no selection.
  return etat.imprimante >= 0 && etat.imprimante < etat.listes.nombreImprimantes &&
         etat.listes.imprimantes[etat.imprimante].nom[0];
}
bool TravailChoisi(void) { return etat.travail >= 0 && etat.travail < etat.listes.nombreTravaux; }

// Has to run after each change of selection or list; the buttons do not follow the state by
// themselves.
void EtatBoutonsImprimantes(void) {
  bool p = ImprimanteChoisie();
  const ImprimanteInstallee *i = p ? &etat.listes.imprimantes[etat.imprimante] : nullptr;
  EnableWindow(Element(IdRetirer), p);
  // i is null when nothing is selected, so p must be tested first.
  EnableWindow(Element(IdDefaut), p && !i->defaut);
  EnableWindow(Element(IdEssai), p);
  EnableWindow(Element(IdActualiser), p && strncmp(i->adresse, "ipp://", 6) == 0);
  const char *e = TravailChoisi() ? etat.listes.travaux[etat.travail].etat : "";
  // A job that is "fait" or in some other state can no longer be cancelled; only these three can.
  EnableWindow(Element(IdAnnulerTravail),
               TravailChoisi() && (!strcmp(e, "en attente") || !strcmp(e, "envoi") || !strcmp(e, "erreur")));
  EnableWindow(Element(IdRelancer), TravailChoisi() && !strcmp(e, "erreur"));
}

// Sends one command, shows its reply and rereads the lists at once, so the window reflects the
// result without waiting for the next tick. The call blocks the window until the service answers.
void ExecuterCommandeImprimante(const char *commande) {
  // The empty start matters when the service function is absent: the status text then becomes
  // empty instead of showing garbage.
  char reponse[400] = "";
  CommandeImprimantes(commande, reponse, sizeof reponse);
  snprintf(etat.etat, sizeof etat.etat, "%s", reponse);
  InvalidateRect(etat.fenetre, &etat.zoneEtat, FALSE);
  LireImprimantes();
  EtatBoutonsImprimantes();
  InvalidateRect(etat.fenetre, nullptr, FALSE);
}

// ---- The test page ----

void TexteArial(HDC dc, int x, int y, int hauteur, int gras, const char *texte) {
  // A negative height asks for the character height rather than the cell height. Without
  // antialiasing the glyphs are pure black, with no grey edges.
  HFONT f = CreateFontA(-hauteur, 0, 0, 0, gras ? 700 : 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, "Arial");
  HGDIOBJ avant = SelectObject(dc, f);
  int n = static_cast<int>(strlen(texte));
  // The length goes by address, so the text is drawn with the length that belongs to its
  // translation.
  const char *t = TraduireN(texte, &n);
  TexteUtf8(dc, x, y, t, n);
  // A font still selected in a device context cannot be deleted, so the earlier one goes back
  // first.
  SelectObject(dc, avant);
  DeleteObject(f);
}

// Draws the frame as four filled bars that grow inwards by e, so its outside stays exactly on the
// given rectangle.
void CadreNoir(HDC dc, int g, int h, int d, int b, int e) {
  RemplirCouleur(dc, g, h, d, h + e, RGB(0, 0, 0));
  RemplirCouleur(dc, g, b - e, d, b, RGB(0, 0, 0));
  RemplirCouleur(dc, g, h, g + e, b, RGB(0, 0, 0));
  RemplirCouleur(dc, d - e, h, d, b, RGB(0, 0, 0));
}

}  // namespace

// The structure is copied, so the caller's own may go away afterwards.
void DefinirDocumentGdi(const DocumentGdi *d) { document = d ? *d : DocumentSysteme; }

// Draws in device dots and takes its positions from GeometrieEssai, so the same code serves a
// printer, a metafile or a bitmap. It neither starts nor ends a page; the caller does that.
void DessinerPageEssai(HDC dc, int PW, int PH, int dpi, const char *nom, const char *description,
                       const SYSTEMTIME &h) {
  bool avecDescription = description && description[0];
  // The description flag must match what is drawn below, because it moves the ramp and the ruler
  // down by the height of that line.
  PageEssai p = GeometrieEssai(PW, PH, dpi, avecDescription);
  int u = p.u;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  char t[300];
  if (p.etiquette) {
    CadreNoir(dc, 0, 0, p.LW, PH, p.t);
    TexteArial(dc, 3 * u, PH / 6, 6 * PH / 10, 1, "QUILOR OS");
    int k = 0;
    // One tick every 5 u, stopping before the right edge. With u = 11 and LW = 660 they run from
    // 55 to 605, eleven ticks, alternately short and long.
    for (int x = 5 * u; x < p.LW - u; x += 5 * u, k++) {
      int hauteur = k % 2 == 0 ? PH / 8 : PH / 5;
      RemplirCouleur(dc, x, PH - p.t - hauteur, x + p.t, PH - p.t, RGB(0, 0, 0));
    }
    // The label layout ends here; T, R and the other full-page values are not used for it.
    return;
  }
  int X = p.X;
  TexteArial(dc, X, X, 8 * u, 1, "QUILOR OS");
  TexteArial(dc, X, X + 11 * u, 4 * u, 0, "Page d'essai de l'imprimante");
  // The precision limits the name to 60 bytes, which keeps the translated line well within t.
  snprintf(t, sizeof t, Traduire("Imprimante : %.60s"), nom);
  TexteArial(dc, X, X + 17 * u, 3 * u, 1, t);
  int y = X + 22 * u;
  if (avecDescription) {
    TexteArial(dc, X, y, 3 * u, 0, description);
    // The same 5 u that GeometrieEssai adds to T, so the three lines below keep their distance
    // from the ramp.
    y += 5 * u;
  }
  snprintf(t, sizeof t, Traduire("Zone imprimable : %d x %d points, %d points par pouce"), PW, PH, dpi);
  TexteArial(dc, X, y, 3 * u, 0, t);
  snprintf(t, sizeof t, Traduire("Imprimée le %02d.%02d.%04d à %02d h %02d"), h.wDay, h.wMonth, h.wYear, h.wHour,
           h.wMinute);
  TexteArial(dc, X, y + 5 * u, 3 * u, 0, t);
  TexteArial(dc, X, y + 10 * u, 3 * u, 0, "Accents : é è ê ë à â ç ù û î ï ô É È À Ç");
  int T = p.T, RW = p.RW;
  for (int k = 0; k < 8; k++) {
    // Whole-number steps from black to white: 0, 36, 72, 109, 145, 182, 218, 255.
    int g = k * 255 / 7;
    // Each right edge is computed like the next left edge, so rounding leaves no gap. With RW =
    // 1914 the first two bands are 0 to 239 and 239 to 478.
    RemplirCouleur(dc, X + k * RW / 8, T, X + (k + 1) * RW / 8, T + 8 * u, RGB(g, g, g));
  }
  CadreNoir(dc, X, T, X + RW - RW % 8, T + 8 * u, p.traitRampe);
  static const COLORREF barres[6] = {RGB(255, 0, 0),   RGB(0, 160, 0),   RGB(0, 0, 255),
                                     RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0)};
  // The bars begin 2 u below the ramp, which is 8 u high.
  for (int i = 0; i < 6; i++)
    RemplirCouleur(dc, X + i * RW / 6, T + 10 * u, X + (i + 1) * RW / 6, T + 18 * u, barres[i]);
  int R = p.R;
  for (int i = 0; i <= 50; i++) {
    // Each mark is computed from the resolution and not as i times u, because u is cut to a whole
    // number. At 300 dpi, 50 mm falls at 590 dots, where 50 u would give only 550.
    int x = X + i * dpi * 10 / 254;
    // On narrow paper the ruler stops 3 u before the frame's right edge instead of crossing it.
    if (x >= p.M + p.CW - 3 * u) break;
    // Long marks every 10 mm, middle ones every 5 mm, short ones elsewhere.
    int longueur = i % 10 == 0 ? 4 * u : i % 5 == 0 ? 3 * u : 2 * u;
    RemplirCouleur(dc, x, R, x + p.traitTick, R + longueur, RGB(0, 0, 0));
    if (i % 10 == 0) {
      snprintf(t, sizeof t, "%d", i);
      TexteArial(dc, x + u / 2, R + 4 * u, 3 * u, 0, t);
    }
  }
  TexteArial(dc, X, R + 9 * u, 3 * u, 0, "Si vous lisez ceci, l'imprimante comprend ce que le système lui envoie.");
  CadreNoir(dc, p.M, p.M, p.M + p.CW, R + 17 * u, p.traitCadre);
}

// Prints one page and returns the job number, or 0 with the reason in erreur, which must hold
// EtatMessageTaille bytes. erreur is left alone on success. The device context is deleted on each
// way out.
int ImprimerPageEssai(const char *nom, char *erreur) {
  HDC dc = document.creer(nom);
  if (!dc) {
    snprintf(erreur, EtatMessageTaille, Traduire("L'imprimante %.40s n'existe pas (ou la mémoire manque)."), nom);
    return 0;
  }
  // The printable area is measured in dots, and the horizontal resolution sets the scale in both
  // directions.
  int PW = GetDeviceCaps(dc, HORZRES), PH = GetDeviceCaps(dc, VERTRES), dpi = GetDeviceCaps(dc, LOGPIXELSX);
  const char *description = "";
  // The description comes from the lists last read, so LireImprimantes has to run first. Case is
  // ignored here, unlike in the kept selection, and a name that is not found simply prints without
  // a description line.
  for (int i = 0; i < etat.listes.nombreImprimantes; i++)
    if (lstrcmpiA(etat.listes.imprimantes[i].nom, nom) == 0) description = etat.listes.imprimantes[i].description;
  DOCINFOA di = {};
  di.cbSize = sizeof di;
  di.lpszDocName = "Page d'essai QUILOR OS";
  // StartDoc gives a positive job number on success; it is kept because it is also this function's
  // result.
  int travail = document.debutDocument(dc, &di);
  if (travail <= 0) {
    snprintf(erreur, EtatMessageTaille, "%s", Traduire("La file d'attente est pleine, ou la mémoire manque pour la page."));
    DeleteDC(dc);
    return 0;
  }
  if (document.debutPage(dc) <= 0) {
    // The document is in the spooler already: take it back out.
    document.abandon(dc);
    snprintf(erreur, EtatMessageTaille, "%s", Traduire("La page n'a pas pu être commencée."));
    DeleteDC(dc);
    return 0;
  }
  SYSTEMTIME h;
  GetLocalTime(&h);
  DessinerPageEssai(dc, PW, PH, dpi, nom, description, h);
  if (document.finPage(dc) <= 0) {
    // As with a page that could not be started, the document is already open and has to be
    // withdrawn.
    document.abandon(dc);
    snprintf(erreur, EtatMessageTaille, "%s",
             Traduire("La page d'essai n'a pas pu être préparée (mémoire, ou file d'attente pleine)."));
    DeleteDC(dc);
    return 0;
  }
  if (document.finDocument(dc) <= 0) {
    snprintf(erreur, EtatMessageTaille, "%s",
             Traduire("La page d'essai n'a pas pu être préparée (mémoire, ou file d'attente pleine)."));
    DeleteDC(dc);
    return 0;
  }
  DeleteDC(dc);
  return travail;
}

void IconeImprimante(HDC dc, int x, int y, int defaut) {
  HPEN stylo = CreatePen(PS_SOLID, 1, RGB(120, 130, 142));
  // The first pen and brush are kept so that they can go back before the created ones are deleted.
  HGDIOBJ s = SelectObject(dc, stylo), b = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  Rectangle(dc, x + 6, y + 1, x + 22, y + 11);
  // The body has no outline; the grey pen returns for the sheet drawn in front of it.
  SelectObject(dc, GetStockObject(NULL_PEN));
  HBRUSH corps = CreateSolidBrush(defaut ? RGB(0, 95, 184) : RGB(91, 107, 124));
  SelectObject(dc, corps);
  // Drawn after the back sheet and before the front one, so the body covers the first and the
  // second covers the body.
  RoundRect(dc, x + 1, y + 8, x + 28, y + 21, 5, 5);
  SelectObject(dc, stylo);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  Rectangle(dc, x + 6, y + 16, x + 22, y + 27);
  SelectObject(dc, s);
  SelectObject(dc, b);
  DeleteObject(corps);
  DeleteObject(stylo);
  RemplirCouleur(dc, x + 9, y + 20, x + 19, y + 21, RGB(150, 160, 172));
  RemplirCouleur(dc, x + 9, y + 23, x + 16, y + 24, RGB(150, 160, 172));
  RemplirCouleur(dc, x + 22, y + 11, x + 25, y + 13, RGB(120, 220, 140));
}

// Rebuilds both lists from the service and returns 1 when anything changed, which lets the timer
// repaint only then. The selection survives because the printer's name and the job's number are
// saved before the lists are emptied, then looked up again.
int LireImprimantes(void) {
  int avantImprimantes = etat.listes.nombreImprimantes, avantTravaux = etat.listes.nombreTravaux;
  int numero = TravailChoisi() ? etat.listes.travaux[etat.travail].numero : -1;
  char nom[40] = "";
  if (etat.imprimante >= 0 && etat.imprimante < etat.listes.nombreImprimantes)
    snprintf(nom, sizeof nom, "%s", etat.listes.imprimantes[etat.imprimante].nom);
  // The old lists are kept for the comparison at the end, so this copy must come before the reset.
  etat.avant = etat.listes;
  // Zeroing everything also keeps the bytes after each text equal from one poll to the next, which
  // the memcmp calls rely on.
  etat.listes = ListesImprimantes{};
  QlrIndexTexteFn lignes = Fonction<QlrIndexTexteFn>("QlrImprimantes");
  for (int i = 1; lignes && i <= LignesImprimantesMax; i++) {
    char ligne[701] = "";
    // Lines are numbered from 1, and the first zero result ends the list.
    if (!lignes(i, ligne, 700)) break;
    // Only 700 of the 701 bytes are offered to the call, and the last is set to NUL in case the
    // text filled them all.
    ligne[700] = 0;
    AjouterLigneImprimante(&etat.listes, ligne);
    // The function is looked up again after each line. If it has gone, the loop condition ends the
    // reading and the lines already added stay.
    lignes = Fonction<QlrIndexTexteFn>("QlrImprimantes");
  }
  etat.imprimante = ChoisirImprimante(etat.listes, nom);
  etat.travail = ChoisirTravail(etat.listes, numero);
  if (etat.listes.nombreTravaux != avantTravaux) {
    // A changed number of jobs scrolls to the last five, so with seven jobs the view starts at
    // index 2. With an unchanged number the user's scroll position is kept.
    etat.premierTravail = PremierTravail(etat.listes.nombreTravaux);
    return 1;
  }
  return etat.listes.nombreImprimantes != avantImprimantes ||
         memcmp(etat.listes.imprimantes, etat.avant.imprimantes, sizeof etat.listes.imprimantes) != 0 ||
         memcmp(etat.listes.travaux, etat.avant.travaux, sizeof etat.listes.travaux) != 0;
}

namespace {

// Paints the whole client area from the state and changes none of it. The background is filled
// here because WM_ERASEBKGND does nothing.
void Peindre(HWND f, HDC dc) {
  RECT c;
  GetClientRect(f, &c);
  int W = c.right;
  FillRect(dc, &c, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  const ListesImprimantes &l = etat.listes;
  EcrireCouleur(dc, 24, 14, etat.titre, RGB(30, 50, 135), "Imprimantes");
  RemplirCouleur(dc, 24, 50, W - 24, 51, RGB(214, 223, 235));
  char t[600];
  if (l.nombreImprimantes)
    snprintf(t, sizeof t, Traduire("%d imprimante%s installée%s"), l.nombreImprimantes,
             l.nombreImprimantes > 1 ? "s" : "", l.nombreImprimantes > 1 ? "s" : "");
  else
    snprintf(t, sizeof t, "%s", Traduire("Imprimantes installées"));
  EcrireCouleur(dc, 24, 60, etat.normale, RGB(96, 96, 96), t);
  const RECT &z = etat.zoneImprimantes;
  CadreBlanc(dc, &z);
  if (!l.nombreImprimantes)
    EcrireCouleurRect(
        dc, etat.petite, RGB(96, 96, 96),
        "Aucune imprimante n'est installée.\n\nCliquez sur « Ajouter... » : le système cherche les imprimantes du "
        "réseau et vous les propose. Une imprimante USB se branche, tout simplement. Si la vôtre n'est pas "
        "trouvée, la fenêtre d'ajout permet de donner son adresse et cherche son modèle dans le catalogue.",
        RECT{z.left + 20, z.top + 24, z.right - 20, z.bottom - 10}, DT_WORDBREAK);
  for (int i = 0; i < l.nombreImprimantes; i++) {
    int y = z.top + 36 * i;
    // A row that does not fit whole is not drawn. The zone is 302 - 86 = 216 pixels high, which
    // holds six rows of 36.
    if (y + 35 >= z.bottom) break;
    const ImprimanteInstallee &p = l.imprimantes[i];
    // The highlight covers the row's top edge, so the separator line is drawn only for the other
    // rows, and not for the first.
    if (i == etat.imprimante)
      RemplirCouleur(dc, z.left, y, z.right, y + 36, RGB(221, 235, 250));
    else if (i > 0)
      RemplirCouleur(dc, z.left + 8, y, z.right - 8, y + 1, RGB(236, 240, 245));
    IconeImprimante(dc, z.left + 8, y + 4, p.defaut);
    EcrireCouleur(dc, z.left + 44, y + 2, etat.noms, RGB(20, 20, 20), p.nom);
    // LargeurTexte measures with the selected font, so the name's font has to be selected first.
    SelectObject(dc, etat.noms);
    int largeur = LargeurTexte(dc, p.nom, -1);
    if (p.defaut) {
      SelectObject(dc, etat.petite);
      int badge = LargeurTexte(dc, "par défaut", -1), fin = z.left + 44 + largeur;
      HBRUSH b = CreateSolidBrush(RGB(0, 95, 184));
      HGDIOBJ ab = SelectObject(dc, b), as = SelectObject(dc, GetStockObject(NULL_PEN));
      RoundRect(dc, fin + 10, y + 4, fin + badge + 24, y + 20, 8, 8);
      SelectObject(dc, ab);
      SelectObject(dc, as);
      DeleteObject(b);
      EcrireCouleur(dc, fin + 17, y + 5, etat.petite, RGB(255, 255, 255), "par défaut");
      // The badge's width is added to the name's, so the state text on the right starts after
      // both.
      largeur += badge + 24;
    }
    if (p.etat[0])
      EcrireCouleurRect(dc, etat.petite, RGB(110, 110, 110), p.etat,
                        RECT{z.left + 44 + largeur + 20, y + 4, z.right - 10, y + 20},
                        DT_RIGHT | DT_SINGLELINE | DT_END_ELLIPSIS);
    // The precisions keep the line within t; what is too wide for the row ends in an ellipsis.
    snprintf(t, sizeof t, "%.150s   -   %.120s", p.adresse, p.description);
    EcrireCouleurRect(dc, etat.petite, RGB(70, 70, 70), t, RECT{z.left + 44, y + 19, z.right - 10, y + 35},
                      DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  const RECT &q = etat.zoneFile;
  EcrireCouleur(dc, 24, q.top - 50, etat.normale, RGB(96, 96, 96), "File d'attente");
  // The title row sits 22 pixels above zoneFile, which therefore covers only job rows. The click
  // code relies on that when it divides by the row height.
  RECT cadre = {q.left, q.top - 22, q.right, q.bottom};
  CadreBlanc(dc, &cadre);
  RemplirCouleur(dc, q.left, q.top - 22, q.right, q.top, RGB(240, 243, 248));
  const struct {
    int x;
    // placeholder
    const char *t;
  } titres[] = {{8, "N°"}, {44, "Document"}, {250, "Imprimante"}, {380, "Pages"}, {430, "État"}, {520, "Détail"}};
  for (const auto &ti : titres) EcrireCouleur(dc, q.left + ti.x, q.top - 19, etat.petite, RGB(80, 80, 80), ti.t);
  if (!l.nombreTravaux)
    EcrireCouleur(dc, q.left + 44, q.top + 4, etat.petite, RGB(120, 120, 120), "Aucun travail d'impression.");
  // Draws five rows at most, starting at the scroll position; 5 * 22 = 110 is exactly the zone's
  // height.
  for (int k = 0; k < TravauxVisibles && etat.premierTravail + k < l.nombreTravaux; k++) {
    int i = etat.premierTravail + k, y = q.top + 22 * k;
    const TravailImpression &j = l.travaux[i];
    if (i == etat.travail) RemplirCouleur(dc, q.left, y, q.right, y + 22, RGB(221, 235, 250));
    const COLORREF Texte40 = RGB(40, 40, 40);
    const UINT Ligne = DT_SINGLELINE | DT_END_ELLIPSIS;
    snprintf(t, sizeof t, "%d", j.numero);
    EcrireCouleurRect(dc, etat.petite, Texte40, t, RECT{q.left + 8, y + 3, q.left + 38, y + 22}, DT_SINGLELINE);
    EcrireCouleurRect(dc, etat.petite, Texte40, j.document, RECT{q.left + 44, y + 3, q.left + 242, y + 22}, Ligne);
    EcrireCouleurRect(dc, etat.petite, Texte40, j.imprimante, RECT{q.left + 250, y + 3, q.left + 372, y + 22}, Ligne);
    EcrireCouleurRect(dc, etat.petite, Texte40, j.pages, RECT{q.left + 380, y + 3, q.left + 422, y + 22},
                      DT_SINGLELINE);
    // Red for an error, green when done, blue while sending and grey for the other states.
    COLORREF ce = !strcmp(j.etat, "erreur") ? RGB(196, 43, 28)
                  : !strcmp(j.etat, "fait") ? RGB(16, 124, 16)
                  : !strcmp(j.etat, "envoi") ? RGB(0, 95, 184)
                                             : RGB(70, 70, 70);
    EcrireCouleurRect(dc, etat.petite, ce, j.etat, RECT{q.left + 430, y + 3, q.left + 512, y + 22}, DT_SINGLELINE);
    EcrireCouleurRect(dc, etat.petite, RGB(70, 70, 70), j.detail, RECT{q.left + 520, y + 3, q.right - 6, y + 22},
                      Ligne);
  }
  if (l.nombreTravaux > TravauxVisibles) {
    int h = q.bottom - q.top, n = l.nombreTravaux;
    // The bar's position and length follow the visible share. With 12 jobs, a height of 110 and a
    // first row of 7 it runs from 64 to 110.
    RemplirCouleur(dc, q.right - 4, q.top + etat.premierTravail * h / n, q.right - 1,
                   q.top + (etat.premierTravail + TravauxVisibles) * h / n, RGB(170, 182, 198));
  }
  // A command's reply takes the place of the selected job's detail until a click in one of the
  // lists clears it.
  if (etat.etat[0]) {
    EcrireCouleurRect(dc, etat.petite, RGB(60, 60, 60), etat.etat, etat.zoneEtat, DT_WORDBREAK);
  } else if (TravailChoisi() && l.travaux[etat.travail].detail[0]) {
    snprintf(t, sizeof t, Traduire("Travail %d : %.380s"), l.travaux[etat.travail].numero, l.travaux[etat.travail].detail);
    EcrireCouleurRect(dc, etat.petite, RGB(60, 60, 60), t, etat.zoneEtat, DT_WORDBREAK);
  }
}

HWND BoutonPolice(const char *texte, int x, int y, int largeur, int id, DWORD style = 0) {
  return CreerFenetrePolice(etat.fenetre, "BUTTON", texte, style | WS_TABSTOP, x, y, largeur, 30, id, etat.normale);
}

void SurCreation(HWND f) {
  // Set before anything else: CreateWindowExA has not returned yet, and the buttons are created as
  // part of this window.
  etat.fenetre = f;
  RECT c;
  GetClientRect(f, &c);
  int W = c.right, H = c.bottom;
  // The lists leave 196 pixels on the right for the column of buttons, which starts at W - 176.
  etat.zoneImprimantes = {24, 86, W - 196, 302};
  etat.zoneFile = {24, 364, W - 196, 474};
  etat.zoneEtat = {24, 484, W - 24, 520};
  int x = W - 176;
  BoutonPolice("Ajouter...", x, 86, 152, IdAjouter);
  BoutonPolice("Retirer", x, 122, 152, IdRetirer);
  BoutonPolice("Par défaut", x, 158, 152, IdDefaut);
  BoutonPolice("Page d'essai", x, 194, 152, IdEssai);
  BoutonPolice("Actualiser", x, 230, 152, IdActualiser);
  BoutonPolice("Annuler le travail", x, etat.zoneFile.top - 22, 152, IdAnnulerTravail);
  BoutonPolice("Relancer", x, etat.zoneFile.top + 14, 152, IdRelancer);
  BoutonPolice("Fermer", W - 120, H - 42, 96, IdFermer, BS_DEFPUSHBUTTON);
  // The first reading comes before the button states, which depend on it, and both come before the
  // first tick.
  LireImprimantes();
  EtatBoutonsImprimantes();
  SetTimer(f, Minuterie, 1000, nullptr);
}

void SurCommande(int id) {
  char commande[120];
  // Null when no printer is selected; the cases that need a name stop there.
  const char *nom = ImprimanteChoisie() ? etat.listes.imprimantes[etat.imprimante].nom : nullptr;
  switch (id) {
    case IdAjouter: OuvrirAjout(); break;
    case IdRetirer:
      if (!nom) break;
      {
        char question[300];
        snprintf(question, sizeof question,
                 Traduire("Retirer l'imprimante « %s » de la liste ?\n\nLes logiciels ne pourront plus imprimer dessus. "
                          "Vous pourrez la rajouter ensuite."),
                 nom);
        // Any answer but yes, including a closed box, leaves the printer in place.
        if (MessageBoxA(etat.fenetre, question, Traduire("Imprimantes"), MB_YESNO | MB_ICONQUESTION) != IDYES) break;
      }
      snprintf(commande, sizeof commande, "retire %s", nom);
      ExecuterCommandeImprimante(commande);
      break;
    case IdDefaut:
      if (!nom) break;
      snprintf(commande, sizeof commande, "defaut %s", nom);
      ExecuterCommandeImprimante(commande);
      break;
    case IdActualiser:
      if (!nom) break;
      snprintf(etat.etat, sizeof etat.etat, "%s", "Le système questionne l'imprimante (dix secondes au plus)...");
      InvalidateRect(etat.fenetre, &etat.zoneEtat, FALSE);
      // The next command blocks this thread, so the message is painted now; otherwise it would
      // appear only once the answer is in.
      UpdateWindow(etat.fenetre);
      SetCursor(LoadCursor(nullptr, IDC_WAIT));
      snprintf(commande, sizeof commande, "actualise %s", nom);
      ExecuterCommandeImprimante(commande);
      break;
    case IdEssai: {
      if (!nom) break;
      SetCursor(LoadCursor(nullptr, IDC_WAIT));
      char erreur[EtatMessageTaille] = "";
      // Its own copy of the name, so the messages do not depend on the list that LireImprimantes
      // rewrites.
      std::string garde = nom;
      int travail = ImprimerPageEssai(garde.c_str(), erreur);
      if (travail > 0)
        snprintf(etat.etat, sizeof etat.etat,
                 Traduire("La page d'essai est partie vers « %s » (travail %d). Son état s'affiche dans la file "
                          "d'attente."),
                 garde.c_str(), travail);
      else
        snprintf(etat.etat, sizeof etat.etat, "%s", erreur);
      InvalidateRect(etat.fenetre, &etat.zoneEtat, FALSE);
      LireImprimantes();
      EtatBoutonsImprimantes();
      InvalidateRect(etat.fenetre, nullptr, FALSE);
      break;
    }
    case IdAnnulerTravail:
    case IdRelancer:
      if (!TravailChoisi()) break;
      // The job is named by its number, not its row, because rows shift when jobs come and go.
      snprintf(commande, sizeof commande, id == IdRelancer ? "relance %d" : "annule %d",
               etat.listes.travaux[etat.travail].numero);
      ExecuterCommandeImprimante(commande);
      break;
    // 2 is IDCANCEL, which the Windows dialog keys send for Escape.
    case 2:
    case IdFermer: DestroyWindow(etat.fenetre); break;
  }
}

void SurClic(int x, int y) {
  const RECT &z = etat.zoneImprimantes, &q = etat.zoneFile;
  if (x >= z.left && x < z.right && y >= z.top && y < z.bottom) {
    int rang = (y - z.top) / 36;
    // A click below the last printer keeps the selection, while one below the last job, further
    // down, clears it.
    if (rang < etat.listes.nombreImprimantes) etat.imprimante = rang;
    etat.etat[0] = 0;
  } else if (x >= q.left && x < q.right && y >= q.top && y < q.bottom) {
    // The scroll position is added: with a first row of 2, a click 30 pixels down gives 30 / 22 +
    // 2 = 3.
    int rang = (y - q.top) / 22 + etat.premierTravail;
    etat.travail = rang < etat.listes.nombreTravaux ? rang : -1;
    etat.etat[0] = 0;
  } else {
    // A click outside both lists changes nothing, so the status text stays and nothing is
    // repainted.
    return;
  }
  EtatBoutonsImprimantes();
  InvalidateRect(etat.fenetre, nullptr, FALSE);
}

LRESULT CALLBACK Procedure(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: SurCreation(f); return 0;
    case WM_COMMAND: SurCommande(LOWORD(w)); return 0;
    case WM_TIMER:
      // Polling each second repaints only after a change, which spares the window constant
      // redrawing.
      if (LireImprimantes()) {
        EtatBoutonsImprimantes();
        InvalidateRect(f, nullptr, FALSE);
      }
      return 0;
    // The casts keep the sign, since mouse coordinates can be negative.
    case WM_LBUTTONDOWN: SurClic(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))); return 0;
    case WM_MOUSEWHEEL: {
      int n = etat.listes.nombreTravaux;
      // With five jobs or fewer they are all visible and there is nothing to scroll.
      if (n >= 6) {
        // One row per wheel message, whatever its size; a negative delta moves towards the later
        // jobs.
        int p = etat.premierTravail + (GET_WHEEL_DELTA_WPARAM(w) < 0 ? 1 : -1);
        // The last screen stays full: with 12 jobs the first row goes no further than 7.
        if (p > n - TravauxVisibles) p = n - TravauxVisibles;
        etat.premierTravail = p < 0 ? 0 : p;
        InvalidateRect(f, nullptr, FALSE);
      }
      return 0;
    }
    // Claims the background as erased, so it does not flicker before Peindre fills it.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PeindreDouble(f, Peindre); return 0;
    case WM_DESTROY:
      KillTimer(f, Minuterie);
      // Closing the main window ends the message loop and with it the program.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

void Ecrire(const std::string &t) {
  DWORD ecrit;
  // The bytes are written as they are, with no line-end conversion, so the texts carry their own
  // CR and LF.
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), t.data(), static_cast<DWORD>(t.size()), &ecrit, nullptr);
}

}  // namespace

// The address stays the same for the whole run, but OuvrirImprimantes resets what it points to.
Imprimantes *EtatImprimantes(void) { return &etat; }

void ActualiserImprimantes(void) {
  LireImprimantes();
  EtatBoutonsImprimantes();
  InvalidateRect(etat.fenetre, nullptr, FALSE);
}

LRESULT CALLBACK ProcedureAjout(HWND f, UINT message, WPARAM w, LPARAM l);

int EnregistrerClassesImprimantes(HINSTANCE instance) {
  // The fonts are created once; later calls find them in the state and reuse them.
  if (!etat.titre) {
    etat.titre = PoliceSegoe(22, 400);
    etat.normale = PoliceSegoe(14, 400);
    etat.noms = PoliceSegoe(15, 600);
    etat.petite = PoliceSegoe(13, 400);
  }
  HBRUSH blanc = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  return EnregistrerClasseProgramme(instance, Classe, Procedure, blanc) &&
         EnregistrerClasseProgramme(instance, "ImprimantesAjout", ProcedureAjout, blanc);
}

HWND OuvrirImprimantes(HINSTANCE instance) {
  // The fonts are carried over the reset, because losing their handles would leak them and create
  // new ones each time the window opens.
  HFONT polices[4] = {etat.titre, etat.normale, etat.noms, etat.petite};
  etat = Imprimantes{};
  etat.titre = polices[0];
  etat.normale = polices[1];
  etat.noms = polices[2];
  etat.petite = polices[3];
  // Zero would mean the first row, so "nothing selected" has to be set explicitly. The first
  // reading then picks the default printer.
  etat.imprimante = etat.travail = etat.trouvee = -1;
  if (!EnregistrerClassesImprimantes(instance)) return nullptr;
  // WM_CREATE runs inside this call, so the state must be complete before it. The window is
  // created hidden and the caller shows it.
  return CreateWindowExA(0, Classe, Traduire("Imprimantes"), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                         190, 30, 900, 600, nullptr, nullptr, instance, nullptr);
}

// Handles the command line without a window and returns the process exit code: 0 when the page
// went out, 1 for wrong usage, no default printer or a failed print.
int ConsoleImprimantes(const char *ligne) {
  const char *reste;
  if (!MotEssai(ligne, &reste)) {
    Ecrire("imprimantes.exe essai [NOM] : imprime la page d'essai (sans NOM : sur l'imprimante par defaut)\r\n");
    return 1;
  }
  etat.imprimante = etat.travail = -1;
  // Needed even when a name is given, because ImprimerPageEssai takes the description from the
  // lists.
  LireImprimantes();
  char nom[40];
  // A longer name is cut to 39 characters, the most a listed printer's name can have.
  snprintf(nom, sizeof nom, "%s", reste);
  if (!nom[0]) {
    // The loop does not stop at the first default, so the last one wins, as in the window's own
    // selection.
    for (int i = 0; i < etat.listes.nombreImprimantes; i++)
      if (etat.listes.imprimantes[i].defaut) snprintf(nom, sizeof nom, "%s", etat.listes.imprimantes[i].nom);
  }
  if (!nom[0]) {
    Ecrire("Aucune imprimante par defaut.\r\n");
    return 1;
  }
  char erreur[EtatMessageTaille] = "";
  int travail = ImprimerPageEssai(nom, erreur);
  if (travail <= 0) {
    Ecrire(std::string(erreur) + "\r\n");
    return 1;
  }
  char t[200];
  snprintf(t, sizeof t, Traduire("page d'essai imprimante=%s travail=%d\r\n"), nom, travail);
  Ecrire(t);
  return 0;
}
