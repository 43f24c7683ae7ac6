// pupitre: a small control panel for the Yaesu FT-891 (port, frequency, mode, FT8 presets).
#include <windows.h>

#include <stdio.h>

#include "cat.h"
#include "commun.h"
#include "panneau.h"

namespace {

const char Classe[] = "Pupitre";
const char Titre[] = "Vadarav OV-891";

enum {
  IdPorts = 10,
  IdConnecter = 11,
  IdPresets = 12,
  IdModes = 13,
  IdActualiser = 14,
  IdAffichage = 15,
  IdEtat = 16,
  IdQuitter = 100,
  IdLire = 101,
  IdAPropos = 102,
  MinuterieLecture = 1
};

// Everything the window procedure needs between messages. The fenetre handle must be set before
// SurCreation runs, because Enfant uses it as the parent of the controls.
struct FenetrePupitre {
  HWND fenetre, affichage, ports, modes, presets, actualiser, etat;
  HFONT grande;
  Pupitre pupitre;
};

// Fits the CAT port opening to the callback that Pupitre expects. Only the speed is taken from the
// settings; the port is the one passed in, chosen in the list.
int OuvrirPort(const char *port) {
  char reglage[CatLongueurPort];
  int vitesse;
  LireReglagesCat(reglage, &vitesse);
  return OuvrirPortCat(port, vitesse, 300, 0);
}

HWND Enfant(FenetrePupitre *f, const char *classe, const char *texte, DWORD style, int x, int y, int l, int h,
            int id) {
  // For a child window the menu argument carries the control's identifier, which comes back in
  // WM_COMMAND.
  return CreateWindowExA(0, classe, texte, WS_CHILD | WS_VISIBLE | style, x, y, l, h, f->fenetre,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// What the last action changed, shown in the controls.
void Montrer(FenetrePupitre *f) {
  DefinirTexte(f->etat, f->pupitre.etat);
  DefinirTexte(f->affichage, f->pupitre.affichage);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so showing a mode that was read does not send it back to
  // the transceiver.
  if (f->pupitre.modeLu >= 0) SendMessageA(f->modes, CB_SETCURSEL, f->pupitre.modeLu, 0);
  // Consumed once shown, so a later call without a new read leaves the user's own choice in the
  // list.
  f->pupitre.modeLu = -1;
}

HMENU CreerMenu(void) {
  // Rows with id 0 head the menus. The Connecter entry shares its id with the button, so both take
  // the same path in SurCommande.
  static const EntreeMenu menus[] = {
      {"&Fichier", 0}, {"&Quitter", IdQuitter},
      {"&Poste", 0}, {"&Connecter", IdConnecter}, {"&Lire la fréquence", IdLire},
      {"&Aide", 0}, {"À &propos", IdAPropos},
  };
  return CreerMenus(menus, sizeof menus / sizeof menus[0]);
}

void SurCreation(FenetrePupitre *f) {
  f->affichage = Enfant(f, "STATIC", Traduire("--.---.--- Hz"), SS_CENTER, 20, 12, 460, 34, IdAffichage);
  f->grande = CreateFontA(24, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Segoe UI Semibold");
  SendMessageA(f->affichage, WM_SETFONT, reinterpret_cast<WPARAM>(f->grande), TRUE);

  CreerEtiquette(f->fenetre, "Port", 20, 62, 40);
  f->ports = Enfant(f, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 64, 58, 100, 200, IdPorts);
  // Row k holds COM(k + 1); IndexPort and Connecter both rely on this order.
  for (int k = 1; k <= NombrePorts; k++) {
    char nom[16];
    snprintf(nom, sizeof nom, Traduire("COM%d"), k);
    AjouterChoix(f->ports, nom);
  }
  char port[CatLongueurPort];
  int vitesse;
  LireReglagesCat(port, &vitesse);
  SendMessageA(f->ports, CB_SETCURSEL, IndexPort(port), 0);
  CreerBouton(f->fenetre, "Connecter", 176, 58, 100, IdConnecter);

  CreerEtiquette(f->fenetre, "Mode", 300, 62, 44);
  f->modes = Enfant(f, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 348, 58, 132, 200, IdModes);
  // Added in table order without a sorting style, because the selected row is used directly as an
  // index into ModePupitre.
  for (const ModePupitreEntree &m : ModePupitre) AjouterChoix(f->modes, m.nom);

  Enfant(f, "BUTTON", Traduire("Bandes"), BS_GROUPBOX, 20, 96, 460, 190, 0);
  // The style leaves out LBS_SORT: the selected row goes straight to RegleurPreset as an index
  // into PresetPupitre.
  f->presets = Enfant(f, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 32, 120, 436, 158, IdPresets);
  for (const PresetPupitreEntree &p : PresetPupitre)
    SendMessageA(f->presets, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Traduire(p.etiquette)));
  f->actualiser = Enfant(f, "BUTTON", Traduire("Actualiser chaque seconde"), BS_AUTOCHECKBOX, 20, 296, 240, 24,
                         IdActualiser);
  f->etat = Enfant(f, "STATIC", Traduire("Non connecté."), 0, 20, 328, 460, 20, IdEtat);
  // The timer runs for the whole life of the window; SurMinuterie decides at each tick whether to
  // read.
  SetTimer(f->fenetre, MinuterieLecture, 1000, nullptr);
}

void Connecter(FenetrePupitre *f) {
  int k = static_cast<int>(SendMessageA(f->ports, CB_GETCURSEL, 0, 0));
  char port[PupitrePort];
  // Row 2 gives COM3; with no selection CB_GETCURSEL returns -1 and COM1 is used.
  snprintf(port, sizeof port, Traduire("COM%d"), k >= 0 ? k + 1 : 1);
  // The port is stored only once a transceiver has answered on it. The status is shown before the
  // read because a failing read replaces it, and the last Montrer then shows the outcome.
  if (ConnecterPupitre(&f->pupitre, port) == 2) {
    WritePrivateProfileStringA("Radio", "PortCAT", f->pupitre.port, "quilor.ini");
    Montrer(f);
    ActualiserPupitre(&f->pupitre);
  }
  Montrer(f);
}

void SurCommande(FenetrePupitre *f, int id, int notification) {
  switch (id) {
    case IdConnecter:
      Connecter(f);
      break;
    case IdLire:
      ActualiserPupitre(&f->pupitre);
      Montrer(f);
      break;
    case IdPresets:
      // The list also sends notifications such as focus changes, which must not retune the
      // transceiver.
      if (notification == LBN_SELCHANGE) {
        RegleurPreset(&f->pupitre, static_cast<int>(SendMessageA(f->presets, LB_GETCURSEL, 0, 0)));
        Montrer(f);
      }
      break;
    case IdModes:
      // No Montrer follows, since the mode is sent without being read back and the list already
      // shows the choice.
      if (notification == CBN_SELCHANGE)
        ChoisirModePupitre(&f->pupitre, static_cast<int>(SendMessageA(f->modes, CB_GETCURSEL, 0, 0)));
      break;
    case IdQuitter:
      DestroyWindow(f->fenetre);
      break;
    case IdAPropos:
      MessageBoxA(f->fenetre, Traduire(Titre), Traduire(Titre), MB_OK | MB_ICONINFORMATION);
      break;
  }
}

void SurMinuterie(FenetrePupitre *f) {
  // Checking ouvert first keeps an unconnected panel from replacing its status with a read failure
  // every second.
  if (!f->pupitre.ouvert || SendMessageA(f->actualiser, BM_GETCHECK, 0, 0) != BST_CHECKED) return;
  ActualiserPupitre(&f->pupitre);
  Montrer(f);
}

LRESULT CALLBACK ProcedurePupitre(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  FenetrePupitre *f = AttacherEtat<FenetrePupitre>(fenetre, message, l);
  // Messages that arrive before the state is attached get the default handling.
  if (!f) return DefWindowProcA(fenetre, message, w, l);
  switch (message) {
    case WM_CREATE:
      SurCreation(f);
      return 0;
    case WM_COMMAND:
      SurCommande(f, LOWORD(w), HIWORD(w));
      return 0;
    case WM_TIMER:
      SurMinuterie(f);
      return 0;
    case WM_DESTROY:
      KillTimer(fenetre, MinuterieLecture);
      // The port is closed and the font deleted here, before PostQuitMessage ends the message
      // loop.
      FermerPupitre(&f->pupitre);
      DeleteObject(f->grande);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  // Static storage keeps the state alive as long as the window and starts its handles at null. The
  // callbacks are set before the window exists, so its messages find them ready.
  static FenetrePupitre f;
  InitialiserPupitre(&f.pupitre, OuvrirPort, FermerPortCat);
  EnregistrerClasse(instance, Classe, ProcedurePupitre, COLOR_BTNFACE, LoadCursor(nullptr, IDC_ARROW));
  HWND fenetre = OuvrirFenetre(instance, Classe, Titre, 700, 90, 502, 420, CreerMenu(), &f, affichage);
  if (!fenetre) return 1;
  return BoucleMessages(fenetre, 0);
}
