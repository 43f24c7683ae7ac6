// bluetooth's window: the adapter and devices polled every two seconds, the pairing question
// every 300 ms, and the scan, connection and Internet calls as the program's single job.
#include <stdio.h>
#include <string.h>

#include <string>

#include "bluetooth.h"
#include "commun.h"
#include "ecrire_texte.h"

namespace {

const char Classe[] = "AppareilsBT";
// These ids come back in the wParam of WM_TIMER, where Procedure tells the two timers apart.
const UINT_PTR MinuterieEtat = 1, MinuterieQuestion = 2;

// Program-level: a job still running when the window closes only touches this record.
Bluetooth bt;

// Looks up a platform function by name and gives it the type F. The callers test the result for
// null before calling and have a fallback for a missing function. The intermediate cast to void
// (*)(void) is the generic form that GCC accepts between function types without a warning.
template <class F>
F Fonction(const char *nom) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(FonctionQuilor(nom)));
}

HWND Element(int id) { return GetDlgItem(bt.fenetre, id); }

// Gives an index that can be used in bt.appareils, or -1. LB_GETCURSEL answers LB_ERR, which is
// -1, when nothing is selected.
int Choisi(void) {
  int s = static_cast<int>(SendMessageA(Element(IdAppareils), LB_GETCURSEL, 0, 0));
  return s >= 0 && s < bt.nombre ? s : -1;
}

// The five action buttons need an idle job and an adapter in state 1; Fermer is left alone so the
// window can be closed at any time. With a paired low-energy device that is not connected, Relier
// and Oublier are enabled while Internet and Déconnecter are not. The function is also stored in
// bt.travail.activerBoutons.
void ActiverBoutons(void) {
  bool libre = !bt.travail.occupe, pret = bt.etatAdaptateur == 1;
  int s = Choisi();
  int d = s >= 0 ? bt.appareils[s].drapeaux : 0;
  EnableWindow(Element(IdChercher), libre && pret);
  EnableWindow(Element(IdInternet), libre && pret && s >= 0 && !(d & BasseConsommation));
  EnableWindow(Element(IdRelier), libre && pret && s >= 0 && !(d & Relie));
  EnableWindow(Element(IdDeconnecter), libre && pret && s >= 0 && (d & Relie));
  EnableWindow(Element(IdOublier), libre && pret && s >= 0 && (d & Appaire));
}

// Returns 1 when the state code differs from the last one read; a change of text alone returns 0.
// A missing platform function counts as state 0 with an empty text.
int LireEtat(void) {
  QlrTexteFn etat = Fonction<QlrTexteFn>("QlrBtEtat");
  char texte[201] = "";
  int e = etat ? etat(texte, 200) : 0;
  texte[200] = 0;
  snprintf(bt.texteAdaptateur, sizeof bt.texteAdaptateur, "%s", texte);
  int avant = bt.etatAdaptateur;
  bt.etatAdaptateur = e;
  return avant != e;
}

// Reads the devices again from index 0 and rebuilds the list box, keeping the selected position
// and not the selected device. With position 3 selected and two devices left, the selection goes
// back to 0.
void ActualiserAppareils(void) {
  HWND liste = Element(IdAppareils);
  // Must be read before LB_RESETCONTENT, which drops the selection.
  int garde = static_cast<int>(SendMessageA(liste, LB_GETCURSEL, 0, 0));
  bt.nombre = 0;
  while (bt.nombre < AppareilsMax) {
    QlrBtAppareilFn appareil = Fonction<QlrBtAppareilFn>("QlrBtAppareil");
    AppareilBt &a = bt.appareils[bt.nombre];
    // The entry is cleared before each call so that nothing from the previous poll remains behind
    // a shorter answer.
    a = AppareilBt{};
    int f = appareil ? appareil(bt.nombre, a.nom, 64, a.adresse, 18, a.sorte, 40) : -1;
    // A negative result marks the end of the devices; the entry being filled is then not counted.
    if (f < 0) break;
    a.drapeaux = f;
    bt.nombre++;
  }
  SendMessageA(liste, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < bt.nombre; i++) AjouterLigne(liste, LigneAppareil(bt.appareils[i]).c_str());
  if (bt.nombre) SendMessageA(liste, LB_SETCURSEL, static_cast<WPARAM>(garde >= 0 && garde < bt.nombre ? garde : 0), 0);
}

void Repeindre(void) { InvalidateRect(bt.fenetre, nullptr, FALSE); }

