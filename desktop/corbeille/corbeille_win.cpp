// corbeille: the recycle bin's window, and its console sub-commands when it has a command line.
#include <windows.h>

#include <commctrl.h>
#include <string.h>

#include "commun.h"
#include "corbeille_logique.h"
#include "listes.h"

namespace {

const char Classe[] = "Corbeille";
const char Titre[] = "Corbeille";
enum { IdListe = 10, IdRestaurer = 11, IdDetruire = 12, IdVider = 13, IdFermer = 14 };
const UINT_PTR Minuterie = 1;

// State of the single window. Row i of the list shows table[i], so the rows, table and nombre
// change together, in Remplir.
struct FenetreCorbeille {
  HWND fenetre, liste, resume, vider;
  HFONT titre, police;
  ElementCorbeille table[CorbeilleMax];
  int nombre;
};

// Looked up at each use.
FonctionsCorbeille Fonctions() {
  // Has no initialiser, so a field added to FonctionsCorbeille needs its lookup here too, or it
  // would hold an arbitrary pointer.
  FonctionsCorbeille f;
  f.liste = FonctionBureau<QlrCorbeilleFn>("QlrCorbeille");
  f.restaure = FonctionBureau<QlrCorbeilleActionFn>("QlrCorbeilleRestaure");
  f.detruit = FonctionBureau<QlrCorbeilleActionFn>("QlrCorbeilleDetruit");
  f.vide = FonctionBureau<QlrCorbeilleVideFn>("QlrCorbeilleVide");
  f.jette = FonctionBureau<QlrCorbeilleJetteFn>("QlrCorbeilleJette");
  f.efface = FonctionBureau<QlrEffaceFn>("QlrEfface");
  return f;
}

// The ecrire callback of CommandeCorbeille, with an unused context. Bytes go out unchanged, so the
// texts must carry their own "\r\n".
void EcrireSortie(void *, const char *texte) {
  DWORD ecrit;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), texte, (DWORD)strlen(texte), &ecrit, nullptr);
}

// Reads the bin again and rebuilds everything that depends on it: table, rows, summary and the
// state of the emptying button. The rows are deleted first, which also drops the selection.
void Remplir(FenetreCorbeille *f) {
  FonctionsCorbeille fonctions = Fonctions();
  f->nombre = ChargerCorbeille(&fonctions, f->table);
  SendMessageA(f->liste, LVM_DELETEALLITEMS, 0, 0);
  for (int i = 0; i < f->nombre; i++) {
    const ElementCorbeille *e = &f->table[i];
    char dossier[260], date[40], taille[40];
    DossierElement(e->chemin, dossier, sizeof dossier);
    DateCorbeille(e->supprime, date, sizeof date);
    // A folder shows the word in place of a size.
    if (e->dossier)
      strcpy(taille, "dossier");
    else
      TailleCorbeille(e->taille, taille, sizeof taille);
    int ligne = InsererLigne(f->liste, i, NomElement(e->chemin), i);
    DefinirCellule(f->liste, ligne, 1, dossier);
    DefinirCellule(f->liste, ligne, 2, date);
    DefinirCellule(f->liste, ligne, 3, taille);
  }
  char resume[600];
  ResumeCorbeille(f->table, f->nombre, resume, sizeof resume);
  DefinirTexte(f->resume, resume);
  // Nothing to empty in an empty bin; Agir checks the count again for itself.
  EnableWindow(f->vider, f->nombre > 0);
}

