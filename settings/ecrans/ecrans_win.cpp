// ecrans' window: the displays drawn to scale, the extend or mirror choice, and the large numbers
// shown on each display.
#include <stdio.h>
#include <string.h>

#include <string>

#include "commun.h"
#include "ecrans.h"
#include "ecrire_texte.h"
#include "fenetres.h"

namespace {

const char Classe[] = "Ecrans";
const char ClasseNumero[] = "EcranNumero";
// Timer identifiers belong to a window, so this one need only be unique within the main window.
const UINT_PTR MinuterieNumeros = 1;

// The single state shared by the main window, the number windows and the console words; it allows
// one main window at a time.
Ecrans etat;
HINSTANCE programme;

// Casts the looked-up function to type F by way of a plain function pointer. The result can be
// null, and callers test it before calling.
template <class F>
F Fonction(const char *nom) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(FonctionQuilor(nom)));
}

// -1 only asks for the current mode, 0 sets mirror and 1 sets extended. Without the function the
// answer is 1, extended.
int Mode(int demande) {
  QlrEntierFn mode = Fonction<QlrEntierFn>("QlrEcransMode");
  return mode ? mode(demande) : 1;
}

void CadreArrondi(HDC dc, int x, int y, int l, int h, COLORREF fond, COLORREF trait) {
  HBRUSH brosse = CreateSolidBrush(fond);
  HPEN stylo = CreatePen(PS_SOLID, 2, trait);
  HGDIOBJ b = SelectObject(dc, brosse), s = SelectObject(dc, stylo);
  RoundRect(dc, x, y, x + l, y + h, 12, 12);
  // The old brush and pen go back first, because an object still selected in a device context must
  // not be deleted.
  SelectObject(dc, b);
  SelectObject(dc, s);
  DeleteObject(brosse);
  DeleteObject(stylo);
}

void Ecrire(HDC dc, int x, int y, const std::string &t) { EcrireTexte(dc, x, y, t.c_str(), static_cast<int>(t.size())); }

// The label is the window's own title, so painting needs no link from the window back to its
// display.
LRESULT CALLBACK ProcedureNumero(HWND f, UINT message, WPARAM w, LPARAM l) {
  if (message != WM_PAINT) return DefWindowProcA(f, message, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f, &ps);
  RECT r;
  GetClientRect(f, &r);
  HBRUSH fond = CreateSolidBrush(RGB(0, 84, 166));
  FillRect(dc, &r, fond);
  DeleteObject(fond);
  // Created at the first paint and then kept, even across reopenings of the main window.
  if (!etat.identification) etat.identification = PoliceSegoe(110, 700);
  // The longest label, "1 | 2 | 3 | 4", takes 13 characters.
  char texte[24] = "";
  GetWindowTextA(f, texte, sizeof texte);
  SelectObject(dc, etat.identification);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  DessinerTexteRect(dc, Traduire(texte), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  EndPaint(f, &ps);
  return 0;
}

// The position is in desktop coordinates. The window has no owner, so it closes only when
// destroyed explicitly, which is the job of FermerNumeros.
HWND Numero(const std::string &texte, int x, int y, int l) {
  return CreerFenetre(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, ClasseNumero, texte.c_str(), WS_POPUP | WS_VISIBLE, x, y, l,
                      190, nullptr, nullptr, programme);
}

void Dessiner(HWND f, HDC dc) {
  RECT c;
  GetClientRect(f, &c);
  int W = c.right;
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, etat.titre);
  SetTextColor(dc, RGB(30, 50, 135));
  Ecrire(dc, 18, 14, "Écrans");
  CadreArrondi(dc, 18, 58, W - 36, 200, RGB(236, 241, 248), RGB(205, 214, 226));
  if (etat.nombre > 0) {
    Disposition d = Disposer(etat.ecrans, etat.nombre, etat.mode, W);
    int x = d.gauche;
    SelectObject(dc, etat.chiffres);
    for (int j = 0; j < d.n; j++) {
      int w = d.largeurs[j], h = d.hauteurs[j];
      // Trimming 2 pixels from each side leaves a gap of 4 between neighbours, while x still
      // advances by the full width.
      CadreArrondi(dc, x + 2, d.haut, w - 4, h, j == 0 ? RGB(0, 95, 184) : RGB(72, 132, 208), RGB(255, 255, 255));
      SetTextColor(dc, RGB(255, 255, 255));
      RECT r = {x, d.haut, x + w, d.haut + h};
      DessinerTexteRect(dc, Etiquette(j + 1, etat.nombre, etat.mode).c_str(), -1, &r,
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      x += w;
    }
  }
  SelectObject(dc, etat.normale);
  SetTextColor(dc, RGB(30, 30, 30));
  // Lines are 22 pixels apart from 272, so four displays end with a line at 338.
  for (int i = 0; i < etat.nombre; i++) Ecrire(dc, 22, 272 + 22 * i, LigneEcran(i + 1, etat.ecrans[i]));
  if (etat.nombre < 2)
    Ecrire(dc, 22, 272 + 22 * etat.nombre,
           "Un seul écran est allumé. Un deuxième écran apparaît ici quand le système a le pilote de sa carte "
           "graphique.");
}

HWND Bouton(const char *texte, DWORD style, int x, int y, int l, int h, int id) {
  HWND b = CreerFenetre("BUTTON", texte, WS_CHILD | WS_VISIBLE | style, x, y, l, h, etat.fenetre,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), programme);
  SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(etat.normale), 0);
  return b;
}

