// wifi's window: the radio state polled every two seconds, the scan and the connection run as
// the program's single background job on buffers of their own.
#include <stdio.h>
#include <string.h>

#include <string>

#include "commun.h"
#include "ecrire_texte.h"
#include "wifi.h"

namespace {

const char Classe[] = "SansFil";
const UINT_PTR Minuterie = 1;

// Program-level: a job still running when the window closes only touches this record.
Wifi wifi;

// The step through void (*)(void) avoids the compiler's warning about unrelated function types.
// Callers test the result for null before they use it.
template <class F>
F Fonction(const char *nom) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(FonctionQuilor(nom)));
}

HWND Element(int id) { return GetDlgItem(wifi.fenetre, id); }

// Unlike memset, SecureZeroMemory is not dropped by the optimiser when nothing reads the buffer
// afterwards.
void Effacer(void *p, size_t n) { SecureZeroMemory(p, n); }

// State 1 allows a search or a connection, state 2 a connection or a disconnection; a running job
// disables all three buttons. Call it after any change of etatRadio or of the busy flag.
void ActiverBoutons(void) {
  bool libre = !wifi.travail.occupe;
  EnableWindow(Element(IdChercher), libre && wifi.etatRadio == 1);
  EnableWindow(Element(IdConnecter), libre && (wifi.etatRadio == 1 || wifi.etatRadio == 2));
  EnableWindow(Element(IdDeconnecter), libre && wifi.etatRadio == 2);
}

// Returns whether the state number changed, not the text, which is refreshed in both cases. A
// missing function counts as state 0 with an empty text.
int LireEtat(void) {
  QlrTexteFn etat = Fonction<QlrTexteFn>("QlrWifiEtat");
  char texte[161] = "";
  int e = etat ? etat(texte, 160) : 0;
  // The array has one byte more than the length given to the call, so this NUL fits even after 160
  // bytes of text.
  texte[160] = 0;
  snprintf(wifi.texteRadio, sizeof wifi.texteRadio, "%s", texte);
  int avant = wifi.etatRadio;
  wifi.etatRadio = e;
  return avant != e;
}

// Runs on the job's thread, so it fills only the Travail buffers and leaves the list and the shown
// status to FinTravail, which its final message number 1 triggers.
DWORD WINAPI Chercher(LPVOID) {
  QlrSansArgumentFn cherche = Fonction<QlrSansArgumentFn>("QlrWifiCherche");
  int n = cherche ? cherche() : -1;
  wifi.nombreTravail = 0;
  if (n == -2) {
    CopierBorne(wifi.etatTravail, sizeof wifi.etatTravail, "Recherche impossible : déconnectez-vous d'abord.");
  } else if (n < 0) {
    CopierBorne(wifi.etatTravail, sizeof wifi.etatTravail, "Aucune radio Wi-Fi.");
  } else {
    // With n = 40 only the first 32 networks are read. A negative answer ends the list early, and
    // the text then counts the records kept, not n.
    for (int i = 0; i < n && i < ReseauxMax; i++) {
      QlrWifiReseauFn reseau = Fonction<QlrWifiReseauFn>("QlrWifiReseau");
      ReseauWifi &r = wifi.reseauxTravail[wifi.nombreTravail];
      // Clears what an earlier scan left in this record before the call fills it.
      r = ReseauWifi{};
      int k = reseau ? reseau(i, r.ssid, 33, &r.dbm, &r.canal) : -1;
      if (k < 0) break;
      r.securite = k;
      wifi.nombreTravail++;
    }
    CopierBorne(wifi.etatTravail, sizeof wifi.etatTravail, TexteTrouves(wifi.nombreTravail).c_str());
  }
  PostMessageA(wifi.fenetre, MessageFinTravail, 1, 0);
  return 0;
}

// Runs on the job's thread and owns nomTravail and motDePasse until it posts message number 2.
DWORD WINAPI Connecter(LPVOID) {
  QlrWifiConnecteFn connecte = Fonction<QlrWifiConnecteFn>("QlrWifiConnecte");
  char etat[EtatTravailTaille + 1];
  memcpy(etat, wifi.etatTravail, sizeof wifi.etatTravail);
  if (connecte) {
    connecte(wifi.nomTravail, wifi.motDePasse, etat, EtatTravailTaille);
    etat[EtatTravailTaille - 1] = 0;
  }
  // Must come before the end message: once FinTravail clears the busy flag, the window may put a
  // new password in this same buffer.
  Effacer(wifi.motDePasse, sizeof wifi.motDePasse);
  CopierBorne(wifi.etatTravail, sizeof wifi.etatTravail, etat);
  PostMessageA(wifi.fenetre, MessageFinTravail, 2, 0);
  return 0;
}