// Searching from -1 starts before the first row, and the list allows one selected row at most. The
// bounds check keeps the index within the loaded entries; without a usable selection the user is
// told so and -1 comes back.
int Selection(FenetreCorbeille *f) {
  int i = (int)SendMessageA(f->liste, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
  if (i < 0 || i >= f->nombre) {
    MessageBoxA(f->fenetre, Traduire("Choisissez d'abord un élément dans la liste."), Traduire(Titre), MB_ICONINFORMATION);
    return -1;
  }
  return i;
}

void MontrerErreur(FenetreCorbeille *f, const ElementCorbeille *e, int code) {
  char texte[800];
  wsprintfA(texte, Traduire("%s\n\n%s (erreur %d)"), e->chemin, Traduire(TexteErreurCorbeille(code)), code);
  MessageBoxA(f->fenetre, Traduire(texte), Traduire(Titre), MB_ICONWARNING);
}

// Closing returns at once; emptying and destroying ask first. Once the library has been asked to
// change the bin, Remplir follows whatever the answer, so the list shows what is really left.
void Agir(FenetreCorbeille *f, int commande) {
  if (commande == IdFermer || commande == IDCANCEL) {
    DestroyWindow(f->fenetre);
    return;
  }
  if (commande == IdVider) {
    if (f->nombre <= 0) return;
    char question[400];
    // The plural starts at 2, so one entry reads "1 élément".
    wsprintfA(question,
              Traduire("Vider la Corbeille ?\n\nSes %d élément%s seront recouverts sur le disque : ils ne pourront plus "
                       "être retrouvés, par aucun moyen."),
              f->nombre, f->nombre >= 2 ? "s" : "");
    // MB_DEFBUTTON2 puts the default on No, so a hasty Enter destroys nothing.
    if (MessageBoxA(f->fenetre, Traduire(question), Traduire(Titre), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      return;
    // The call runs on the window's own thread, which handles no messages until it returns; the
    // wait cursor covers that time.
    HCURSOR avant = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    FonctionsCorbeille fonctions = Fonctions();
    if (fonctions.vide) fonctions.vide();
    SetCursor(avant);
    Remplir(f);
    return;
  }
  if (commande != IdRestaurer && commande != IdDetruire) return;
  int i = Selection(f);
  if (i < 0) return;
  // A copy, not a reference: a message box runs its own message loop, where the timer can call
  // Remplir and rewrite the table. The entry destroyed must be the one named in the question.
  const ElementCorbeille e = f->table[i];
  if (commande == IdDetruire) {
    char question[600];
    wsprintfA(question,
              Traduire("Supprimer définitivement « %s » ?\n\nSon contenu sera recouvert sur le disque : il ne pourra "
                       "plus être retrouvé, par aucun moyen."),
              NomElement(e.chemin));
    if (MessageBoxA(f->fenetre, Traduire(question), Traduire(Titre), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      return;
  }
  FonctionsCorbeille fonctions = Fonctions();
  QlrCorbeilleActionFn action = commande == IdRestaurer ? fonctions.restaure : fonctions.detruit;
  // 50 stands for a missing function, the same code the console commands give in that case. The
  // cast fixes the sign of the letter whether char is signed or not.
  int code = action ? action((signed char)e.lettre, e.numero) : 50;
  if (code != 0) MontrerErreur(f, &e, code);
  Remplir(f);
}

// Places the controls once, from the client size; the window has no sizing border, so they need no
// later layout. f->fenetre must be set before the call.
void SurCreation(FenetreCorbeille *f) {
  RECT r;
  GetClientRect(f->fenetre, &r);
  int W = r.right, H = r.bottom;
  // A negative height asks for that character height in pixels, without the internal leading.
  f->titre = CreateFontA(-22, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Segoe UI");
  f->police = CreateFontA(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Segoe UI");
  HINSTANCE instance = GetModuleHandleA(nullptr);
  // From 56 down to H - 92, which leaves 8 pixels above the summary at H - 84.
  f->liste = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 16, 56,
                             W - 32, H - 148, f->fenetre, (HMENU)IdListe, instance, nullptr);
  // The first value is a mask: only the full-row bit changes, other extended styles stay.
  SendMessageA(f->liste, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  AjouterColonne(f->liste, 0, "Nom", 230, 0);
  AjouterColonne(f->liste, 1, "Emplacement d'origine", 330, 0);
  AjouterColonne(f->liste, 2, "Supprimé le", 150, 0);
  AjouterColonne(f->liste, 3, "Taille", 100, 1);
  f->resume = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 18, H - 84, W - 36, 34, f->fenetre, nullptr,
                              instance, nullptr);
  // Gaps of 10 pixels: 16 + 110 + 10 = 136, then 136 + 200 + 10 = 346. The last button keeps 16
  // pixels to the right edge.
  struct Bouton {
    const char *texte;
    int id, x, largeur;
    DWORD style;
  } boutons[] = {{"Restaurer", IdRestaurer, 16, 110, BS_PUSHBUTTON},
                 {"Supprimer définitivement", IdDetruire, 136, 200, BS_PUSHBUTTON},
                 {"Vider la Corbeille", IdVider, 346, 160, BS_PUSHBUTTON},
                 {"Fermer", IdFermer, W - 112, 96, BS_DEFPUSHBUTTON}};
  for (const Bouton &b : boutons) {
    HWND h = CreateWindowExA(0, "BUTTON", Traduire(b.texte), WS_CHILD | WS_VISIBLE | WS_TABSTOP | b.style, b.x, H - 44,
                             b.largeur, 30, f->fenetre, (HMENU)(INT_PTR)b.id, instance, nullptr);
    SendMessageA(h, WM_SETFONT, (WPARAM)f->police, 0);
    // The one button whose handle is kept, because Remplir enables and disables it.
    if (b.id == IdVider) f->vider = h;
  }
  SendMessageA(f->liste, WM_SETFONT, (WPARAM)f->police, 0);
  SendMessageA(f->resume, WM_SETFONT, (WPARAM)f->police, 0);
  // Comes after the controls, since it writes to the list, the summary and the button.
  Remplir(f);
  SetTimer(f->fenetre, Minuterie, 3000, nullptr);
}

// BeginPaint validates the area; without it WM_PAINT would keep coming back. The earlier font is
// selected again before EndPaint, so titre is free to be deleted later.
void SurPeinture(FenetreCorbeille *f) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f->fenetre, &ps);
  HGDIOBJ avant = SelectObject(dc, f->titre);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(30, 50, 135));
  DessinerTraduit(dc, 18, 14, Titre);
  SelectObject(dc, avant);
  EndPaint(f->fenetre, &ps);
}

LRESULT CALLBACK FenetreProc(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  FenetreCorbeille *f = AttacherEtat<FenetreCorbeille>(fenetre, message, l);
  switch (message) {
    case WM_CREATE:
      SurCreation(f);
      return 0;
    case WM_PAINT:
      SurPeinture(f);
      return 0;
    // Every three seconds the entries are only counted. The list is rebuilt when their number
    // differs, so an unchanged bin keeps its selection and scroll position.
    case WM_TIMER: {
      FonctionsCorbeille fonctions = Fonctions();
      if (CompterCorbeille(&fonctions) != f->nombre) Remplir(f);
      return 0;
    }
    case WM_COMMAND:
      Agir(f, LOWORD(w));
      return 0;
    case WM_DESTROY:
      KillTimer(fenetre, Minuterie);
      DeleteObject(f->titre);
      DeleteObject(f->police);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

}  // namespace

// With a command line no window is made: the command's exit code becomes that of the process.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int affichage) {
  if (ligne && ligne[0]) {
    FonctionsCorbeille fonctions = Fonctions();
    return CommandeCorbeille(ligne, &fonctions, EcrireSortie, nullptr);
  }
  // The list view class must be registered before SurCreation creates the list.
  INITCOMMONCONTROLSEX cc = {sizeof cc, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&cc);
  if (!EnregistrerClasseProgramme(instance, Classe, FenetreProc, (HBRUSH)(COLOR_WINDOW + 1))) return 1;
  // Static because the window keeps using it through messages, and because the table takes about
  // 70 KB, better kept off the stack. It also starts zeroed.
  static FenetreCorbeille f;
  HWND fenetre = CreateWindowExA(0, Classe, Traduire(Titre), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 190, 80, 880, 520,
                                 nullptr, nullptr, instance, &f);
  if (!fenetre) return 1;
  ShowWindow(fenetre, affichage);
  UpdateWindow(fenetre);
  return BoucleDialogue(fenetre);
}
