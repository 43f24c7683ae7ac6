// gestionnaire: the task manager's window (processes, performances, details), the new-task
// window, and the console words "liste" and "charge".
#include <windows.h>

#include <commctrl.h>
#include <initializer_list>
#include <stdio.h>
#include <string.h>

#include "commun.h"
#include "gestionnaire_logique.h"
#include "listes.h"

namespace {

const char Classe[] = "Gestionnaire", ClasseTache[] = "NouvelleTache";
const char Titre[] = "Gestionnaire des tâches";
// The numbers stay clear of IDOK (1) and IDCANCEL (2), which the window procedures handle
// alongside these.
enum {
  IdOnglets = 10, IdProcessus = 11, IdFin = 12, IdFermer = 13, IdDetails = 14, IdNouvelle = 15, IdSaisie = 16,
  IdLancer = 17, IdAnnuler = 18, IdCoeurs = 19
};
const UINT_PTR Minuterie = 1;

// State shared by both window procedures and the drawing code. Row i of either list shows
// table[i], so a selected row number serves directly as a table index; the lists and the table
// must be refilled together. Tabs are numbered 0 for processes, 1 for performances and 2 for
// details.
struct Gestionnaire {
  // tache is null whenever no task window is open, and both NouvelleTache and the message loop
  // test it.
  HWND fenetre, onglets, processus, details, statut, nouvelle, fin, coeursBouton, tache, saisie;
  HFONT titre, petite;
  int onglet, vueCoeurs;
  LigneTache table[TachesMax];
  int nombre;
  EtatProcesseur processeur;
  EtatReseau reseau;
  EtatCoeurs coeurs;
  HistoriqueMesures historique;
};
// Static storage starts at zero, so the first refresh sees an empty table and samplers without a
// previous reading.
Gestionnaire appli;

// A function that the lookup does not find is handed on as null, which the logic functions accept
// as missing. The refresh code calls this again each time instead of keeping the pointers.
FonctionsTaches Fonctions() {
  FonctionsTaches f;
  f.tache = FonctionBureau<QlrTacheFn>("QlrTache");
  f.detail = FonctionBureau<QlrTacheDetailFn>("QlrTacheDetail");
  f.debit = FonctionBureau<QlrDebitFn>("QlrDebit");
  f.coeurs = FonctionBureau<QlrCoeursFn>("QlrCoeurs");
  return f;
}

// Matches EcrireConsole; the context is unused because the destination is the process's standard
// output.
void EcrireSortie(void *, const char *texte) {
  DWORD ecrit;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), texte, (DWORD)strlen(texte), &ecrit, nullptr);
}