// Callers first check that no job runs, because a running one writes etatTravail too. The text is
// stored before the thread starts, since Connecter reads it straight away.
void Lancer(LPTHREAD_START_ROUTINE routine, const char *texte) {
  // The job starts from the start text, so a missing function leaves it.
  CopierBorne(wifi.etatTravail, sizeof wifi.etatTravail, Traduire(texte));
  LancerTravail(&wifi.travail, routine, Traduire(texte));
}

void Repeindre(void) { InvalidateRect(wifi.fenetre, nullptr, FALSE); }

// A name typed in the hidden-network field wins over the list selection. Both refusals return
// before the password field is read or emptied, so the user can correct the choice and try again.
// Call it only when idle: nomTravail and motDePasse belong to a running job.
void ConnecterReseau(void) {
  char cache[33] = "";
  GetWindowTextA(Element(IdCache), cache, sizeof cache);
  if (cache[0]) {
    snprintf(wifi.nomTravail, sizeof wifi.nomTravail, "%s", cache);
  } else {
    int s = static_cast<int>(SendMessageA(Element(IdReseaux), LB_GETCURSEL, 0, 0));
    // LB_GETCURSEL gives -1 when no row is selected.
    if (s < 0 || s >= wifi.nombre) {
      CopierBorne(wifi.etat, sizeof wifi.etat, Traduire("Choisissez d'abord un réseau dans la liste."));
      Repeindre();
      return;
    }
    std::string nom = NomReseau(wifi.reseaux[s]);
    if (nom.empty()) {
      CopierBorne(wifi.etat, sizeof wifi.etat, Traduire("Réseau caché : tapez son nom dans « Réseau caché »."));
      SetFocus(Element(IdCache));
      Repeindre();
      return;
    }
    // A name that fills all 33 bytes of ssid is cut to 32 here, to leave room for the NUL.
    snprintf(wifi.nomTravail, sizeof wifi.nomTravail, "%s", nom.c_str());
  }
  // At most 71 bytes and the NUL are copied; the field is then emptied, so the job's buffer is the
  // copy left to wipe.
  GetWindowTextA(Element(IdMotDePasse), wifi.motDePasse, 72);
  SetWindowTextA(Element(IdMotDePasse), "");
  char debut[100];
  snprintf(debut, sizeof debut, Traduire("Connexion à « %s »..."), wifi.nomTravail);
  Lancer(Connecter, debut);
  // A job that could not start leaves no password behind.
  if (!wifi.travail.occupe) Effacer(wifi.motDePasse, sizeof wifi.motDePasse);
}

// Runs on the window's thread. Copying the job's buffers here, after the job has finished with
// them, keeps a half-filled scan out of the list and out of ConnecterReseau.
void FinTravail(WPARAM numero) {
  wifi.travail.occupe = 0;
  CopierBorne(wifi.etat, sizeof wifi.etat, wifi.etatTravail);
  if (numero == 1) {
    wifi.nombre = wifi.nombreTravail;
    memcpy(wifi.reseaux, wifi.reseauxTravail, sizeof wifi.reseaux);
    HWND liste = Element(IdReseaux);
    SendMessageA(liste, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < wifi.nombre; i++) AjouterLigne(liste, LigneReseau(wifi.reseaux[i]).c_str());
    if (wifi.nombre) SendMessageA(liste, LB_SETCURSEL, 0, 0);
    // Row 0 is selected, so its protection decides the focus: 1, 2 and 7 (WPA2, WPA3 or both) go
    // to the password field, while an open network (0) or an empty list (-1) goes to the list.
    int s = wifi.nombre ? wifi.reseaux[0].securite : -1;
    SetFocus(Element(s == 1 || s == 2 || s == 7 ? IdMotDePasse : IdReseaux));
  }
  // The job may have changed the radio state, so it is read again before the buttons that depend
  // on it.
  LireEtat();
  ActiverBoutons();
  Repeindre();
}

