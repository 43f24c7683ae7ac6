// implanto: installs QUILOR OS on a disk of this PC while the system runs from its boot medium.
// The platform library finds the disks, has the user confirm and writes the image; this window
// lists, describes, starts and follows it.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "commun.h"
#include "fenetres.h"
#include "implanto_disques.h"

namespace {

// The window tests find the controls by these numbers.
enum { IdListe = 10, IdInstaller = 11, IdStatut = 12, IdBarre = 13 };
constexpr UINT_PTR kMinuterie = 1;
constexpr const char* kTitreBoite = "Installer QUILOR OS";

struct Programme {
  // Holds the last call's answer only: the next AppelInstallation overwrites it, so it must be
  // used before then.
  char texteInstallation[2048];
  ListeDisques liste;
  // The number of rows, or the negative code of a failed listing; either way an index check
  // against it refuses rows that don't exist.
  int nombreDisques;
  // Empty until the first disk is described, then kept for the later descriptions.
  char introductionImage[400];
  // 1 from an accepted start until the writing ends or fails; meanwhile choices and clicks are
  // ignored and closing asks first.
  int enCours;
  // Thousandths, as the platform returns them; a failure leaves the last value.
  int progression;
  HWND statut, disques, barre, installer;
};
Programme g;

// Takes the operation, its argument, the answer buffer and its size. Operation 0 lists the disks,
// 1 starts writing to the disk whose id is given, 2 returns the progress.
typedef int(QLR_CC* InstallationFn)(int, int, char*, int);

// QlrInstallation into the answer buffer; -1 when the library or the function is missing.
int AppelInstallation(int operation, int argument) {
  // Emptied first so that a missing function leaves no earlier answer to be shown as its message.
  g.texteInstallation[0] = 0;
  InstallationFn f = reinterpret_cast<InstallationFn>(reinterpret_cast<void*>(FonctionQuilor("QlrInstallation")));
  if (!f) return -1;
  int r = f(operation, argument, g.texteInstallation, sizeof g.texteInstallation);
  // Ends the text even if the call filled the whole buffer.
  g.texteInstallation[sizeof g.texteInstallation - 1] = 0;
  return r;
}

void Statut(const char* texte) { DefinirTexte(g.statut, texte); }

void DecrireChoix(int index) {
  char texte[700];
  DecrireDisque(g.introductionImage, g.liste.disques[index], texte, sizeof texte);
  Statut(texte);
}

void DisqueChoisi(int index) {
  if (index < 0 || index >= g.nombreDisques) return;
  // The first sentence is read back from the status, so this works only while the status still
  // holds TexteImage's text. DecrireChoix replaces that text, hence the copy kept for later
  // choices.
  if (!g.introductionImage[0]) {
    char montre[400];
    GetWindowTextA(g.statut, montre, sizeof montre);
    CouperIntroduction(montre, g.introductionImage, sizeof g.introductionImage);
  }
  DecrireChoix(index);
}

// Runs once the controls exist. The status must be set before DisqueChoisi(0), which cuts the
// introduction out of it.
void ListerDisques() {
  SendMessageA(g.disques, LB_RESETCONTENT, 0, 0);
  int r = AppelInstallation(0, 0);
  if (r < 0) {
    g.nombreDisques = r;  // -1 also for a missing library or function
    Statut(g.texteInstallation);
    EnableWindow(g.installer, FALSE);
    return;
  }
  LireListeDisques(g.texteInstallation, &g.liste);
  char texte[400];
  TexteImage(g.liste, texte, sizeof texte);
  Statut(texte);
  g.nombreDisques = g.liste.nombre;
  for (int i = 0; i < g.nombreDisques; i++) AjouterLigne(g.disques, g.liste.disques[i].ligne);
  if (g.nombreDisques > 0 && g.liste.deuxiemeLigne) {
    // Selecting by message sends no LBN_SELCHANGE, so the description is asked for directly.
    SendMessageA(g.disques, LB_SETCURSEL, 0, 0);
    DisqueChoisi(0);
    return;
  }
  Statut("Aucun disque assez grand dans cette machine. Ajoutez un disque au moins aussi grand que l'image (20 Go "
         "conseillés), puis relancez ce programme. Si cet ordinateur a un disque NVMe que QUILOR OS ne voit pas : dans "
         "le BIOS, réglez le mode de stockage sur AHCI (au lieu de « RAID », « Intel RST » ou « VMD »).");
  EnableWindow(g.installer, FALSE);
}

void Installer(HWND f) {
  int index = static_cast<int>(SendMessageA(g.disques, LB_GETCURSEL, 0, 0));
  if (index < 0 || index >= g.nombreDisques) {
    Statut("Choisissez d'abord un disque dans la liste.");
    return;
  }
  // The library is given the disk's id, not its row. Any result but 1 leaves the list and the
  // button usable, with the platform's reason in the status.
  if (AppelInstallation(1, g.liste.disques[index].id) != 1) {
    Statut(g.texteInstallation);
    return;
  }
  g.enCours = 1;
  g.progression = 0;
  EnableWindow(g.installer, FALSE);
  EnableWindow(g.disques, FALSE);
  Statut("Installation en cours... N'éteignez pas la machine.");
  SetTimer(f, kMinuterie, 20, nullptr);
}

// One tick: a negative result is a failure, less than 1000 is progress, and 1000 or more is the
// end. The list and the button stay disabled after either ending.
void SurMinuterie(HWND f) {
  int r = AppelInstallation(2, 0);
  if (r < 0) {
    // Stopped before the box: MessageBoxA runs its own message loop, which would deliver more
    // ticks and open more boxes.
    KillTimer(f, kMinuterie);
    g.enCours = 0;
    Statut(g.texteInstallation);
    MessageBoxA(f, Traduire(g.texteInstallation), Traduire(kTitreBoite), MB_OK | MB_ICONERROR);
    return;
  }
  g.progression = r;
  InvalidateRect(g.barre, nullptr, TRUE);
  if (r < 1000) {
    char texte[200];
    // The answer's text, when there is one, is the name of the current step and replaces the
    // percentage.
    TexteProgression(r, g.texteInstallation, texte, sizeof texte);
    Statut(texte);
    return;
  }
  KillTimer(f, kMinuterie);
  g.enCours = 0;
  Statut("Installation terminée.");
  char texte[600];
  TexteTermine(g.liste.sorteImage, texte, sizeof texte);
  MessageBoxA(f, texte, Traduire(kTitreBoite), MB_OK | MB_ICONINFORMATION);
}

// Paints the whole bar in the background colour, then the done part over it.
void DessinerBarre(const DRAWITEMSTRUCT* d) {
  RECT r = d->rcItem;
  HBRUSH fond = CreateSolidBrush(RGB(230, 234, 240));
  FillRect(d->hDC, &r, fond);
  DeleteObject(fond);
  int progression = g.progression < 1000 ? g.progression : 1000;
  // Multiplied before dividing, or the integer division would give 0 until the end: 590 * 457 /
  // 1000 is 269 pixels. The cap above keeps the fill inside the bar.
  r.right = r.left + (r.right - r.left) * progression / 1000;
  HBRUSH plein = CreateSolidBrush(RGB(11, 92, 173));
  FillRect(d->hDC, &r, plein);
  DeleteObject(plein);
}

void SurCreation(HWND f) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HFONT police = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  g.statut = CreerFenetre("STATIC", "", WS_CHILD | WS_VISIBLE, 20, 16, 590, 60, f,
                          reinterpret_cast<HMENU>(IdStatut), instance);
  g.disques = CreerFenetre("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 20, 84, 590,
                           130, f, reinterpret_cast<HMENU>(IdListe), instance);
  g.barre = CreerFenetre("STATIC", "", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 20, 228, 590, 22, f,
                         reinterpret_cast<HMENU>(IdBarre), instance);
  g.installer = CreerFenetre("BUTTON", "Installer", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 490, 268,
                             120, 32, f, reinterpret_cast<HMENU>(IdInstaller), instance);
  // The bar is left out: it is drawn by DessinerBarre and shows no text.
  HWND avecPolice[] = {g.statut, g.disques, g.installer};
  for (HWND c : avecPolice) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(police), 0);
  ListerDisques();
}

