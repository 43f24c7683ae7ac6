// The window helpers. Each works on what the calling program hands it and keeps nothing.
#include <string.h>

#include <initializer_list>

#include "commun.h"
#include "ecrire_texte.h"
#include "fenetres.h"

namespace {

HANDLE CreerFilSysteme(LPTHREAD_START_ROUTINE routine, void *parametre) {
  return CreateThread(nullptr, 0, routine, parametre, 0, nullptr);
}

// Shared by the whole process and never null: DefinirCreationFil turns null into the system
// version, so LancerTravail calls it without a test.
CreationFil creationFil = CreerFilSysteme;

// Decides by class before translating, so the content of an edit field reaches the window exactly
// as the program gave it.
const char *TexteSelonClasse(const char *classe, const char *texte) {
  return ClasseTraduite(classe) ? Traduire(texte) : texte;
}

// The job's thread: the program's routine, then the mark that WinMain may return.
DWORD WINAPI FilTravail(LPVOID p) {
  // The routine's result is taken first and enCours is cleared last. After that store the record
  // is not touched again, so a waiting WinMain may go on.
  Travail *t = static_cast<Travail *>(p);
  DWORD r = t->routine(t->parametre);
  InterlockedExchange(&t->enCours, 0);
  return r;
}

}  // namespace

HWND CreerFenetre(DWORD styleEtendu, const char *classe, const char *texte, DWORD style, int x, int y, int largeur,
                  int hauteur, HWND parent, HMENU idOuMenu, HINSTANCE instance) {
  return CreateWindowExA(styleEtendu, classe, TexteSelonClasse(classe, texte), style, x, y, largeur, hauteur, parent,
                         idOuMenu, instance, nullptr);
}

HWND CreerFenetre(const char *classe, const char *texte, DWORD style, int x, int y, int largeur, int hauteur,
                  HWND parent, HMENU idOuMenu, HINSTANCE instance) {
  return CreerFenetre(0, classe, texte, style, x, y, largeur, hauteur, parent, idOuMenu, instance);
}

HWND CreerFenetrePolice(HWND parent, const char *classe, const char *texte, DWORD style, int x, int y, int largeur,
                        int hauteur, int id, HFONT police) {
  return CreerFenetrePolice(parent, 0, classe, texte, style, x, y, largeur, hauteur, id, police);
}

HWND CreerFenetrePolice(HWND parent, DWORD styleEtendu, const char *classe, const char *texte, DWORD style, int x,
                        int y, int largeur, int hauteur, int id, HFONT police) {
  // A child's id travels in the menu argument; widening it to INT_PTR first gives the integer the
  // size of a pointer before the cast.
  HWND f = CreateWindowExA(styleEtendu, classe, TexteSelonClasse(classe, texte), style | WS_CHILD | WS_VISIBLE, x, y,
                           largeur, hauteur, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                           nullptr);
  // The control does not take ownership of the font, so police must outlive it and be deleted by
  // the caller.
  if (f) SendMessageA(f, WM_SETFONT, reinterpret_cast<WPARAM>(police), 0);
  return f;
}

// The minus sign asks for the height of the characters instead of the whole cell with its internal
// leading. The caller owns the returned font.
HFONT PoliceSegoe(int hauteur, int graisse) {
  return CreateFontA(-hauteur, 0, 0, 0, graisse, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, "Segoe UI");
}

void CreerPolicesPage(HFONT *titre, HFONT *etiquettes, HFONT *troisieme, int hauteur, int graisse) {
  *titre = PoliceSegoe(22, FW_NORMAL);
  *etiquettes = PoliceSegoe(14, FW_NORMAL);
  *troisieme = PoliceSegoe(hauteur, graisse);
}

// To be called when no control still draws with these fonts. Since each handle is set to null, a
// second call deletes nothing twice.
void LibererPolicesPage(HFONT *titre, HFONT *etiquettes, HFONT *troisieme) {
  for (HFONT *p : {titre, etiquettes, troisieme}) {
    DeleteObject(*p);
    *p = nullptr;
  }
}

int AjouterLigne(HWND liste, const char *texte) {
  if (LangueActive()) {
    LONG_PTR style = GetWindowLongPtrA(liste, GWL_STYLE);
    // Either owner-draw flag without LBS_HASSTRINGS means that the list keeps the pointer itself;
    // a translated pointer would then replace the program's own value.
    bool sansTextes = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) && !(style & LBS_HASSTRINGS);
    if (!sansTextes) texte = Traduire(texte);
  }
  return static_cast<int>(SendMessageA(liste, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texte)));
}

int ReleveSimple(const char *question) {
  QlrCommandeFn releve = reinterpret_cast<QlrCommandeFn>(reinterpret_cast<void (*)(void)>(FonctionQuilor("QlrReleve")));
  return releve ? releve(question, nullptr, 0) : 0;
}