// Copies the selected address into bt.adresseTravail, the buffer that the platform calls read, so
// they do not depend on the device table. With no selection it puts a request to choose a device
// in the status text and returns false, and the callers stop there.
bool AdresseChoisie(void) {
  int s = Choisi();
  if (s < 0) {
    CopierBorne(bt.etat, sizeof bt.etat, Traduire("Choisissez d'abord un appareil dans la liste."));
    Repeindre();
    return false;
  }
  memcpy(bt.adresseTravail, bt.appareils[s].adresse, sizeof bt.adresseTravail);
  // An address such as 00:11:22:33:44:55 takes 17 characters, so index 17 is the place of the NUL.
  bt.adresseTravail[17] = 0;
  return true;
}

// Runs as the job and leaves its result in bt.etatTravail, not in the displayed bt.etat. The
// posted message makes Procedure copy it on the window's thread.
DWORD WINAPI Chercher(LPVOID) {
  QlrSansArgumentFn cherche = Fonction<QlrSansArgumentFn>("QlrBtCherche");
  CopierBorne(bt.etatTravail, sizeof bt.etatTravail,
              Traduire(cherche && cherche() >= 0 ? "Recherche finie." : "Recherche impossible pour l'instant."));
  // Once the window is closed bt.fenetre is null, and PostMessageA then posts to the calling
  // thread's own queue, so no window receives the message.
  PostMessageA(bt.fenetre, MessageFinTravail, 1, 0);
  return 0;
}

// Connect (2) or Internet (3): the platform writes a buffer of the job's own.
DWORD WINAPI Relier(LPVOID p) {
  WPARAM numero = reinterpret_cast<WPARAM>(p);
  QlrBtAdresseFn appel = Fonction<QlrBtAdresseFn>(numero == 2 ? "QlrBtConnecte" : "QlrBtInternet");
  if (appel) {
    char etat[EtatTravailTaille];
    // The buffer starts with the text set by Lancer, so that text remains if the call writes
    // nothing.
    memcpy(etat, bt.etatTravail, sizeof etat);
    appel(bt.adresseTravail, etat, sizeof etat);
    etat[sizeof etat - 1] = 0;
    CopierBorne(bt.etatTravail, sizeof bt.etatTravail, etat);
  }
  // The job number goes back as wParam.
  PostMessageA(bt.fenetre, MessageFinTravail, numero, 0);
  return 0;
}

// bt.etatTravail must be filled before the job starts, because Relier reads it and both routines
// overwrite it.
void Lancer(LPTHREAD_START_ROUTINE routine, void *parametre, const char *texte) {
  CopierBorne(bt.etatTravail, sizeof bt.etatTravail, texte);
  LancerTravail(&bt.travail, routine, parametre, texte);
}

// The number 2 or 3 selects the start text here and the platform function in Relier.
// AdresseChoisie has just succeeded on this same thread, so the second Choisi() cannot return -1.
void LancerRelier(WPARAM numero) {
  if (!AdresseChoisie()) return;
  std::string nom = NomAppareil(bt.appareils[Choisi()]);
  char t[200];
  if (numero == 2)
    snprintf(t, 120, Traduire("Liaison avec « %s »... (s'il le demande, mettez l'appareil en mode d'appairage)"),
             nom.c_str());
  else
    snprintf(t, 200,
             Traduire("Internet par « %s »... (sur le téléphone, le partage de connexion Bluetooth doit être activé)"),
             nom.c_str());
  // The number itself travels in the pointer parameter, so there is no storage to keep alive or
  // free.
  Lancer(Relier, reinterpret_cast<void *>(numero), t);
}

// Disconnects with oublier at 0 and forgets the device with 1. Unlike Relier it calls the platform
// directly on the window's thread, so the result goes straight into bt.etat, and the state, list
// and buttons are read again at once. SurCommande calls it only when no job is running, since it
// shares bt.adresseTravail with the job.
void Couper(int oublier) {
  if (!AdresseChoisie()) return;
  QlrBtCoupeFn coupe = Fonction<QlrBtCoupeFn>("QlrBtCoupe");
  if (coupe) {
    char etat[EtatTravailTaille];
    memcpy(etat, bt.etat, sizeof etat);
    coupe(bt.adresseTravail, oublier, etat, sizeof etat);
    etat[sizeof etat - 1] = 0;
    CopierBorne(bt.etat, sizeof bt.etat, etat);
  }
  LireEtat();
  ActualiserAppareils();
  ActiverBoutons();
  Repeindre();
}

void SurCommande(int id, int notification) {
  // Id 2 is the value of IDCANCEL. Closing is handled before the busy test below, so a running job
  // does not keep the window open.
  if (id == IdFermer || id == 2) {
    DestroyWindow(bt.fenetre);
    return;
  }
  if (id == IdAppareils) {
    if (notification == LBN_SELCHANGE) ActiverBoutons();
    if (notification == LBN_DBLCLK && !bt.travail.occupe) LancerRelier(2);
    return;
  }
  // Disabled buttons are not enough: TraiterMessageBluetooth posts IdRelier for the Enter key
  // whether or not a job is running.
  if (bt.travail.occupe) return;
  switch (id) {
    case IdChercher: Lancer(Chercher, nullptr, Traduire("Recherche des appareils proches (une quinzaine de secondes)...")); break;
    case IdRelier: LancerRelier(2); break;
    case IdInternet: LancerRelier(3); break;
    case IdDeconnecter: Couper(0); break;
    case IdOublier: Couper(1); break;
  }
}