void SurCommande(int id, int notification) {
  // 2 is IDCANCEL, which dialog handling sends for Escape. Closing comes before the busy test, so
  // it works during a job.
  if (id == IdFermer || id == 2) {
    DestroyWindow(wifi.fenetre);
    return;
  }
  // A double-click on the list still arrives while the buttons are disabled, so the flag is tested
  // here as well.
  if (wifi.travail.occupe) return;
  switch (id) {
    case IdChercher: Lancer(Chercher, "Recherche des réseaux proches..."); break;
    case IdConnecter: ConnecterReseau(); break;
    case IdReseaux:
      if (notification == LBN_DBLCLK) ConnecterReseau();
      break;
    case IdDeconnecter: {
      QlrSansArgumentFn d = Fonction<QlrSansArgumentFn>("QlrWifiDeconnecte");
      if (d) d();
      CopierBorne(wifi.etat, sizeof wifi.etat, Traduire("Déconnecté."));
      LireEtat();
      ActiverBoutons();
      Repeindre();
      break;
    }
  }
}

HWND Controle(const char *classe, const char *texte, DWORD style, DWORD etendu, int x, int y, int l, int h, int id) {
  return CreerFenetrePolice(wifi.fenetre, etendu, classe, texte, style, x, y, l, h, id, wifi.etiquettes);
}

// The handle is stored first because Controle and Element use it before CreateWindowExA has
// returned, and the fonts are made before the controls that take them. The order of creation is
// also the Tab order.
void SurCreation(HWND f) {
  wifi.fenetre = f;
  wifi.travail.fenetre = f;
  CreerPolicesPage(&wifi.titre, &wifi.etiquettes, &wifi.police, 16, 600);
  RECT c;
  GetClientRect(f, &c);
  int W = c.right, H = c.bottom;
  Controle("LISTBOX", "", WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, WS_EX_CLIENTEDGE, 24, 118, W - 48, 186, IdReseaux);
  Controle("EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, WS_EX_CLIENTEDGE, 140, 314, 260, 26, IdMotDePasse);
  HWND cache = Controle("EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 140, 348, 260, 26, IdCache);
  // 32 characters and a NUL fill the 33-byte buffers of ConnecterReseau exactly.
  SendMessageA(cache, EM_LIMITTEXT, 32, 0);
  Controle("BUTTON", "Chercher", WS_TABSTOP, 0, 20, H - 44, 110, 30, IdChercher);
  Controle("BUTTON", "Se connecter", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 140, H - 44, 130, 30, IdConnecter);
  Controle("BUTTON", "Se déconnecter", WS_TABSTOP, 0, 280, H - 44, 140, 30, IdDeconnecter);
  Controle("BUTTON", "Fermer", WS_TABSTOP, 0, W - 116, H - 44, 96, 30, IdFermer);
  LireEtat();
  ActiverBoutons();
  SetTimer(f, Minuterie, 2000, nullptr);
  // State 2 starts no scan, as the search asks for a disconnection first.
  if (wifi.etatRadio == 1) Lancer(Chercher, "Recherche des réseaux proches...");
  else if (wifi.etatRadio == 0)
    CopierBorne(wifi.etat, sizeof wifi.etat, Traduire("Cet ordinateur n'a pas encore de radio Wi-Fi utilisable par le système."));
}

void Peindre(HWND f) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f, &ps);
  RECT c;
  GetClientRect(f, &c);
  int W = c.right, H = c.bottom;
  // The bottom 58 pixels stay in the window's own background, behind the row of buttons.
  RECT blanc = {0, 0, W, H - 58};
  FillRect(dc, &blanc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  EcrireCouleur(dc, 24, 16, wifi.titre, RGB(30, 50, 135), "Wi-Fi");
  RECT trait = {24, 48, W - 24, 49};
  HBRUSH b = CreateSolidBrush(RGB(214, 223, 235));
  FillRect(dc, &trait, b);
  DeleteObject(b);
  COLORREF couleur = wifi.etatRadio == 2 ? RGB(16, 137, 62) : wifi.etatRadio == 1 ? RGB(196, 120, 0) : RGB(140, 140, 140);
  HBRUSH point = CreateSolidBrush(couleur);
  HGDIOBJ ab = SelectObject(dc, point), as = SelectObject(dc, GetStockObject(NULL_PEN));
  Ellipse(dc, 26, 66, 42, 82);
  // The old brush and pen go back first, since a brush still selected in a device context must not
  // be deleted.
  SelectObject(dc, ab);
  SelectObject(dc, as);
  DeleteObject(point);
  EcrireCouleur(dc, 52, 63, wifi.police, couleur, wifi.texteRadio);
  EcrireCouleur(dc, 24, 98, wifi.etiquettes, RGB(96, 96, 96), "Réseaux proches");
  EcrireCouleur(dc, 24, 318, wifi.etiquettes, RGB(96, 96, 96), "Mot de passe :");
  EcrireCouleur(dc, 24, 352, wifi.etiquettes, RGB(96, 96, 96), "Réseau caché :");
  SelectObject(dc, wifi.etiquettes);
  SetTextColor(dc, RGB(20, 20, 20));
  RECT r = {24, 386, W - 24, H - 64};
  DessinerTexteRect(dc, Traduire(wifi.etat), -1, &r, DT_WORDBREAK | DT_NOPREFIX);
  EndPaint(f, &ps);
}

LRESULT CALLBACK Procedure(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: SurCreation(f); return 0;
    case WM_COMMAND: SurCommande(LOWORD(w), HIWORD(w)); return 0;
    case WM_TIMER:
      // The buttons are touched only when the state number changed, but the repaint is
      // unconditional because the radio text can change alone.
      if (LireEtat()) ActiverBoutons();
      Repeindre();
      return 0;
    case WM_PAINT: Peindre(f); return 0;
    case WM_DESTROY:
      KillTimer(f, Minuterie);
      // A running connection still reads the password: the job wipes it after its call.
      if (!wifi.travail.occupe) Effacer(wifi.motDePasse, sizeof wifi.motDePasse);
      LibererPolicesPage(&wifi.titre, &wifi.etiquettes, &wifi.police);
      // Null from here on, which TraiterMessageWifi tests before it looks up a field.
      wifi.fenetre = nullptr;
      wifi.travail.fenetre = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      if (message == MessageFinTravail) {
        FinTravail(w);
        return 0;
      }
  }
  return DefWindowProcA(f, message, w, l);
}

}  // namespace