// Order matters: Bouton needs the parent window and the normal font, and the radio buttons need
// the mode and count read by LireEcrans.
void SurCreation(HWND f) {
  etat.fenetre = f;
  CreerPolicesPage(&etat.titre, &etat.normale, &etat.chiffres, 40, 700);
  LireEcrans();
  RECT c;
  GetClientRect(f, &c);
  int W = c.right, H = c.bottom;
  // WS_GROUP here and on "Identifier" encloses the two radio buttons, so checking one clears only
  // the other.
  Bouton("Étendre ces écrans : le bureau continue d'un écran à l'autre", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
         22, H - 132, W - 44, 24, IdEtendre);
  Bouton("Dupliquer ces écrans : la même image sur tous", BS_AUTORADIOBUTTON | WS_TABSTOP, 22, H - 104, W - 44, 24,
         IdDupliquer);
  Bouton("Identifier", BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 16, H - 44, 110, 30, IdIdentifier);
  Bouton("Appliquer", BS_PUSHBUTTON | WS_TABSTOP, W - 222, H - 44, 100, 30, IdAppliquer);
  Bouton("Fermer", BS_DEFPUSHBUTTON | WS_TABSTOP, W - 112, H - 44, 96, 30, IdFermer);
  CheckRadioButton(f, IdEtendre, IdDupliquer, etat.mode ? IdEtendre : IdDupliquer);
  if (etat.nombre < 2)
    for (int id : {IdEtendre, IdDupliquer, IdAppliquer}) EnableWindow(GetDlgItem(f, id), FALSE);
}

LRESULT CALLBACK Procedure(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: SurCreation(f); return 0;
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IdAppliquer:
          // The numbers were placed for the old mode, so they go before it changes.
          FermerNumeros();
          Mode(IsDlgButtonChecked(f, IdEtendre) == BST_CHECKED ? 1 : 0);
          // Reads back what the service now reports, so the drawing follows the actual mode and
          // not the request.
          LireEcrans();
          InvalidateRect(f, nullptr, TRUE);
          break;
        case IdIdentifier:
          MontrerNumeros();
          // Setting the same timer again restarts it, so a second click gives the full 2.5
          // seconds.
          SetTimer(f, MinuterieNumeros, 2500, nullptr);
          break;
        case IdFermer: DestroyWindow(f); break;
      }
      return 0;
    case WM_TIMER:
      // A window timer repeats until killed, and this one should fire once.
      KillTimer(f, MinuterieNumeros);
      FermerNumeros();
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(f, &ps);
      Dessiner(f, dc);
      EndPaint(f, &ps);
      return 0;
    }
    case WM_DESTROY:
      FermerNumeros();
      LibererPolicesPage(&etat.titre, &etat.normale, &etat.chiffres);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

void Ecrire(const std::string &t) {
  DWORD ecrit;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), t.data(), static_cast<DWORD>(t.size()), &ecrit, nullptr);
}

void ListerEcrans(void) {
  LireEcrans();
  Ecrire(ListeEcrans(etat.ecrans, etat.nombre, etat.mode, GetSystemMetrics(SM_CXVIRTUALSCREEN),
                     GetSystemMetrics(SM_CYVIRTUALSCREEN), GetSystemMetrics(SM_CMONITORS)));
}

}  // namespace