HFONT Police(int hauteur, int graisse) {
  // A negative height asks for the height of the characters; a positive one would mean the whole
  // cell, with its internal leading.
  return CreateFontA(-hauteur, 0, 0, 0, graisse, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Segoe UI");
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 would be
// undefined.
uint64_t Temps(const FILETIME &t) { return (uint64_t)t.dwHighDateTime << 32 | t.dwLowDateTime; }

// Turns the selected row into a pid, or -1 without a selection. The answer is right only while the
// list and the table still describe the same refresh.
int PidSelectionne(HWND liste, int nombre, const LigneTache *table) {
  int i = (int)SendMessageA(liste, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
  return i >= 0 && i < nombre ? (int)table[i].pid : -1;
}

void Selectionner(HWND liste, int ligne) {
  LVITEMA item = {};
  // LVM_SETITEMSTATE changes just the bits named in stateMask, so the row's other state bits are
  // kept.
  item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(liste, LVM_SETITEMSTATE, (WPARAM)ligne, (LPARAM)&item);
}

// Rebuilds the process table and both lists. intervalle is the time since the last refresh in
// centiseconds; 0 makes the processor shares show 0 %.
void RemplirListes(uint32_t intervalle) {
  // The selections are remembered by pid before the table is replaced, because a process may be on
  // another row afterwards.
  long pidProcessus = PidSelectionne(appli.processus, appli.nombre, appli.table);
  long pidDetails = PidSelectionne(appli.details, appli.nombre, appli.table);
  static LigneTache nouvelle[TachesMax];
  FonctionsTaches f = Fonctions();
  // The new table needs its own storage: ConstruireTaches looks up previous times in the live one
  // while it fills the new one.
  int n = ConstruireTaches(&f, appli.table, appli.nombre, nouvelle);
  memcpy(appli.table, nouvelle, sizeof(LigneTache) * (size_t)n);
  appli.nombre = n;
  HWND listes[2] = {appli.processus, appli.details};
  for (HWND l : listes) {
    // Drawing is suspended while the rows are deleted and inserted again, which avoids flicker; it
    // must be switched back on below or the lists would stay frozen.
    SendMessageA(l, WM_SETREDRAW, FALSE, 0);
    SendMessageA(l, LVM_DELETEALLITEMS, 0, 0);
  }
  for (int i = 0; i < n; i++) {
    const LigneTache *t = &appli.table[i];
    char pid[16], part[16], memoire[32], parent[32], fils[16], descripteurs[16], temps[32], age[32];
    snprintf(pid, sizeof pid, Traduire("%u"), (unsigned)t->pid);
    snprintf(part, sizeof part, Traduire("%u %%"), (unsigned)PartProcesseur(t, intervalle));
    TexteMemoire(t->memoireKo, memoire, sizeof memoire);
    // Parent 0 is shown as text: blank on the first row, which is the system itself, and "le
    // bureau" on the others.
    if (t->parent)
      snprintf(parent, sizeof parent, Traduire("%u"), (unsigned)t->parent);
    else
      snprintf(parent, sizeof parent, "%s", i == 0 ? "" : "le bureau");
    snprintf(fils, sizeof fils, Traduire("%u"), (unsigned)t->fils);
    snprintf(descripteurs, sizeof descripteurs, Traduire("%u"), (unsigned)t->descripteurs);
    TexteTempsProcesseur(t->tempsCs, temps, sizeof temps);
    FormaterDuree(t->ageS, age, sizeof age);
    int a = InsererLigne(appli.processus, i, t->nom, i);
    const char *colonnes[] = {pid, t->genre, part, memoire};
    // Column 0 already holds the name from the insertion, so the remaining cells start at column
    // 1. Their order must match the column titles set in SurCreation.
    for (int c = 0; c < 4; c++) DefinirCellule(appli.processus, a, c + 1, colonnes[c]);
    int b = InsererLigne(appli.details, i, t->nom, i);
    const char *autres[] = {pid, parent, fils, descripteurs, temps, age, t->chemin};
    for (int c = 0; c < 7; c++) DefinirCellule(appli.details, b, c + 1, autres[c]);
    // The selection follows the pid; if that process has ended, nothing is selected again.
    if ((long)t->pid == pidProcessus) Selectionner(appli.processus, a);
    if ((long)t->pid == pidDetails) Selectionner(appli.details, b);
  }
  for (HWND l : listes) {
    SendMessageA(l, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(l, nullptr, TRUE);
  }
}

// One full refresh: lists, processor, network, cores and memory, then one history sample and the
// status line. The samplers work on differences from their previous call, so calling this more
// often shortens the span that they measure.
void ActualiserMesures(uint32_t intervalle) {
  RemplirListes(intervalle);
  FILETIME inactif, noyau, utilisateur;
  // The kernel time reported by Windows includes the idle time, which is the form ChargeProcesseur
  // expects.
  BOOL ok = GetSystemTimes(&inactif, &noyau, &utilisateur);
  int cpu = ChargeProcesseur(&appli.processeur, ok, Temps(inactif), Temps(noyau), Temps(utilisateur));
  FonctionsTaches f = Fonctions();
  int reseau = (int)DebitReseau(&appli.reseau, &f);
  uint8_t charges[CoeursMax];
  int moyenne = ChargeCoeurs(&appli.coeurs, &f, charges);
  // With several cores their average replaces the figure from the system times, and an average of
  // -1 becomes 0 for the graph. With a single core the system figure is kept.
  if (appli.coeurs.nombre > 1) {
    cpu = moyenne < 0 ? 0 : moyenne;
    memcpy(appli.historique.courant, charges, (size_t)appli.coeurs.nombre);
  } else if (appli.coeurs.nombre == 1) {
    appli.historique.courant[0] = charges[0];
  }
  MEMORYSTATUSEX m = {};
  m.dwLength = sizeof m;
  GlobalMemoryStatusEx(&m);
  // A total of 0 is tested first to avoid a division by zero. With 8 GB installed and 6 GB
  // available, 2 x 100 / 8 gives 25 %.
  int memoire = m.ullTotalPhys ? (int)((m.ullTotalPhys - m.ullAvailPhys) * 100 / m.ullTotalPhys) : 0;
  // This comes after the copy into courant, from which the per-core histories are taken.
  AjouterEchantillon(&appli.historique, cpu, memoire, reseau, appli.coeurs.nombre);
  char statut[200];
  // The system's own row is not counted as a program, hence the minus one; shifting by 20 turns
  // bytes into megabytes.
  snprintf(statut, sizeof statut, Traduire("Programmes : %d    Processeur : %d %%    Mémoire : %u sur %u Mo"),
           appli.nombre > 0 ? appli.nombre - 1 : 0, cpu, (unsigned)((m.ullTotalPhys - m.ullAvailPhys) >> 20),
           (unsigned)(m.ullTotalPhys >> 20));
  DefinirTexte(appli.statut, statut);
}

// Shows the controls of the current tab and hides the others. It reads appli.onglet, so that must
// be updated first.
void AfficherOnglet() {
  ShowWindow(appli.processus, appli.onglet == 0 ? SW_SHOW : SW_HIDE);
  ShowWindow(appli.details, appli.onglet == 2 ? SW_SHOW : SW_HIDE);
  ShowWindow(appli.nouvelle, appli.onglet == 0 ? SW_SHOW : SW_HIDE);
  ShowWindow(appli.fin, appli.onglet != 1 ? SW_SHOW : SW_HIDE);
  // This button overlaps the places of the two task buttons, so it appears only on the tab where
  // both are hidden, and only if there are at least two cores to show.
  ShowWindow(appli.coeursBouton, appli.onglet == 1 && appli.coeurs.nombre >= 2 ? SW_SHOW : SW_HIDE);
  // The label names the view that a click leads to, not the one on screen.
  DefinirTexte(appli.coeursBouton, appli.vueCoeurs ? "Vue d'ensemble" : "Tous les cœurs");
  InvalidateRect(appli.fenetre, nullptr, TRUE);
}

// The right and bottom edges are excluded, as FillRect does, so a width or height of 1 draws a
// one-pixel line; the grids and frames below rely on this.
void Remplir(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
  RECT r = {x0, y0, x1, y1};
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// Writes a grey label and, 118 pixels to its right, its value in dark text. The small font and the
// dark colour remain selected in the dc afterwards.
void EcrireInfo(HDC dc, int x, int y, const char *libelle, const char *valeur) {
  SelectObject(dc, appli.petite);
  SetTextColor(dc, RGB(96, 96, 96));
  DessinerTraduit(dc, x, y, libelle);
  SetTextColor(dc, RGB(20, 20, 20));
  DessinerTraduit(dc, x + 118, y, valeur);
}

// Draws one history as a framed curve. The box excludes the title, 26 pixels above it, and the
// caption, 4 pixels below, so the caller must leave room for both. A fixe of 0 lets the scale
// follow the samples.
void DessinerGraphe(HDC dc, int x, int y, int w, int h, const char *titre, const int *echantillons, int fixe,
                    const char *unite, COLORREF ligne, COLORREF grille) {
  int n = appli.historique.n;
  int haut = HautGraphe(echantillons, n, fixe);
  SelectObject(dc, appli.titre);
  SetTextColor(dc, RGB(20, 20, 20));
  DessinerTraduit(dc, x, y - 26, titre);
  char texte[120];
  // The figure beside the title is the newest sample, the last in the array, or 0 while the
  // history is empty.
  snprintf(texte, sizeof texte, Traduire("%d %s"), n ? echantillons[n - 1] : 0, unite);
  SetTextColor(dc, ligne);
  DessinerTraduitADroite(dc, x + w, y - 26, texte);
  Remplir(dc, x, y, x + w, y + h, RGB(255, 255, 255));
  // Nine vertical lines cut the box into tenths and three horizontal ones into quarters; they are
  // drawn before the curve so that it stays on top.
  for (int k = 1; k <= 9; k++) Remplir(dc, x + k * w / 10, y, x + k * w / 10 + 1, y + h, grille);
  for (int k = 1; k <= 3; k++) Remplir(dc, x, y + k * h / 4, x + w, y + k * h / 4 + 1, grille);
  // A line needs two points, so a single sample leaves the box empty.
  if (n >= 2) {
    POINT points[EchantillonsMax];
    for (int i = 0; i < n; i++) {
      int px, py;
      PointGraphe(x, y, w, h, n, i, echantillons[i], haut, &px, &py);
      points[i] = {px, py};
    }
    HPEN stylo = CreatePen(PS_SOLID, 2, ligne);
    HGDIOBJ avant = SelectObject(dc, stylo);
    Polyline(dc, points, n);
    // The pen has to leave the dc before it is deleted, since a selected GDI object must not be
    // destroyed.
    SelectObject(dc, avant);
    DeleteObject(stylo);
  }
  // The frame comes last and covers any part of the two-pixel curve that reaches the edge.
  Remplir(dc, x, y, x + w, y + 1, ligne);
  Remplir(dc, x, y + h - 1, x + w, y + h, ligne);
  Remplir(dc, x, y, x + 1, y + h, ligne);
  Remplir(dc, x + w - 1, y, x + w, y + h, ligne);
  SelectObject(dc, appli.petite);
  SetTextColor(dc, RGB(96, 96, 96));
  // A fixed scale needs no explanation; a moving one is readable only if its current top is
  // written under the box.
  if (fixe) {
    DessinerTraduit(dc, x, y + h + 4, "60 secondes");
  } else {
    snprintf(texte, sizeof texte, Traduire("60 secondes, haut du cadre : %d %s"), haut, unite);
    DessinerTraduit(dc, x, y + h + 4, texte);
  }
  DessinerTraduit(dc, x + w - 8, y + h + 4, "0");
}

// Lays out three graphs and a block of facts in a two-by-two arrangement, from the client area's
// width R and height B.
void VueEnsemble(HDC dc, int R, int B) {
  // The 96 covers two margins and a gap of 32 pixels each. For R = 760 and B = 498 a graph is 332
  // x 140; the right column starts at 396 and ends at 728, 32 short of the edge.
  int gw = (R - 96) / 2, gh = (B - 218) / 2;
  DessinerGraphe(dc, 32, 84, gw, gh, "Processeur", appli.historique.processeur, 100, "%", RGB(17, 125, 187),
                 RGB(217, 234, 244));
  DessinerGraphe(dc, gw + 64, 84, gw, gh, "Mémoire", appli.historique.memoire, 100, "%", RGB(139, 18, 174),
                 RGB(236, 222, 240));
  DessinerGraphe(dc, 32, gh + 146, gw, gh, "Réseau", appli.historique.reseau, 0, "Ko/s", RGB(167, 79, 1),
                 RGB(245, 230, 214));
  int x = gw + 64;
  SelectObject(dc, appli.titre);
  SetTextColor(dc, RGB(20, 20, 20));
  DessinerTraduit(dc, x, gh + 120, "Ensemble");
  char valeur[200], info[160];
  // The tick count is in milliseconds since the system started, and the 64-bit form does not wrap
  // after 49 days.
  FormaterDuree((uint32_t)(GetTickCount64() / 1000), valeur, sizeof valeur);
  EcrireInfo(dc, x, gh + 148, "En marche depuis", valeur);
  SYSTEM_INFO s;
  GetSystemInfo(&s);
  // A question mark is shown when QuilorInfo returns 0, so info holds a valid string in either
  // case.
  if (!QuilorInfo(1, info, sizeof info)) strcpy(info, "?");
  if (s.dwNumberOfProcessors > 1)
    snprintf(valeur, sizeof valeur, Traduire("%u x %.159s"), (unsigned)s.dwNumberOfProcessors, info);
  else
    snprintf(valeur, sizeof valeur, "%s", info);
  EcrireInfo(dc, x, gh + 168, "Processeur", valeur);
  MEMORYSTATUSEX m = {};
  m.dwLength = sizeof m;
  GlobalMemoryStatusEx(&m);
  snprintf(valeur, sizeof valeur, Traduire("%u Mo, dont %u libres"), (unsigned)(m.ullTotalPhys >> 20),
           (unsigned)(m.ullAvailPhys >> 20));
  EcrireInfo(dc, x, gh + 188, "Mémoire", valeur);
  if (!QuilorInfo(3, info, sizeof info)) strcpy(info, "?");
  EcrireInfo(dc, x, gh + 208, "Affichage", info);
  if (!QuilorInfo(4, info, sizeof info)) strcpy(info, "?");
  EcrireInfo(dc, x, gh + 228, "Adresse IP", info);
  unsigned fils = 0;
  // The thread total includes the system's row, whereas the program count beside it leaves that
  // row out.
  for (int i = 0; i < appli.nombre; i++) fils += appli.table[i].fils;
  snprintf(valeur, sizeof valeur, Traduire("%d, avec %u fils d'exécution"), appli.nombre > 0 ? appli.nombre - 1 : 0, fils);
  EcrireInfo(dc, x, gh + 248, "Programmes", valeur);
}

// Draws one small graph per core in the grid chosen by GrilleCoeurs. It returns early without
// cores, as the column and row counts are used as divisors below.
void VueCoeurs(HDC dc, int R, int B) {
  int c = appli.coeurs.nombre;
  if (c <= 0) return;
  int W = R - 64, H = B - 148, k, r;
  GrilleCoeurs(c, W, H, &k, &r);
  // More than 16 cores get narrower gaps, leaving more of the area to the graphs.
  int ecart = c <= 16 ? 10 : 6;
  // The gaps are taken off before dividing. Eight cores in 680 x 352 use three columns and three
  // rows, so a cell is (680 - 20) / 3 = 220 wide and (352 - 20) / 3 = 110 high.
  int cw = (W - (k - 1) * ecart) / k, ch = (H - (r - 1) * ecart) / r;
  char texte[80];
  SelectObject(dc, appli.titre);
  SetTextColor(dc, RGB(20, 20, 20));
  snprintf(texte, sizeof texte, Traduire("Charge de chaque cœur (%d)"), c);
  DessinerTraduit(dc, 32, 52, texte);
  int n = appli.historique.n;
  for (int i = 0; i < c; i++) {
    // Cores fill the grid row by row. y0 is relative to the grid, whose top at 80 is added in the
    // calls below; with the cells of 220 x 110, core 4 (i = 3) starts the second row at x0 = 32,
    // y0 = 120.
    int x0 = 32 + (i % k) * (cw + ecart), y0 = (i / k) * (ch + ecart);
    SelectObject(dc, appli.petite);
    SetTextColor(dc, RGB(96, 96, 96));
    snprintf(texte, sizeof texte, Traduire("%d"), i + 1);
    DessinerTraduit(dc, x0, y0 + 80, texte);
    snprintf(texte, sizeof texte, Traduire("%d %%"), n ? appli.historique.coeurs[i][n - 1] : 0);
    SetTextColor(dc, RGB(17, 125, 187));
    DessinerTraduitADroite(dc, x0 + cw, y0 + 80, texte);
    // The first 18 pixels of a cell hold the core's number and load, and the graph takes the rest.
    Remplir(dc, x0, y0 + 98, x0 + cw, y0 + 80 + ch, RGB(255, 255, 255));
    int milieu = y0 + 98 + (ch - 18) / 2;
    Remplir(dc, x0, milieu, x0 + cw, milieu + 1, RGB(217, 234, 244));
    if (n >= 2) {
      POINT points[EchantillonsMax];
      // The newest sample sits at the right edge and older ones step left by 1/59 of the width, so
      // a short history fills only the right part. A load of 0 lies one pixel above the bottom
      // border; 100 rises ch - 22 pixels, to y0 + 100, just under the top border.
      for (int j = 0; j < n; j++)
        points[j] = {x0 + cw - 1 - ((n - 1 - j) * (cw - 1)) / 59,
                     y0 + 80 + ch - 2 - (appli.historique.coeurs[i][j] * (ch - 22)) / 100};
      HPEN stylo = CreatePen(PS_SOLID, 1, RGB(17, 125, 187));
      HGDIOBJ avant = SelectObject(dc, stylo);
      Polyline(dc, points, n);
      SelectObject(dc, avant);
      DeleteObject(stylo);
    }
    COLORREF bleu = RGB(17, 125, 187);
    Remplir(dc, x0, y0 + 98, x0 + cw, y0 + 99, bleu);
    Remplir(dc, x0, y0 + 79 + ch, x0 + cw, y0 + 80 + ch, bleu);
    Remplir(dc, x0, y0 + 98, x0 + 1, y0 + 80 + ch, bleu);
    Remplir(dc, x0 + cw - 1, y0 + 98, x0 + cw, y0 + 80 + ch, bleu);
  }
}

// BeginPaint and EndPaint run on the other tabs too: without them the area would stay invalid and
// WM_PAINT would keep coming back.
void PeindrePerformances() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(appli.fenetre, &ps);
  if (appli.onglet == 1) {
    RECT r;
    GetClientRect(appli.fenetre, &r);
    // The background is filled entirely before drawing, which is why the timer can invalidate the
    // window without erasing it.
    Remplir(dc, 12, 44, r.right - 12, r.bottom - 54, RGB(250, 250, 250));
    SetBkMode(dc, TRANSPARENT);
    // The views select several fonts, so the original one is kept here and put back before the dc
    // is released.
    HGDIOBJ avant = SelectObject(dc, appli.petite);
    if (appli.vueCoeurs)
      VueCoeurs(dc, r.right, r.bottom);
    else
      VueEnsemble(dc, r.right, r.bottom);
    SelectObject(dc, avant);
  }
  EndPaint(appli.fenetre, &ps);
}

// Acts on the list that the current tab shows; the other list keeps its own selection, which is
// ignored here.
void FinDeTache() {
  HWND liste = appli.onglet == 2 ? appli.details : appli.processus;
  int i = (int)SendMessageA(liste, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
  if (i < 0 || i >= appli.nombre) {
    MessageBoxA(appli.fenetre, Traduire("Choisissez d'abord un programme dans la liste."), Traduire(Titre), MB_ICONINFORMATION);
    return;
  }
  // Row 0 is the system's own entry and is refused before any question is asked.
  if (i == 0) {
    MessageBoxA(appli.fenetre,
                Traduire("Le système lui-même ne peut pas être arrêté ici.\nPour éteindre l'ordinateur, passez par le "
                         "menu Démarrer."),
                Traduire(Titre), MB_ICONINFORMATION);
    return;
  }
  char question[300];
  snprintf(question, sizeof question, Traduire("Arrêter « %s » ?\n\nCe qu'il n'a pas enregistré sera perdu."),
           appli.table[i].nom);
  if (MessageBoxA(appli.fenetre, Traduire(question), Traduire("Fin de tâche"), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  QlrTacheFinFn fin = FonctionBureau<QlrTacheFinFn>("QlrTacheFin");
  if (!fin || fin(appli.table[i].pid) == 0)
    MessageBoxA(appli.fenetre, Traduire("Ce programme est déjà fermé."), Traduire(Titre), MB_ICONINFORMATION);
  // The lists are refreshed at once instead of at the next tick. The 0 means no interval, so
  // processor shares read 0 % until then.
  ActualiserMesures(0);
}

// Splits the typed line and tries to start the program. The window closes only on success; after a
// failure it stays open, so that the text can be corrected.
void LancerTache(HWND tache) {
  // The input holds at most 299 characters. The program buffer is larger because ".exe" may be
  // added to a name of up to 294, giving 298 and the terminator.
  char saisie[300], programme[310], arguments[300];
  GetWindowTextA(appli.saisie, saisie, sizeof saisie);
  // A blank line is ignored without a message.
  if (!DecouperTache(saisie, programme, sizeof programme, arguments, sizeof arguments)) return;
  if (QuilorLancer(programme, arguments)) {
    DestroyWindow(tache);
    return;
  }
  char message[500];
  snprintf(message, sizeof message,
           Traduire("« %s » n'a pas pu être lancé.\n\nVérifiez le nom du programme (par exemple : scribel, calculette, "
                    "fichiers)."),
           programme);
  MessageBoxA(tache, Traduire(message), Traduire("Nouvelle tâche"), MB_ICONWARNING);
}

LRESULT CALLBACK TacheProc(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: {
      HINSTANCE instance = GetModuleHandleA(nullptr);
      HWND etiquette = CreateWindowExA(0, "STATIC", Traduire("Nom du programme à lancer, suivi de ce qu'on veut lui passer :"),
                                       WS_CHILD | WS_VISIBLE, 16, 14, 400, 20, fenetre, nullptr, instance, nullptr);
      appli.saisie = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 16, 40,
                                 400, 26, fenetre, (HMENU)IdSaisie, instance, nullptr);
      HWND lancer = CreateWindowExA(0, "BUTTON", Traduire("Lancer"), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                    212, 82, 96, 30, fenetre, (HMENU)IdLancer, instance, nullptr);
      HWND annuler = CreateWindowExA(0, "BUTTON", Traduire("Annuler"), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 320, 82, 96,
                                     30, fenetre, (HMENU)IdAnnuler, instance, nullptr);
      // The small font is created in SurCreation, so the main window must exist before this one.
      for (HWND h : {etiquette, appli.saisie, lancer, annuler}) SendMessageA(h, WM_SETFONT, (WPARAM)appli.petite, 0);
      SetFocus(appli.saisie);
      return 0;
    }
    case WM_COMMAND:
      // IDOK and IDCANCEL are what the dialog keyboard handling sends for Enter and Escape; they
      // act like the two buttons.
      if (LOWORD(w) == IDOK || LOWORD(w) == IdLancer) LancerTache(fenetre);
      if (LOWORD(w) == IDCANCEL || LOWORD(w) == IdAnnuler) DestroyWindow(fenetre);
      return 0;
    case WM_DESTROY:
      // Clearing the handle lets NouvelleTache open a new window, and sends the keys back to the
      // main one.
      appli.tache = nullptr;
      return 0;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

// Only one task window exists at a time; asking again brings the open one forward.
void NouvelleTache() {
  if (appli.tache) {
    SetForegroundWindow(appli.tache);
    return;
  }
  RECT r;
  GetWindowRect(appli.fenetre, &r);
  // Being a captioned window and not a child, it is owned by the main window: it stays above it
  // and is destroyed with it. WM_CREATE is handled inside this call, before appli.tache receives
  // the handle.
  appli.tache = CreateWindowExA(0, ClasseTache, Traduire("Nouvelle tâche"), WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                            r.left + 150, r.top + 170, 448, 164, appli.fenetre, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Builds the controls, primes the samplers and starts the timer. Positions are computed once from
// the client size, which is enough because the main window has no sizing border.
void SurCreation() {
  RECT r;
  GetClientRect(appli.fenetre, &r);
  int W = r.right, H = r.bottom;
  appli.titre = Police(17, 600);
  appli.petite = Police(12, FW_NORMAL);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  appli.onglets = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 8, 8, W - 16, 30, appli.fenetre,
                              (HMENU)IdOnglets, instance, nullptr);
  const char *noms[] = {"Processus", "Performances", "Détails"};
  for (int i = 0; i < 3; i++) {
    TCITEMA t = {};
    t.mask = TCIF_TEXT;
    t.pszText = (LPSTR)noms[i];
    EnvoyerTraduit(appli.onglets, TCM_INSERTITEMA, (WPARAM)i, &t);
  }
  // Single selection means that the first selected row found is the only one. LVS_SHOWSELALWAYS
  // keeps it visible when the focus moves to a button.
  DWORD style = WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  // Both lists occupy the same rectangle; only this one starts visible, and AfficherOnglet
  // switches between them.
  appli.processus = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", style | WS_VISIBLE, 12, 44, W - 24, H - 98, appli.fenetre,
                                (HMENU)IdProcessus, instance, nullptr);
  appli.details = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", style, 12, 44, W - 24, H - 98, appli.fenetre,
                              (HMENU)IdDetails, instance, nullptr);
  for (HWND l : {appli.processus, appli.details})
    SendMessageA(l, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  // The titles after "Nom" must stay in the order in which RemplirListes writes its cells: four
  // for the first list, seven for the second.
  struct Colonne {
    const char *titre;
    int largeur, format;
  } processus[] = {{"Nom", 250, 0}, {"Numéro", 70, 1}, {"Genre", 190, 0}, {"Processeur", 90, 1}, {"Mémoire", 100, 1}},
    details[] = {{"Nom", 128, 0},         {"Numéro", 58, 1},  {"Lancé par", 74, 1}, {"Fils", 42, 1},
                 {"Descripteurs", 86, 1}, {"Temps processeur", 128, 1}, {"Depuis", 72, 1}, {"Emplacement", 126, 0}};
  for (int i = 0; i < 5; i++) AjouterColonne(appli.processus, i, processus[i].titre, processus[i].largeur, processus[i].format);
  for (int i = 0; i < 8; i++) AjouterColonne(appli.details, i, details[i].titre, details[i].largeur, details[i].format);
  appli.statut = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 14, H - 38, W - 384, 20, appli.fenetre, nullptr, instance,
                             nullptr);
  SendMessageA(appli.statut, WM_SETFONT, (WPARAM)appli.petite, 0);
  // The bottom row of buttons shares one height and baseline; plus carries the extra styles, and a
  // button made without WS_VISIBLE stays hidden until AfficherOnglet shows it.
  auto bouton = [&](const char *texte, int id, int x, int largeur, DWORD plus) {
    return CreateWindowExA(0, "BUTTON", Traduire(texte), WS_CHILD | WS_TABSTOP | plus, x, H - 44, largeur, 30, appli.fenetre,
                           (HMENU)(INT_PTR)id, instance, nullptr);
  };
  appli.nouvelle = bouton("Nouvelle tâche...", IdNouvelle, W - 366, 126, WS_VISIBLE);
  appli.fin = bouton("Fin de tâche", IdFin, W - 232, 116, WS_VISIBLE);
  appli.coeursBouton = bouton("Tous les cœurs", IdCoeurs, W - 244, 128, 0);
  bouton("Fermer", IdFermer, W - 108, 96, WS_VISIBLE | BS_DEFPUSHBUTTON);
  // The samplers are primed, then the first sample is taken.
  FonctionsTaches f = Fonctions();
  FILETIME a, b, c;
  BOOL ok = GetSystemTimes(&a, &b, &c);
  // The returned loads are dropped here: these calls only store the readings from which the next
  // ones take their difference.
  ChargeProcesseur(&appli.processeur, ok, Temps(a), Temps(b), Temps(c));
  DebitReseau(&appli.reseau, &f);
  uint8_t charges[CoeursMax];
  ChargeCoeurs(&appli.coeurs, &f, charges);
  ActualiserMesures(0);
  // The period of 1000 ms corresponds to the 100 centiseconds that WM_TIMER passes on; change both
  // together.
  SetTimer(appli.fenetre, Minuterie, 1000, nullptr);
}

LRESULT CALLBACK FenetreProc(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      // The handle is stored here because CreateWindowExA has not returned yet and SurCreation
      // needs it as the parent of its controls.
      appli.fenetre = fenetre;
      SurCreation();
      return 0;
    case WM_NOTIFY: {
      NMHDR *n = (NMHDR *)l;
      if (n->idFrom == IdOnglets && n->code == TCN_SELCHANGE) {
        appli.onglet = (int)SendMessageA(appli.onglets, TCM_GETCURSEL, 0, 0);
        AfficherOnglet();
      }
      return 0;
    }
    case WM_TIMER:
      // The nominal timer period is used as the interval, not a measured time.
      ActualiserMesures(100);
      // Only the performance tab is painted by this window; the lists invalidate themselves when
      // they are refilled.
      if (appli.onglet == 1) InvalidateRect(fenetre, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      PeindrePerformances();
      return 0;
    case WM_COMMAND:
      switch (LOWORD(w)) {
        // Escape arrives as IDCANCEL and closes the window like the button.
        case IDCANCEL:
        case IdFermer: DestroyWindow(fenetre); break;
        case IdFin: FinDeTache(); break;
        case IdNouvelle: NouvelleTache(); break;
        case IdCoeurs:
          appli.vueCoeurs = !appli.vueCoeurs;
          AfficherOnglet();
          break;
      }
      return 0;
    case WM_DESTROY:
      KillTimer(fenetre, Minuterie);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

// Adapts Sleep to the function type that ConsoleCharge expects.
void Attendre(int ms) { Sleep((DWORD)ms); }

}  // namespace

// The command line selects the mode. The two console words write their text and exit before any
// window class is registered; other words choose the starting tab, and an unknown one opens the
// process list.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int affichage) {
  const char *mot = ligne ? ligne : "";
  if (strcmp(mot, "liste") == 0 || strcmp(mot, "charge") == 0) {
    FonctionsTaches f = Fonctions();
    // Only the two accepted words reach this point, so the first letter is enough to tell them
    // apart.
    return mot[0] == 'l' ? ConsoleListe(&f, EcrireSortie, nullptr) : ConsoleCharge(&f, Attendre, EcrireSortie, nullptr);
  }
  INITCOMMONCONTROLSEX cc = {sizeof cc, ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&cc);
  if (!EnregistrerClasseProgramme(instance, Classe, FenetreProc)) return 1;
  if (!EnregistrerClasseProgramme(instance, ClasseTache, TacheProc)) return 1;
  appli.vueCoeurs = strcmp(mot, "coeurs") == 0;
  // WM_CREATE runs inside this call, so the controls and the first sample already exist when it
  // returns.
  HWND fenetre = CreateWindowExA(0, Classe, Traduire(Titre), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 230, 60, 760, 540,
                                 nullptr, nullptr, instance, nullptr);
  if (!fenetre) return 1;
  int onglet = strcmp(mot, "coeurs") == 0 || strcmp(mot, "performances") == 0 ? 1 : strcmp(mot, "details") == 0 ? 2 : 0;
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so the tab number is stored and the controls are
  // switched by hand.
  SendMessageA(appli.onglets, TCM_SETCURSEL, (WPARAM)onglet, 0);
  appli.onglet = onglet;
  AfficherOnglet();
  ShowWindow(fenetre, affichage);
  UpdateWindow(fenetre);
  // The keys go to the task window when its own controls have them.
  return BoucleDialogue(fenetre, [](HWND principale, const MSG *m) {
    // Messages for the task window or one of its children are matched to it, so Tab, Enter and
    // Escape act there; otherwise the main window gets them.
    return appli.tache && (m->hwnd == appli.tache || IsChild(appli.tache, m->hwnd)) ? appli.tache : principale;
  });
}