Wifi *EtatWifi(void) { return &wifi; }

// Resets the shared record so that one process can open the window several times. The busy flag is
// cleared without waiting, so a job from an earlier window must have ended before this call.
HWND OuvrirWifi(HINSTANCE instance) {
  wifi.fenetre = nullptr;
  wifi.etatRadio = 0;
  wifi.nombre = 0;
  wifi.etat[0] = 0;
  wifi.travail.occupe = 0;
  // The job code receives the window's status buffer here, which is how the start text appears
  // before the job ends.
  wifi.travail.etat = wifi.etat;
  wifi.travail.tailleEtat = sizeof wifi.etat;
  wifi.travail.activerBoutons = ActiverBoutons;
  if (!EnregistrerClasseProgramme(instance, Classe, Procedure)) return nullptr;
  return CreateWindowExA(0, Classe, Traduire("Wi-Fi"), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 340, 110, 600, 530,
                         nullptr, nullptr, instance, nullptr);
}

void TraiterMessageWifi(MSG *m) {
  if (m->message == WM_KEYDOWN && m->wParam == VK_RETURN && wifi.fenetre &&
      (m->hwnd == Element(IdMotDePasse) || m->hwnd == Element(IdReseaux) || m->hwnd == Element(IdCache))) {
    if (!wifi.travail.occupe) ConnecterReseau();
    return;
  }
  TraiterMessageDialogue(wifi.fenetre, m);
}

// The radio test runs to its end before the window is created, and the window then opens as usual.
// Returns 1 only if the window could not be created.
int ExecuterWifi(HINSTANCE instance, const char *ligne) {
  if (ligne && strstr(ligne, "radio-essai")) {
    QlrWifiRadioEssaiFn essai = Fonction<QlrWifiRadioEssaiFn>("QlrWifiRadioEssai");
    if (essai) essai(PortRadioEssai(ligne).c_str());
  }
  HWND f = OuvrirWifi(instance);
  if (!f) return 1;
  ShowWindow(f, SW_SHOW);
  UpdateWindow(f);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) TraiterMessageWifi(&m);
  // The call in progress is never cut, nor the C runtime torn down under it.
  AttendreTravail(&wifi.travail);
  return 0;
}
