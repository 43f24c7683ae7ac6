// ordinateur: the drives as tiles with their fill bars, and ten lines about the computer.
#include <windows.h>

#include <shellapi.h>
#include <stdio.h>
#include <string.h>

#include "commun.h"
#include "fenetres.h"
#include "ordinateur_logique.h"

namespace {

const char Classe[] = "Ordinateur", Titre[] = "Ordinateur";
enum { IdOuvrir = 10, IdPeripheriques = 11, IdPanneau = 12, IdFermer = 13 };
// Id of the timer that rereads the drives; WM_CREATE starts it and WM_DESTROY stops it.
const UINT_PTR Minuterie = 1;

// Pairs a label with the number handed to QuilorInfo. Numbers 2 and 3 also have a local answer in
// Dessiner, for when QuilorInfo returns 0.
struct Question {
  const char *libelle;
  int question;
};
const Question Questions[10] = {{"Système", 0},   {"Démarrage", 9}, {"Processeur", 1}, {"Mémoire", 2},
                                {"Écran", 3},     {"Réseau", 4},    {"Son", 5},        {"Clavier", 8},
                                {"Station", 6},   {"Disque de travail", 7}};

// State shared by the loading, painting and input code. Being global it starts zeroed, so tile 0
// is selected at first. ySection comes from the first reading of the drives and also sets the
// window's height.
struct Ordinateur {
  HWND fenetre;
  InfoLecteur lecteurs[LecteursMax];
  int nombre, choisi, ySection;
  HFONT sections, libelles, textes;
};
Ordinateur appli;

// Rebuilds the table from nothing, at start and at each timer tick. The selection is an index and
// is left alone here, which is why OuvrirLecteur checks it against the new count.
void ChargerLecteurs() {
  appli.nombre = 0;
  char racines[128];
  DWORD n = GetLogicalDriveStringsA(sizeof racines, racines);
  // The call returns 0 on failure and the size it needs when the buffer is too small; both leave
  // the table empty.
  if (n == 0 || n > sizeof racines) return;
  // The roots follow one another, each ended by a null, with an empty string closing the list:
  // "C:\" takes four bytes, so the next root is at r + 4. The test on 5 lets in a sixth drive and
  // no more, which is LecteursMax.
  for (const char *r = racines; *r && appli.nombre <= 5; r += strlen(r) + 1) {
    char volume[64] = "";
    GetVolumeInformationA(r, volume, 40, nullptr, nullptr, nullptr, nullptr, 0);
    ULARGE_INTEGER libres, total, totalLibre;
    // On failure the three numbers are not set, so they are read only when lu is non-zero and
    // replaced by 0 otherwise. libres is what this user may still write, which a quota can make
    // smaller than totalLibre.
    int lu = GetDiskFreeSpaceExA(r, &libres, &total, &totalLibre);
    RemplirLecteur(&appli.lecteurs[appli.nombre++], r, GetDriveTypeA(r), volume, lu, lu ? libres.QuadPart : 0,
                   lu ? total.QuadPart : 0, lu ? totalLibre.QuadPart : 0);
  }
  MarquerVolumePartage(appli.lecteurs, appli.nombre);
}

// l, t, r and b are offsets from (x, y); the right and bottom edges are not painted.
void Remplir(HDC dc, int x, int y, int l, int t, int r, int b, COLORREF c) {
  RECT rect = {x + l, y + t, x + r, y + b};
  HBRUSH br = CreateSolidBrush(c);
  FillRect(dc, &rect, br);
  DeleteObject(br);
}

// Translates its text, so it suits the program's own strings. Drive labels and answers from the
// system go straight to TexteUtf8. The font stays selected afterwards, and Section relies on that
// to measure its title.
void Texte(HDC dc, HFONT police, COLORREF couleur, int x, int y, const char *texte) {
  SelectObject(dc, police);
  SetTextColor(dc, couleur);
  TexteUtf8(dc, x, y, Traduire(texte), -1);
}

void Section(HDC dc, int y, const char *titre, int largeur) {
  Texte(dc, appli.sections, RGB(30, 50, 135), 28, y, titre);
  // The title starts at 28 and the rule 10 pixels after its end, hence 38 plus the measured width.
  int fin = 38 + LargeurTexte(dc, Traduire(titre), -1);
  Remplir(dc, 0, 0, fin, y + 11, largeur - 28, y + 12, RGB(214, 223, 235));
}

void Dessiner(HWND fenetre, HDC dc) {
  RECT r;
  GetClientRect(fenetre, &r);
  FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
  SetBkMode(dc, TRANSPARENT);
  char texte[200];
  // The translated string serves as the format, so a translation must keep its single %d.
  snprintf(texte, sizeof texte, Traduire("Périphériques et lecteurs (%d)"), appli.nombre);
  Section(dc, 22, texte, r.right);
  for (int i = 0; i < appli.nombre; i++) {
    const InfoLecteur *l = &appli.lecteurs[i];
    int x, y;
    PlacerTuile(i, &x, &y);
    if (i == appli.choisi) {
      // The second rectangle is one pixel smaller on each side, which leaves the first visible as
      // a border.
      Remplir(dc, x, y, 0, 0, 300, 66, RGB(153, 209, 255));
      Remplir(dc, x, y, 1, 1, 299, 65, RGB(204, 232, 255));
    }
    Remplir(dc, x, y, 10, 20, 54, 46, RGB(120, 130, 142));
    Remplir(dc, x, y, 12, 22, 52, 36, RGB(206, 213, 221));
    Remplir(dc, x, y, 12, 38, 52, 44, RGB(90, 99, 110));
    Remplir(dc, x, y, 44, 39, 49, 43, l->type == TypeAmovible ? RGB(255, 185, 0) : RGB(60, 200, 90));
    if (l->racine[0] == 'C') {
      Remplir(dc, x, y, 22, 25, 31, 33, RGB(0, 120, 212));
      Remplir(dc, x, y, 33, 25, 42, 33, RGB(0, 120, 212));
    }
    SelectObject(dc, appli.libelles);
    SetTextColor(dc, RGB(20, 20, 20));
    TexteUtf8(dc, x + 66, y + 6, l->libelle, -1);
    // An unknown fill (-1) draws no bar at all, while 0 draws an empty one. The inside runs from
    // 67 to 283; at 905 per mille the fill stops at 262 and is red, the limit being 901.
    if (l->pourMille >= 0) {
      Remplir(dc, x, y, 66, 28, 284, 43, RGB(188, 188, 188));
      Remplir(dc, x, y, 67, 29, 283, 42, RGB(230, 230, 230));
      if (l->pourMille > 0)
        Remplir(dc, x, y, 67, 29, FinBarre(l->pourMille), 42, l->pourMille >= 901 ? RGB(218, 38, 38) : RGB(38, 160, 218));
    }
    SelectObject(dc, appli.textes);
    SetTextColor(dc, RGB(96, 96, 96));
    TexteUtf8(dc, x + 66, y + 46, l->espace, -1);
  }
  if (appli.nombre == 0) Texte(dc, appli.textes, RGB(96, 96, 96), 30, 62, "Aucun lecteur n'est annoncé par le système.");
  Section(dc, appli.ySection, "Cet ordinateur", r.right);
  for (int k = 0; k < 10; k++) {
    // The tenth line starts at ySection + 230, above the buttons, which WM_CREATE puts at ySection
    // + 278.
    int y = appli.ySection + 32 + 22 * k;
    Texte(dc, appli.textes, RGB(96, 96, 96), 30, y, Questions[k].libelle);
    char reponse[160];
    if (!QuilorInfo(Questions[k].question, reponse, sizeof reponse)) {
      MEMORYSTATUSEX m = {};
      // Windows requires the structure's size here before the call, which fails without it.
      m.dwLength = sizeof m;
      if (Questions[k].question == 2 && GlobalMemoryStatusEx(&m))
        snprintf(reponse, sizeof reponse, Traduire("%u Mo utilisés sur %u Mo"),
                 (unsigned)((m.ullTotalPhys - m.ullAvailPhys) / 1048576), (unsigned)(m.ullTotalPhys / 1048576));
      else if (Questions[k].question == 3)
        snprintf(reponse, sizeof reponse, Traduire("%d x %d points"), GetSystemMetrics(SM_CXSCREEN),
                 GetSystemMetrics(SM_CYSCREEN));
      else
        snprintf(reponse, sizeof reponse, "%s", Traduire("inconnu"));
      Texte(dc, appli.textes, RGB(20, 20, 20), 180, y, reponse);
    } else {
      SelectObject(dc, appli.textes);
      SetTextColor(dc, RGB(20, 20, 20));
      TexteUtf8(dc, 180, y, reponse, -1);
    }
  }
}

void Lancer(const char *programme, const char *argument, const char *echec) {
  // ShellExecute reports success with a value above 32; anything else is an error code.
  if ((INT_PTR)ShellExecuteA(appli.fenetre, "open", programme, argument, nullptr, SW_SHOWNORMAL) <= 32)
    MessageBoxA(appli.fenetre, Traduire(echec), Traduire(Titre), MB_ICONWARNING);
}

void OuvrirLecteur() {
  // The index can be out of range when no drive was found, or when a timer tick has reloaded a
  // shorter table since the selection.
  if (appli.choisi >= 0 && appli.choisi < appli.nombre)
    Lancer("fichiers.exe", appli.lecteurs[appli.choisi].racine, "L'Explorateur de fichiers est introuvable.");
  else
    MessageBoxA(appli.fenetre, Traduire("Choisissez d'abord un lecteur."), Traduire(Titre), MB_ICONINFORMATION);
}

LRESULT CALLBACK FenetreProc(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: {
      appli.fenetre = fenetre;
      auto police = [](int h) {
        // A negative height asks for the size of the characters themselves, without the font's
        // internal leading.
        return CreateFontA(-h, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Segoe UI");
      };
      appli.sections = police(15);
      appli.libelles = police(14);
      appli.textes = police(13);
      RECT r;
      GetClientRect(fenetre, &r);
      HINSTANCE instance = GetModuleHandleA(nullptr);
      // The frame cannot be resized, so placing the buttons once from the bottom edge is enough.
      int y = r.bottom - 46;
      CreerFenetre("BUTTON", "Ouvrir", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 28, y, 96, 30, fenetre,
                   (HMENU)IdOuvrir, instance);
      CreerFenetre("BUTTON", "Gestionnaire de périphériques", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 134, y, 210, 30,
                   fenetre, (HMENU)IdPeripheriques, instance);
      CreerFenetre("BUTTON", "Panneau de configuration", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 354, y, 184, 30, fenetre,
                   (HMENU)IdPanneau, instance);
      CreerFenetre("BUTTON", "Fermer", WS_CHILD | WS_VISIBLE | WS_TABSTOP, r.right - 124, y, 96, 30, fenetre,
                   (HMENU)IdFermer, instance);
      SetTimer(fenetre, Minuterie, 5000, nullptr);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the erasing as done: Dessiner fills the whole client area, and a separate erase
      // would flicker.
      return 1;
    case WM_PAINT:
      PeindreDouble(fenetre, Dessiner);
      return 0;
    case WM_LBUTTONDOWN: {
      int t = TuileSous((short)LOWORD(l), (short)HIWORD(l), appli.nombre);
      if (t >= 0 && t != appli.choisi) {
        appli.choisi = t;
        InvalidateRect(fenetre, nullptr, FALSE);
      }
      return 0;
    }
    // Arrives in place of the second WM_LBUTTONDOWN because the class is registered with
    // CS_DBLCLKS, so it selects the tile itself before opening it.
    case WM_LBUTTONDBLCLK: {
      int t = TuileSous((short)LOWORD(l), (short)HIWORD(l), appli.nombre);
      if (t >= 0) {
        appli.choisi = t;
        InvalidateRect(fenetre, nullptr, FALSE);
        OuvrirLecteur();
      }
      return 0;
    }
    case WM_TIMER:
      ChargerLecteurs();
      InvalidateRect(fenetre, nullptr, FALSE);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(w)) {
        // IDOK and IDCANCEL are the ids dialog keyboard handling sends for Enter and Escape, here
        // treated like the Ouvrir and Fermer buttons.
        case IDOK:
        case IdOuvrir: OuvrirLecteur(); break;
        case IdPeripheriques: Lancer("peripheriques.exe", nullptr, "Cet outil est introuvable sur ce système."); break;
        case IdPanneau: Lancer("panneau.exe", nullptr, "Cet outil est introuvable sur ce système."); break;
        case IDCANCEL:
        case IdFermer: DestroyWindow(fenetre); break;
      }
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
  // The drives are read before the window exists because their count places the second section,
  // and that sets the height: three drives give 218 + 324 = 542 pixels of client area.
  ChargerLecteurs();
  appli.ySection = YSection(appli.nombre);
  HBRUSH blanc = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  if (!EnregistrerClasseProgramme(instance, Classe, FenetreProc, blanc, CS_DBLCLKS)) return 1;
  DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT r = {0, 0, 672, appli.ySection + 324};
  AdjustWindowRect(&r, style, FALSE);
  HWND fenetre = CreateWindowExA(0, Classe, Traduire(Titre), style, 290, 40, r.right - r.left, r.bottom - r.top, nullptr,
                                 nullptr, instance, nullptr);
  if (!fenetre) return 1;
  ShowWindow(fenetre, affichage);
  UpdateWindow(fenetre);
  return BoucleDialogue(fenetre);
}