// Polls for a pairing question, shows it and sends the answer back. It also runs during a job,
// because a connection in progress may be waiting for that answer.
void Question(void) {
  if (bt.question) return;
  QlrTexteFn question = Fonction<QlrTexteFn>("QlrBtQuestion");
  char texte[201] = "";
  if (!question || !question(texte, 200)) return;
  texte[200] = 0;
  // MessageBoxA runs its own message loop, so the 300 ms timer keeps calling this function while
  // the box is open. The flag, set before the box, stops a second one from opening.
  bt.question = 1;
  // Anything other than IDYES, including the 0 of a box that could not be shown, is answered as
  // no.
  int oui = MessageBoxA(bt.fenetre, Traduire(texte), Traduire("Appairage Bluetooth"), MB_YESNO | MB_ICONQUESTION) == IDYES;
  QlrEntierFn reponse = Fonction<QlrEntierFn>("QlrBtReponse");
  if (reponse) reponse(oui);
  bt.question = 0;
}

// Needs bt.fenetre and bt.etiquettes to be set already, as it uses them for the parent and the
// font.
HWND Controle(const char *classe, const char *texte, DWORD style, DWORD etendu, int x, int y, int l, int h, int id) {
  return CreerFenetrePolice(bt.fenetre, etendu, classe, texte, style, x, y, l, h, id, bt.etiquettes);
}

void SurCreation(HWND f) {
  // WM_CREATE arrives before the creation call has returned the handle, so it is stored here first
  // for Element, Controle and the job.
  bt.fenetre = f;
  bt.travail.fenetre = f;
  CreerPolicesPage(&bt.titre, &bt.etiquettes, &bt.police, 16, 600);
  RECT c;
  GetClientRect(f, &c);
  int W = c.right, H = c.bottom;
  Controle("LISTBOX", "", WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, WS_EX_CLIENTEDGE, 24, 118, W - 48, 200, IdAppareils);
  Controle("BUTTON", "Internet par ce téléphone", WS_TABSTOP, 0, 24, 324, 230, 30, IdInternet);
  Controle("BUTTON", "Chercher", WS_TABSTOP, 0, 20, H - 44, 100, 30, IdChercher);
  Controle("BUTTON", "Relier", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 130, H - 44, 100, 30, IdRelier);
  Controle("BUTTON", "Déconnecter", WS_TABSTOP, 0, 240, H - 44, 120, 30, IdDeconnecter);
  Controle("BUTTON", "Oublier", WS_TABSTOP, 0, 370, H - 44, 100, 30, IdOublier);
  Controle("BUTTON", "Fermer", WS_TABSTOP, 0, W - 106, H - 44, 86, 30, IdFermer);
  // The order matters: the buttons depend on the adapter state and on the selection that
  // ActualiserAppareils makes.
  LireEtat();
  ActualiserAppareils();
  ActiverBoutons();
  SetTimer(f, MinuterieEtat, 2000, nullptr);
  SetTimer(f, MinuterieQuestion, 300, nullptr);
  // With a ready adapter and no known device, a scan starts without waiting for a click. State 0
  // shows advice about plugging in an adapter; in the remaining cases the status text stays empty.
  if (bt.etatAdaptateur == 1 && bt.nombre == 0)
    Lancer(Chercher, nullptr, Traduire("Recherche des appareils proches (une quinzaine de secondes)..."));
  else if (bt.etatAdaptateur == 0)
    CopierBorne(bt.etat, sizeof bt.etat,
                Traduire("Branchez un adaptateur Bluetooth (ou celui de la carte Wi-Fi de l'ordinateur)."));
  SetFocus(Element(IdAppareils));
}

