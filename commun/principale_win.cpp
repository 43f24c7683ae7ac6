// The main window of a program: its class, its record, its message loop and the station's locator
// it starts from.
#include "commun_interne.h"

void EnregistrerClasse(HINSTANCE instance, const char *classe, WNDPROC procedure, int couleurFond, HCURSOR curseur) {
  WNDCLASSA wc = {};
  // Window tests open the window again in the same process: the class stays the first one.
  if (GetClassInfoA(instance, classe, &wc)) return;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = curseur;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(couleurFond + 1));
  wc.lpszClassName = classe;
  RegisterClassA(&wc);
}

HWND OuvrirFenetre(HINSTANCE instance, const char *classe, const char *titre, int x, int y, int largeur, int hauteur,
                   HMENU menu, void *etat, int affichage) {
  HWND fenetre = CreateWindowExA(0, classe, Traduire(titre), WS_OVERLAPPEDWINDOW, x, y, largeur, hauteur, nullptr,
                                 menu, instance, etat);
  if (!fenetre) return nullptr;
  ShowWindow(fenetre, affichage);
  UpdateWindow(fenetre);
  return fenetre;
}

void TraiterMessage(HWND fenetre, int commandeEntree, const MSG *m) {
  // Enter in a field arrives as the program's command from that field.
  if (commandeEntree && m->message == WM_KEYDOWN && m->wParam == VK_RETURN && IsChild(fenetre, m->hwnd)) {
    SendMessageA(fenetre, WM_COMMAND, MAKEWPARAM(commandeEntree, 0), reinterpret_cast<LPARAM>(m->hwnd));
    return;
  }
  TranslateMessage(m);
  DispatchMessageA(m);
}

int BoucleMessages(HWND fenetre, int commandeEntree) {
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) TraiterMessage(fenetre, commandeEntree, &m);
  return static_cast<int>(m.wParam);
}

void *LierEtat(HWND fenetre, UINT message, LPARAM l) {
  if (message == WM_NCCREATE) {
    void *etat = reinterpret_cast<CREATESTRUCTA *>(l)->lpCreateParams;
    SetWindowLongPtrA(fenetre, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(etat));
    return etat;
  }
  return EtatLie(fenetre);
}

void *EtatLie(HWND fenetre) { return reinterpret_cast<void *>(GetWindowLongPtrA(fenetre, GWLP_USERDATA)); }

int LireLocatorStation(char *locator, int taille) {
  if (!locator || taille <= 0) return 0;
  GetPrivateProfileStringA("Radio", "Locator", "", locator, static_cast<DWORD>(taille), "quilor.ini");
  NettoyerAscii(locator);
  return LocatorValide(locator);
}

int EnregistrerClasseProgramme(HINSTANCE instance, const char *classe, WNDPROC procedure, HBRUSH fond, UINT style) {
  WNDCLASSA c = {};
  c.style = style;
  c.lpfnWndProc = procedure;
  c.hInstance = instance;
  c.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
  c.hCursor = LoadCursor(nullptr, IDC_ARROW);
  c.hbrBackground = fond;
  c.lpszClassName = classe;
  // Window tests open a program's window again in the same process.
  return RegisterClassA(&c) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void TraiterMessageDialogue(HWND dialogue, MSG *m) {
  if (dialogue && IsDialogMessageA(dialogue, m)) return;
  TranslateMessage(m);
  DispatchMessageA(m);
}

int BoucleDialogue(HWND fenetre, HWND (*dialogue)(HWND fenetre, const MSG *m)) {
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) TraiterMessageDialogue(dialogue ? dialogue(fenetre, &m) : fenetre, &m);
  return static_cast<int>(m.wParam);
}