Ecrans *EtatEcrans(void) { return &etat; }

// Fills the array from the service until a display is missing or four are read. Since the first
// failure ends the loop, i and etat.nombre stay equal, and display i is also entry i.
void LireEcrans(void) {
  etat.nombre = 0;
  for (int i = 0; etat.nombre <= 3; i++) {
    QlrEcranFn ecran = Fonction<QlrEcranFn>("QlrEcran");
    InfoEcran &e = etat.ecrans[etat.nombre];
    int rect[4] = {0, 0, 0, 0};
    char nom[41] = "";
    if (!ecran || !ecran(i, rect, nom, 40)) break;
    // Clears what an earlier read left, so a monitor that gives no answer shows as unknown.
    e = InfoEcran{};
    e.x = rect[0];
    e.y = rect[1];
    e.largeur = rect[2];
    e.hauteur = rect[3];
    // Copies 40 of the 41 bytes: a 40-character name fills the field and leaves no NUL, which its
    // readers allow for.
    memcpy(e.nom, nom, sizeof e.nom);
    int taille[2] = {0, 0};
    char moniteur[21] = "";
    ecran = Fonction<QlrEcranFn>("QlrEcran");
    // Index i + 256 asks about the monitor of display i; the two numbers are then its native size.
    if (ecran && ecran(i + 256, taille, moniteur, 20)) {
      memcpy(e.moniteur, moniteur, sizeof e.moniteur);
      e.largeurNative = taille[0];
      e.hauteurNative = taille[1];
    }
    etat.nombre++;
  }
  etat.mode = Mode(-1);
}

// Can be called at any time: cleared handles make a second call do nothing.
void FermerNumeros(void) {
  for (HWND &f : etat.numeros) {
    if (f) DestroyWindow(f);
    f = nullptr;
  }
}

// Needs a recent LireEcrans, whose positions and mode it uses. Extended mode gives each display
// its own window; otherwise one window carries every number.
void MontrerNumeros(void) {
  FermerNumeros();
  if (etat.mode && etat.nombre >= 2) {
    for (int i = 0; i < etat.nombre; i++)
      etat.numeros[i] = Numero(Etiquette(i + 1, etat.nombre, 1), etat.ecrans[i].x + 40, etat.ecrans[i].y + 40, 220);
  } else {
    etat.numeros[0] = Numero(Etiquette(1, etat.nombre, 0), 40, 40, etat.nombre * 130 + 120);
  }
}

// The instance is stored first because Numero and Bouton create their windows with it.
int EnregistrerClassesEcrans(HINSTANCE instance) {
  programme = instance;
  if (!EnregistrerClasseProgramme(instance, ClasseNumero, ProcedureNumero, nullptr)) return 0;
  EnregistrerClasseProgramme(instance, Classe, Procedure, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  return 1;
}

HWND OuvrirEcrans(HINSTANCE instance) {
  // The large font outlives the window, so its handle is carried across the reset and reused. The
  // other handles are wiped, so an earlier window must already be destroyed.
  HFONT identification = etat.identification;
  etat = Ecrans{};
  etat.identification = identification;
  EnregistrerClassesEcrans(instance);
  return CreerFenetre(Classe, "Écrans", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 220, 70, 780, 560, nullptr, nullptr,
                      instance);
}

// Returns 0 for a known word and 1 after printing the usage. The words that set a mode list the
// displays afterwards, showing the result.
int ConsoleEcrans(const char *ligne) {
  const char *reste;
  switch (MotConsole(ligne, &reste)) {
    case 0: ListerEcrans(); return 0;
    case 1:
      Mode(1);
      ListerEcrans();
      return 0;
    case 2:
      Mode(0);
      ListerEcrans();
      return 0;
    case 3: {
      LireEcrans();
      MontrerNumeros();
      DWORD duree = DureeIdentification(reste), debut = GetTickCount();
      // Unsigned subtraction stays right when the tick count wraps. A duration of 0 skips the loop
      // and closes the windows at once.
      while (GetTickCount() - debut < duree) {
        MSG m;
        // Without this pump the number windows would never receive their paint messages.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&m);
          DispatchMessageA(&m);
        }
        Sleep(50);
      }
      FermerNumeros();
      return 0;
    }
  }
  Ecrire(std::string("ecrans liste | etendu | miroir | identifier [SECONDES]\r\n"));
  return 1;
}
