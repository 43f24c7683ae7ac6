// duplicom's windows: the machine's serial ports and the virtual ports, re-read every second, and
// the small box that creates a pair or a shared port.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "commun.h"
#include "duplicom.h"
#include "ecrire_texte.h"
#include "fenetres.h"

namespace {

const char Classe[] = "Duplicom";
const char ClasseBoite[] = "DuplicomBoite";
const char Titre[] = "Ports série virtuels";
const UINT_PTR Minuterie = 1;

// The single state shared by both window procedures, their painters and the tests. OuvrirDuplicom
// resets it, so one main window at a time can use it.
Duplicom etat;
HINSTANCE programme;

// Looks a function up by name and casts it to its real type; the step through void (*)(void) is
// the neutral function type that GCC's cast warnings accept. Callers test the result for null
// before calling it.
template <class F>
F Fonction(const char *nom) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(FonctionQuilor(nom)));
}

COLORREF Couleur(int genre) {
  return genre == 2 ? RGB(157, 93, 0) : genre == 1 ? RGB(0, 95, 184) : RGB(120, 120, 120);
}

// A trapezoid 22 pixels wide at the top and 16 at the bottom, with rows of four and three white
// pins. The null pen leaves it without an outline.
void DessinerConnecteur(HDC dc, int x, int y, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  HGDIOBJ avantB = SelectObject(dc, b), avantS = SelectObject(dc, GetStockObject(NULL_PEN));
  POINT p[4] = {{x, y + 2}, {x + 22, y + 2}, {x + 19, y + 14}, {x + 3, y + 14}};
  Polygon(dc, p, 4);
  // The brush has to leave the DC before DeleteObject, since GDI does not delete an object that is
  // still selected.
  SelectObject(dc, avantB);
  SelectObject(dc, avantS);
  DeleteObject(b);
  for (int px : {5, 9, 13, 17}) RemplirCouleur(dc, x + px, y + 5, x + px + 2, y + 7, RGB(255, 255, 255));
  for (int px : {7, 11, 15}) RemplirCouleur(dc, x + px, y + 9, x + px + 2, y + 11, RGB(255, 255, 255));
}

// LirePorts may change the selection without touching the button, so this has to follow it and
// other changes of selection.
void ActiverRetirer(void) { EnableWindow(GetDlgItem(etat.fenetre, IdRetirer), etat.selection >= 0); }

// No erasing is requested: the painters fill the whole client area themselves, and WM_ERASEBKGND
// is answered with 1.
void Repeindre(void) { InvalidateRect(etat.fenetre, nullptr, FALSE); }

// The right-hand text drawn ending 12 pixels from the right; returns its width.
int Droite(HDC dc, const std::string &t, COLORREF c, int droite, int y) {
  RECT r = {0, y, droite - 12, y + 24};
  return EcrireCouleurRect(dc, etat.polices[3], c, t.c_str(), r, DT_RIGHT | DT_SINGLELINE);
}