void LancerTravail(Travail *t, LPTHREAD_START_ROUTINE routine, void *parametre, const char *texte) {
  // Set before activerBoutons runs, because that callback reads occupe to decide which buttons to
  // grey.
  t->occupe = 1;
  CopierBorne(t->etat, t->tailleEtat, texte);
  if (t->activerBoutons) t->activerBoutons();
  if (t->fenetre) InvalidateRect(t->fenetre, nullptr, FALSE);
  t->routine = routine;
  t->parametre = parametre;
  // Must precede the thread's creation. A short job could otherwise finish and write 0 first, and
  // a later 1 would make AttendreTravail wait forever.
  InterlockedExchange(&t->enCours, 1);
  HANDLE fil = creationFil(FilTravail, t);
  if (fil) {
    // Closing the handle does not stop the thread; its end is followed through enCours.
    CloseHandle(fil);
    return;
  }
  InterlockedExchange(&t->enCours, 0);
  t->occupe = 0;
  CopierBorne(t->etat, t->tailleEtat, "Le travail n'a pas pu commencer.");
  if (t->activerBoutons) t->activerBoutons();
}

void LancerTravail(Travail *t, LPTHREAD_START_ROUTINE routine, const char *texte) {
  LancerTravail(t, routine, nullptr, texte);
}

// The exchange of 0 for 0 is an atomic read. Sleep handles no window messages, so a job must post
// to this thread's windows: one that used SendMessage would block both sides.
void AttendreTravail(Travail *t) {
  while (InterlockedCompareExchange(&t->enCours, 0, 0)) Sleep(10);
}

void DefinirCreationFil(CreationFil creation) { creationFil = creation ? creation : CreerFilSysteme; }

// The right and bottom edges are excluded, so y2 = y1 + 1 draws a line one pixel high.
void RemplirCouleur(HDC dc, int x1, int y1, int x2, int y2, COLORREF couleur) {
  RECT r = {x1, y1, x2, y2};
  HBRUSH b = CreateSolidBrush(couleur);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// texte must not be null, as strlen reads it. The font and colour stay selected in the context
// after the call.
void EcrireCouleur(HDC dc, int x, int y, HFONT police, COLORREF couleur, const char *texte) {
  SelectObject(dc, police);
  SetTextColor(dc, couleur);
  EcrireTexte(dc, x, y, texte, static_cast<int>(strlen(texte)));
}

// The rectangle comes by value, so a change that the drawing makes to it does not reach the
// caller.
int EcrireCouleurRect(HDC dc, HFONT police, COLORREF couleur, const char *texte, RECT r, UINT format) {
  SelectObject(dc, police);
  SetTextColor(dc, couleur);
  DessinerTexteRect(dc, texte, -1, &r, format | DT_NOPREFIX);
  return LargeurTexte(dc, texte, -1);
}

void CadreBlanc(HDC dc, const RECT *r) {
  HPEN stylo = CreatePen(PS_SOLID, 1, RGB(205, 214, 226));
  HGDIOBJ avantStylo = SelectObject(dc, stylo);
  HGDIOBJ avantBrosse = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  // Rectangle leaves out its right and bottom edges: for 10 to 30 it receives 9 to 31, draws the
  // frame on 9 and 30, and fills 10 to 29.
  Rectangle(dc, r->left - 1, r->top - 1, r->right + 1, r->bottom + 1);
  // The old objects go back first, since a pen still selected in a context cannot be deleted.
  SelectObject(dc, avantBrosse);
  SelectObject(dc, avantStylo);
  DeleteObject(stylo);
}

void PeindreDouble(HWND fenetre, void (*dessiner)(HWND, HDC)) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(fenetre, &ps);
  RECT client;
  GetClientRect(fenetre, &client);
  HDC memoire = CreateCompatibleDC(dc);
  // Made from the window's context: a fresh memory context holds a one-pixel monochrome bitmap,
  // and an image made to match it would lose its colours.
  HBITMAP image = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ avant = SelectObject(memoire, image);
  dessiner(fenetre, memoire);
  BitBlt(dc, 0, 0, client.right, client.bottom, memoire, 0, 0, SRCCOPY);
  SelectObject(memoire, avant);
  DeleteObject(image);
  DeleteDC(memoire);
  // Pairs with BeginPaint, which marks the window as painted; without the pair WM_PAINT would keep
  // coming back.
  EndPaint(fenetre, &ps);
}

void AfficherMessage(LigneEtat *ligne, const char *texte) {
  // Cutting comes before trimming, so spaces that end up last because of the cut are removed as
  // well.
  CopierBorne(ligne->texte, sizeof ligne->texte, texte);
  RognerFin(ligne->texte);
  // Invalidating a null window would repaint the whole desktop.
  if (ligne->fenetre) InvalidateRect(ligne->fenetre, &ligne->rect, FALSE);
}