LRESULT CALLBACK FenetreImplanto(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      SurCreation(f);
      return 0;
    case WM_COMMAND:
      if (LOWORD(w) == IdListe && HIWORD(w) == LBN_SELCHANGE && !g.enCours)
        DisqueChoisi(static_cast<int>(SendMessageA(g.disques, LB_GETCURSEL, 0, 0)));
      else if (LOWORD(w) == IdInstaller && !g.enCours)
        Installer(f);
      return 0;
    case WM_TIMER:
      if (w == kMinuterie) SurMinuterie(f);
      return 0;
    // The bar is the only owner-drawn control, so its id needn't be checked.
    case WM_DRAWITEM:
      DessinerBarre(reinterpret_cast<const DRAWITEMSTRUCT*>(l));
      return 1;
    case WM_CLOSE:
      // No is the default button, and any answer but Yes keeps the window. The timer goes on while
      // the question is open.
      if (g.enCours &&
          MessageBoxA(f, Traduire("L'installation n'est pas finie : le disque serait inutilisable. Fermer quand même ?"),
                      Traduire(kTitreBoite), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return 0;
      DestroyWindow(f);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  if (!EnregistrerClasseProgramme(instance, "Implanto", FenetreImplanto)) return 1;
  HWND f = CreateWindowExA(0, "Implanto", Traduire("Installer QUILOR OS sur ce PC"),
                           WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT, CW_USEDEFAULT, 640, 360, nullptr,
                           nullptr, instance, nullptr);
  if (!f) return 1;
  // A show value of 0 would hide the window, so the normal display is used in its place.
  ShowWindow(f, affichage ? affichage : SW_SHOWNORMAL);
  UpdateWindow(f);
  MSG m;
  // GetMessageA returns 0 for WM_QUIT and -1 on an error; testing for more than 0 ends the loop in
  // both cases.
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}