// Draws from etat alone and changes nothing in it, so handlers update the state first and then
// call Repeindre. The layout relies on the rectangles set in SurCreation.
void PeindrePorts(HWND f, HDC dc) {
  RECT c;
  GetClientRect(f, &c);
  int W = c.right;
  FillRect(dc, &c, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  const COLORREF Gris = RGB(96, 96, 96), Description = RGB(70, 70, 70);
  EcrireCouleur(dc, 24, 14, etat.polices[0], RGB(30, 50, 135), Titre);
  RemplirCouleur(dc, 24, 50, W - 24, 51, RGB(214, 223, 235));
  EcrireCouleurRect(
      dc, etat.polices[3], Gris,
      "Des ports qui n'existent que dans le système : une paire relie deux logiciels ; un port partagé donne le "
      "même poste à plusieurs logiciels.",
      RECT{24, 58, W - 24, 76}, DT_SINGLELINE | DT_END_ELLIPSIS);
  EcrireCouleur(dc, 24, 86, etat.polices[1], Gris, "Ports de la machine");
  const RECT &m = etat.zoneMachines;
  CadreBlanc(dc, &m);
  const TablePorts &t = etat.ports;
  if (t.nombreMachines == 0)
    EcrireCouleurRect(
        dc, etat.polices[3], RGB(120, 120, 120),
        "Cette machine n'a pas de port série. L'adaptateur série USB du poste paraît ici dès qu'il est branché.",
        RECT{m.left + 12, m.top + 6, m.right - 10, m.bottom}, DT_WORDBREAK);
  // Four rows of 24 pixels fill the 96-pixel area; further machine ports stay in the table without
  // being drawn.
  for (int i = 0; i < t.nombreMachines && i < 4; i++) {
    int y = m.top + 24 * i;
    if (i > 0) RemplirCouleur(dc, m.left + 8, y, m.right - 8, y + 1, RGB(236, 240, 245));
    DessinerConnecteur(dc, m.left + 10, y + 4, RGB(91, 107, 124));
    char nom[16];
    snprintf(nom, sizeof nom, "COM%d", t.machines[i].numero);
    EcrireCouleur(dc, m.left + 40, y + 2, etat.polices[2], RGB(20, 20, 20), nom);
    int genre;
    std::string droite = DroiteMachine(t, i, &genre);
    // The right-hand text is drawn first because its width decides where the description must end;
    // a long description is then cut with an ellipsis.
    int largeur = Droite(dc, droite, Couleur(genre), m.right, y + 4);
    EcrireCouleurRect(dc, etat.polices[3], Description, DescriptionMachine(t.machines[i]).c_str(),
                      RECT{m.left + 104, y + 4, m.right - largeur - 24, y + 24}, DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  const RECT &v = etat.zoneVirtuels;
  EcrireCouleur(dc, 24, v.top - 24, etat.polices[1], Gris, "Ports virtuels");
  CadreBlanc(dc, &v);
  if (t.nombreRangs == 0)
    EcrireCouleurRect(
        dc, etat.polices[3], Gris,
        "Aucun port virtuel pour l'instant.\n\n« Créer une paire... » : deux ports reliés l'un à l'autre, pour "
        "que deux logiciels se parlent.\n\n« Partager un port... » : plusieurs logiciels se servent en même "
        "temps du même port de la machine, donc du même poste.",
        RECT{v.left + 20, v.top + 22, v.right - 20, v.bottom - 10}, DT_WORDBREAK);
  // Seven rows of 30 pixels fill the 210-pixel area. slot is the place on screen and i the index
  // in the table; SurClic does the reverse conversion and must use the same height.
  for (int slot = 0; slot < RangsVisibles && etat.premiere + slot < t.nombreRangs; slot++) {
    int i = etat.premiere + slot, y = v.top + 30 * slot;
    const GroupePorts &g = t.rangs[i];
    if (i == etat.selection)
      RemplirCouleur(dc, v.left, y, v.right, y + 30, RGB(221, 235, 250));
    else if (slot > 0)
      RemplirCouleur(dc, v.left + 8, y, v.right - 8, y + 1, RGB(236, 240, 245));
    DessinerConnecteur(dc, v.left + 10, y + 7, RGB(0, 95, 184));
    std::string nom = NomRang(g);
    EcrireCouleur(dc, v.left + 40, y + 5, etat.polices[2], RGB(20, 20, 20), nom);
    // The font is selected again so that the name is measured in the font it was drawn with; the
    // description starts 16 pixels after it.
    SelectObject(dc, etat.polices[2]);
    int largeurNom = LargeurTexte(dc, nom.c_str(), -1);
    int genre;
    std::string droite = DroiteRang(g, &genre);
    int largeur = Droite(dc, droite, Couleur(genre), v.right, y + 7);
    EcrireCouleurRect(dc, etat.polices[3], Description, DescriptionRang(g).c_str(),
                      RECT{v.left + 40 + largeurNom + 16, y + 7, v.right - largeur - 24, y + 30},
                      DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  // The scroll mark is proportional. With h = 210, 10 rows and a first row of 3, it runs from 3 *
  // 210 / 10 = 63 to (1470 + 630) / 10 = 210, the bottom of the area.
  if (t.nombreRangs > RangsVisibles) {
    int h = v.bottom - v.top, n = t.nombreRangs;
    RemplirCouleur(dc, v.right - 4, v.top + etat.premiere * h / n, v.right - 1,
                   v.top + (RangsVisibles * h + etat.premiere * h) / n, RGB(170, 182, 198));
  }
  if (etat.ligne.texte[0])
    EcrireCouleurRect(dc, etat.polices[3], RGB(60, 60, 60), etat.ligne.texte, etat.ligne.rect, DT_WORDBREAK);
}

void RetirerPort(void) {
  // The button is normally disabled without a selection; this check also covers a command sent
  // directly.
  if (etat.selection < 0 || etat.selection >= etat.ports.nombreRangs) return;
  const GroupePorts &g = etat.ports.rangs[etat.selection];
  char question[400];
  if (g.partage)
    snprintf(question, sizeof question,
             Traduire("Retirer le port virtuel COM%d ?\n\nLe logiciel réglé sur ce port ne le trouvera plus. Le port "
                      "COM%d de la machine n'est pas touché."),
             g.numero, g.autre);
  else
    snprintf(question, sizeof question,
             Traduire("Retirer la paire COM%d et COM%d ?\n\nLes logiciels réglés sur ces deux ports ne les trouveront "
                      "plus."),
             g.numero, g.autre);
  if (MessageBoxA(etat.fenetre, question, Traduire(Titre), MB_YESNO | MB_ICONQUESTION) == IDYES) {
    char commande[32], reponse[400] = "";
    // A pair is named by one end, the lower number that GrouperPorts keeps: the row COM10 and
    // COM11 sends "retire COM10".
    snprintf(commande, sizeof commande, "retire COM%d", g.numero);
    QlrCommandeFn c = Fonction<QlrCommandeFn>("QlrPortsCommande");
    if (c && c(commande, reponse, sizeof reponse)) {
      reponse[sizeof reponse - 1] = 0;
      AfficherMessage(&etat.ligne, reponse);
    } else {
      reponse[sizeof reponse - 1] = 0;
      // The status line is emptied so that an earlier success message does not stay beside the
      // warning.
      AfficherMessage(&etat.ligne, "");
      // The reply text is preferred when there is one. It is still empty when the function could
      // not be found, and the general sentence is shown then.
      MessageBoxA(etat.fenetre, Traduire(reponse[0] ? reponse : "Le port n'a pas pu être retiré."), Traduire(Titre),
                  MB_OK | MB_ICONWARNING);
    }
  }
  // Runs after a refusal as well. When the port has gone, LirePorts finds no row with its number,
  // the selection becomes -1 and the button is disabled.
  LirePorts();
  ActiverRetirer();
  Repeindre();
}

// ---- The box ----

HWND ElementBoite(int id) { return GetDlgItem(etat.boite, id); }

// Fills the list and numeros in the same order, because Choisi uses the list's index in the
// vector. The list must therefore stay unsorted.
void ListeNumerosLibres(HWND liste, std::vector<int> &numeros, int voulu) {
  SendMessageA(liste, CB_RESETCONTENT, 0, 0);
  int selection;
  numeros = NumerosLibres(etat.ports, voulu, &selection);
  for (int n : numeros) {
    char t[16];
    snprintf(t, sizeof t, "COM%d", n);
    AjouterChoix(liste, t);
  }
  // CB_SETCURSEL with -1 leaves nothing selected.
  SendMessageA(liste, CB_SETCURSEL, static_cast<WPARAM>(numeros.empty() ? -1 : selection), 0);
}

// CB_GETCURSEL gives -1 without a selection; that, or an index outside the vector, returns -1,
// which cannot be a port number.
int Choisi(int id, const std::vector<int> &numeros) {
  int s = static_cast<int>(SendMessageA(ElementBoite(id), CB_GETCURSEL, 0, 0));
  return s >= 0 && s < static_cast<int>(numeros.size()) ? numeros[static_cast<size_t>(s)] : -1;
}

void ActiverCreer(void) {
  EnableWindow(ElementBoite(IdCreer), !etat.numeros30.empty() && !etat.numeros31.empty());
}

void Creer(void) {
  int a = Choisi(30, etat.numeros30), b = Choisi(31, etat.numeros31);
  if (a < 0 || b < 0) return;
  std::string commande;
  if (etat.mode == 1) {
    // In share mode list 30 holds the machine port and list 31 the new virtual one, so the
    // arguments are swapped. Choosing COM3 then COM12 gives "partage COM12 COM3".
    commande = CommandePartage(b, a, IsDlgButtonChecked(etat.boite, 32) == BST_CHECKED);
  } else {
    // Both lists offer the same free numbers in pair mode, so the same one can be chosen twice.
    // Returning here keeps the box and its choices.
    if (a == b) {
      MessageBoxA(etat.boite,
                  Traduire("Les deux bouts d'une paire sont deux ports différents : choisissez deux numéros qui ne sont "
                           "pas les mêmes."),
                  Traduire(Titre), MB_OK | MB_ICONINFORMATION);
      return;
    }
    commande = CommandePaire(a, b);
  }
  char reponse[400] = "";
  QlrCommandeFn c = Fonction<QlrCommandeFn>("QlrPortsCommande");
  // A missing function counts as a failure with an empty reply. Failures leave the box open for
  // another try.
  int r = c ? c(commande.c_str(), reponse, sizeof reponse) : 0;
  reponse[sizeof reponse - 1] = 0;
  if (r) {
    AfficherMessage(&etat.ligne, reponse);
    // This is sent, not posted: on return the box is destroyed and etat.boite is null, so nothing
    // after it may use the box.
    SendMessageA(etat.boite, WM_CLOSE, 0, 0);
  } else {
    MessageBoxA(etat.boite, Traduire(reponse[0] ? reponse : "Le port n'a pas pu être créé."), Traduire(Titre),
                MB_OK | MB_ICONWARNING);
  }
}

void CreerBoite(HWND b) {
  // Set before the controls are made, because Choisi and ActiverCreer reach them through
  // etat.boite while the creating call has not yet returned.
  etat.boite = b;
  RECT c;
  GetClientRect(b, &c);
  int W = c.right, H = c.bottom;
  HFONT p = etat.polices[1];
  const DWORD Liste = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
  // The width leaves a 24-pixel right margin: 190 + (W - 214) = W - 24. For a drop-down list, the
  // height of 220 includes the opened part.
  HWND l30 = CreerFenetrePolice(b, "COMBOBOX", "", Liste, 190, 122, W - 214, 220, 30, p);
  HWND l31 = CreerFenetrePolice(b, "COMBOBOX", "", Liste, 190, 158, W - 214, 220, 31, p);
  if (etat.mode == 1)
    CreerFenetrePolice(b, "BUTTON", "Ne jamais passer en émission par ce port", BS_AUTOCHECKBOX | WS_TABSTOP, 24, 196,
                       W - 48, 24, 32, p);
  CreerFenetrePolice(b, "BUTTON", "Créer", BS_DEFPUSHBUTTON | WS_TABSTOP, W - 232, H - 42, 104, 30, IdCreer, p);
  CreerFenetrePolice(b, "BUTTON", "Annuler", WS_TABSTOP, W - 120, H - 42, 96, 30, IdAnnuler, p);
  if (etat.mode == 1) {
    etat.numeros30.clear();
    // Reserved ports are skipped, so a position in the list can differ from the index in machines;
    // numeros30 records the number for each position.
    for (int i = 0; i < etat.ports.nombreMachines; i++) {
      const PortMachine &m = etat.ports.machines[i];
      if (m.reserve) continue;
      char t[160];
      snprintf(t, sizeof t, "COM%d  -  %s", m.numero, Traduire(m.usb ? "adaptateur série USB" : "port de l'ordinateur"));
      AjouterChoix(l30, t);
      etat.numeros30.push_back(m.numero);
    }
    SendMessageA(l30, CB_SETCURSEL, static_cast<WPARAM>(etat.numeros30.empty() ? -1 : 0), 0);
    ListeNumerosLibres(l31, etat.numeros31, 10);
  } else {
    ListeNumerosLibres(l30, etat.numeros30, 10);
    // The second end is proposed just after the first: with COM10 and COM11 taken, the first list
    // selects 12 and the second looks from 13.
    int premier = Choisi(30, etat.numeros30);
    ListeNumerosLibres(l31, etat.numeros31, premier < 0 ? 11 : premier + 1);
  }
  // Without a free machine port, numeros30 is empty and the create button stays disabled.
  ActiverCreer();
  SetFocus(l30);
}

// The labels sit 4 pixels below the tops of the lists placed by CreerBoite (126 for 122, 162 for
// 158), so the two functions have to be changed together.
void PeindreBoite(HWND b, HDC dc) {
  RECT c;
  GetClientRect(b, &c);
  int W = c.right;
  FillRect(dc, &c, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  bool partage = etat.mode == 1;
  EcrireCouleur(dc, 24, 12, etat.polices[0], RGB(30, 50, 135),
                partage ? "Partager un port de la machine" : "Créer une paire de ports");
  RemplirCouleur(dc, 24, 48, W - 24, 49, RGB(214, 223, 235));
  EcrireCouleurRect(
      dc, etat.polices[3], RGB(96, 96, 96),
      partage ? "Le port virtuel donne accès au port de la machine choisi, celui où le poste est branché. Créez "
                "un port virtuel par logiciel et réglez chaque logiciel sur le sien : tous reçoivent ce que dit "
                "le poste, et tous peuvent lui parler."
              : "Deux ports reliés l'un à l'autre, comme par un câble : ce qu'un logiciel envoie sur le premier, "
                "l'autre logiciel le reçoit sur le second, et inversement. Réglez un logiciel sur chacun des "
                "deux.",
      RECT{24, 58, W - 24, 112}, DT_WORDBREAK);
  EcrireCouleur(dc, 24, 126, etat.polices[1], RGB(60, 60, 60), partage ? "Port de la machine" : "Premier port");
  EcrireCouleur(dc, 24, 162, etat.polices[1], RGB(60, 60, 60), partage ? "Nouveau port virtuel" : "Second port");
  if (partage)
    EcrireCouleurRect(
        dc, etat.polices[3], RGB(96, 96, 96),
        !etat.numeros30.empty()
            ? "Le logiciel réglé sur ce port virtuel écoute le poste et lui parle, mais ne peut pas commander ses "
              "lignes DTR et RTS."
            : "Cette machine n'a pas de port série à partager. Branchez l'adaptateur série du poste, puis revenez "
              "ici.",
        RECT{44, 222, W - 24, 258}, DT_WORDBREAK);
}

// The returned brush fills the background behind the control's text, matching the white window. It
// is a stock object, so nobody has to free it.
LRESULT Couleurs(WPARAM w) {
  HDC dc = reinterpret_cast<HDC>(w);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(40, 40, 40));
  return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
}

LRESULT CALLBACK ProcedureBoite(HWND b, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: CreerBoite(b); return 0;
    case WM_COMMAND:
      switch (LOWORD(w)) {
        // 1 and 2 are IDOK and IDCANCEL, which Windows' dialog key handling sends for Enter and
        // Escape.
        case 1:
        case IdCreer: Creer(); break;
        case 2:
        case IdAnnuler: SendMessageA(b, WM_CLOSE, 0, 0); break;
      }
      return 0;
    case WM_CLOSE:
      // The owner comes back first, so that it can take the activation the box leaves.
      EnableWindow(etat.fenetre, TRUE);
      DestroyWindow(b);
      return 0;
    case WM_DESTROY:
      // Cleared first so that the code below no longer sees a box. The owner is enabled here too,
      // because a direct DestroyWindow does not pass through WM_CLOSE.
      etat.boite = nullptr;
      EnableWindow(etat.fenetre, TRUE);
      SetForegroundWindow(etat.fenetre);
      // Reads at once, so a port just created shows without waiting for the timer.
      LirePorts();
      ActiverRetirer();
      Repeindre();
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PeindreDouble(b, PeindreBoite); return 0;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: return Couleurs(w);
  }
  return DefWindowProcA(b, message, w, l);
}

// ---- The main window ----

void SurCreation(HWND f) {
  // Stored here because the creating call has not returned yet, while ActiverRetirer below already
  // needs the handle.
  etat.fenetre = f;
  etat.ligne.fenetre = f;
  // The reset leaves 0, which would be the first row, so "none" has to be set explicitly.
  etat.selection = -1;
  RECT c;
  GetClientRect(f, &c);
  int W = c.right, H = c.bottom;
  // The heights are whole numbers of rows: 96 = 4 * 24 and 210 = 7 * 30. The painter and SurClic
  // depend on them; the 196 pixels on the right are kept for the buttons.
  etat.zoneMachines = {24, 110, W - 196, 206};
  etat.zoneVirtuels = {24, 250, W - 196, 460};
  etat.ligne.rect = {24, 472, W - 196, 508};
  HFONT p = etat.polices[1];
  CreerFenetrePolice(f, "BUTTON", "Créer une paire...", WS_TABSTOP, W - 176, 250, 152, 30, IdPaire, p);
  CreerFenetrePolice(f, "BUTTON", "Partager un port...", WS_TABSTOP, W - 176, 286, 152, 30, IdPartage, p);
  CreerFenetrePolice(f, "BUTTON", "Retirer", WS_TABSTOP, W - 176, 322, 152, 30, IdRetirer, p);
  CreerFenetrePolice(f, "BUTTON", "Fermer", WS_TABSTOP | BS_DEFPUSHBUTTON, W - 120, H - 42, 96, 30, IdFermer, p);
  LirePorts();
  ActiverRetirer();
  SetTimer(f, Minuterie, 1000, nullptr);
}

// Clicks outside the virtual ports change nothing. Inside, with a first row of 3 and a click 65
// pixels down, 65 / 30 = 2 selects row 5; below the last row the selection is cleared.
void SurClic(int x, int y) {
  const RECT &v = etat.zoneVirtuels;
  if (x < v.left || x >= v.right || y < v.top || y >= v.bottom) return;
  int rang = etat.premiere + (y - v.top) / 30;
  etat.selection = rang < etat.ports.nombreRangs ? rang : -1;
  AfficherMessage(&etat.ligne, "");
  ActiverRetirer();
  Repeindre();
}

LRESULT CALLBACK Procedure(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: SurCreation(f); return 0;
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IdPaire: OuvrirBoitePorts(0); break;
        case IdPartage: OuvrirBoitePorts(1); break;
        case IdRetirer: RetirerPort(); break;
        case 2:
        case IdFermer: DestroyWindow(f); break;
      }
      return 0;
    case WM_TIMER:
      // Repainting just on a change avoids redrawing the window each second.
      if (LirePorts()) {
        ActiverRetirer();
        Repeindre();
      }
      return 0;
    // The casts to short keep the sign of negative coordinates, which LOWORD and HIWORD alone
    // would turn into large positive ones.
    case WM_LBUTTONDOWN: SurClic(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))); return 0;
    case WM_MOUSEWHEEL: {
      int avant = etat.premiere;
      etat.premiere = Molette(etat.premiere, etat.ports.nombreRangs, GET_WHEEL_DELTA_WPARAM(w));
      if (avant != etat.premiere) Repeindre();
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PeindreDouble(f, PeindrePorts); return 0;
    case WM_DESTROY:
      // PostQuitMessage ends the message loop, so closing this window ends the program.
      KillTimer(f, Minuterie);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

}  // namespace

Duplicom *EtatDuplicom(void) { return &etat; }

int LirePorts(void) {
  // The selection is remembered by port number before the table is replaced, since row indexes
  // shift when ports come or go.
  int numero = etat.selection >= 0 && etat.selection < etat.ports.nombreRangs ? etat.ports.rangs[etat.selection].numero
                                                                               : -1;
  TablePorts avant = etat.ports;
  // Zeroing matters twice: lines are appended after the current counts, and PortsChanges compares
  // unused slots as well.
  etat.ports = TablePorts{};
  QlrIndexTexteFn ports = Fonction<QlrIndexTexteFn>("QlrPorts");
  for (int i = 1; ports && i <= LignesPortsMax; i++) {
    // The buffer has one byte more than the size passed, and that last byte is forced to zero
    // before the line is parsed.
    char ligne[201] = "";
    if (!ports(i, ligne, 200)) break;
    ligne[200] = 0;
    AjouterLignePort(&etat.ports, ligne);
    // Looked up again after each line; a null result ends the loop before the next call.
    ports = Fonction<QlrIndexTexteFn>("QlrPorts");
  }
  GrouperPorts(&etat.ports);
  // If COM12 was row 2 and the row above it has gone, it is found again as row 1. If COM12 itself
  // has gone, the selection stays -1.
  etat.selection = -1;
  for (int i = 0; i < etat.ports.nombreRangs && numero >= 0; i++)
    if (etat.ports.rangs[i].numero == numero) etat.selection = i;
  etat.premiere = PremiereVisible(etat.premiere, etat.ports.nombreRangs);
  // Tells about the ports alone; a moved selection or first row is not reported by itself.
  return PortsChanges(avant, etat.ports);
}

void OuvrirBoitePorts(int mode) {
  // One box at a time: a second request brings the open one forward and leaves its mode as it was.
  if (etat.boite) {
    SetForegroundWindow(etat.boite);
    return;
  }
  // The lists must start from current ports, and both the table and the mode have to be ready
  // before CreerFenetre, because WM_CREATE runs inside it.
  LirePorts();
  etat.mode = mode;
  RECT r;
  GetWindowRect(etat.fenetre, &r);
  HWND b = CreerFenetre(ClasseBoite, mode == 1 ? "Partager un port de la machine" : "Créer une paire de ports",
                        WS_POPUPWINDOW | WS_CLIPCHILDREN | WS_DLGFRAME | WS_VISIBLE, r.left + 150, r.top + 110, 600,
                        mode == 1 ? 350 : 290, etat.fenetre, nullptr, programme);
  // Disabling the owner makes the box modal. It is done only when the box exists, otherwise
  // nothing would enable the main window again.
  if (b) EnableWindow(etat.fenetre, FALSE);
}

HWND OuvrirDuplicom(HINSTANCE instance) {
  programme = instance;
  // The fonts are carried across the reset, so opening the window again in the same process reuses
  // the handles instead of making new ones. They must be back in etat before the window is
  // created, since SurCreation gives them to the buttons.
  HFONT polices[4];
  memcpy(polices, etat.polices, sizeof polices);
  etat = Duplicom{};
  if (!polices[0]) {
    polices[0] = PoliceSegoe(22, FW_NORMAL);
    polices[1] = PoliceSegoe(14, FW_NORMAL);
    polices[2] = PoliceSegoe(15, 600);
    polices[3] = PoliceSegoe(13, FW_NORMAL);
  }
  memcpy(etat.polices, polices, sizeof polices);
  HBRUSH blanc = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  if (!EnregistrerClasseProgramme(instance, Classe, Procedure, blanc)) return nullptr;
  if (!EnregistrerClasseProgramme(instance, ClasseBoite, ProcedureBoite, blanc)) return nullptr;
  return CreerFenetre(Classe, Titre, WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 190, 40, 900, 560,
                      nullptr, nullptr, instance);
}