void Peindre(HWND f) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f, &ps);
  RECT c;
  GetClientRect(f, &c);
  int W = c.right, H = c.bottom;
  // The white area stops 58 pixels above the bottom, which leaves the button row, placed at H -
  // 44, on the window background.
  RECT blanc = {0, 0, W, H - 58};
  FillRect(dc, &blanc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  EcrireCouleur(dc, 24, 16, bt.titre, RGB(30, 50, 135), "Bluetooth");
  RECT trait = {24, 48, W - 24, 49};
  HBRUSH b = CreateSolidBrush(RGB(214, 223, 235));
  FillRect(dc, &trait, b);
  DeleteObject(b);
  COLORREF couleur =
      bt.etatAdaptateur == 1 ? RGB(16, 137, 62) : bt.etatAdaptateur < 0 ? RGB(196, 120, 0) : RGB(140, 140, 140);
  HBRUSH point = CreateSolidBrush(couleur);
  HGDIOBJ ab = SelectObject(dc, point), as = SelectObject(dc, GetStockObject(NULL_PEN));
  Ellipse(dc, 26, 66, 42, 82);
  // The brush has to be out of the device context before it is deleted.
  SelectObject(dc, ab);
  SelectObject(dc, as);
  DeleteObject(point);
  EcrireCouleur(dc, 52, 63, bt.police, couleur, bt.texteAdaptateur);
  EcrireCouleur(dc, 24, 98, bt.etiquettes, RGB(96, 96, 96), "Appareils");
  SelectObject(dc, bt.etiquettes);
  SetTextColor(dc, RGB(20, 20, 20));
  RECT r = {24, 362, W - 24, H - 64};
  DessinerTexteRect(dc, Traduire(bt.etat), -1, &r, DT_WORDBREAK | DT_NOPREFIX);
  EndPaint(f, &ps);
}

LRESULT CALLBACK Procedure(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: SurCreation(f); return 0;
    case WM_COMMAND: SurCommande(LOWORD(w), HIWORD(w)); return 0;
    case WM_TIMER:
      // The question timer works even during a job; the two-second refresh is skipped then, so the
      // list and status stay as they were until the job ends.
      if (w == MinuterieQuestion) {
        Question();
      } else if (!bt.travail.occupe) {
        int change = LireEtat();
        ActualiserAppareils();
        if (change) ActiverBoutons();
        Repeindre();
      }
      return 0;
    case WM_PAINT: Peindre(f); return 0;
    case WM_DESTROY:
      KillTimer(f, MinuterieEtat);
      KillTimer(f, MinuterieQuestion);
      LibererPolicesPage(&bt.titre, &bt.etiquettes, &bt.police);
      // With the handles cleared, a job that outlives the window no longer posts to it. The record
      // itself stays valid because it is a global.
      bt.fenetre = nullptr;
      bt.travail.fenetre = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      if (message == MessageFinTravail) {
        // Cleared first, since ActiverBoutons reads it and would otherwise leave the buttons
        // disabled. The job has finished writing bt.etatTravail when it posts this message, so the
        // copy below takes a complete text.
        bt.travail.occupe = 0;
        CopierBorne(bt.etat, sizeof bt.etat, bt.etatTravail);
        LireEtat();
        ActualiserAppareils();
        ActiverBoutons();
        SetFocus(Element(IdAppareils));
        Repeindre();
        return 0;
      }
  }
  return DefWindowProcA(f, message, w, l);
}

}  // namespace

Bluetooth *EtatBluetooth(void) { return &bt; }

// Resets the global record so that the window can be opened again in the same process. This must
// come before CreerFenetre: WM_CREATE is handled inside that call and may already start a scan
// through bt.travail. Returns null if the class cannot be registered.
HWND OuvrirBluetooth(HINSTANCE instance) {
  bt.fenetre = nullptr;
  bt.etatAdaptateur = 0;
  bt.nombre = 0;
  bt.etat[0] = 0;
  bt.question = 0;
  bt.travail.occupe = 0;
  bt.travail.etat = bt.etat;
  bt.travail.tailleEtat = sizeof bt.etat;
  bt.travail.activerBoutons = ActiverBoutons;
  if (!EnregistrerClasseProgramme(instance, Classe, Procedure)) return nullptr;
  return CreerFenetre(Classe, "Bluetooth", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 330, 100, 620, 500, nullptr,
                      nullptr, instance);
}

void TraiterMessageBluetooth(MSG *m) {
  // Enter in the device list becomes the Relier command and is kept from the dialog handling. It
  // is posted, so SurCommande sees it on a later turn of the loop and applies its busy test.
  if (m->message == WM_KEYDOWN && m->wParam == VK_RETURN && bt.fenetre && m->hwnd == Element(IdAppareils)) {
    PostMessageA(bt.fenetre, WM_COMMAND, IdRelier, 0);
    return;
  }
  TraiterMessageDialogue(bt.fenetre, m);
}

// Returns 1 when the window cannot be opened. GetMessageA gives 0 for WM_QUIT and -1 for an error,
// and both end the loop.
int ExecuterBluetooth(HINSTANCE instance) {
  HWND f = OuvrirBluetooth(instance);
  if (!f) return 1;
  ShowWindow(f, SW_SHOW);
  UpdateWindow(f);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) TraiterMessageBluetooth(&m);
  // The call in progress is never cut, nor the C runtime torn down under it.
  AttendreTravail(&bt.travail);
  return 0;
}
