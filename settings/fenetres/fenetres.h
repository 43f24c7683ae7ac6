/* fenetres: the window helpers shared by the settings, desktop and installation programs: control
   creators that translate their text, a list-box filler, the consent query, the starter of a
   program's single background job, a framed white area, the flicker-free paint frame and the
   status-line setter. The rules they apply are pure functions, tested on every target. */
#ifndef QUILOR_FENETRES_H
#define QUILOR_FENETRES_H

/* 1 when a control of this class has its text translated: a class given as an atom (a pointer
   value of 0xFFFF or less) always; a named class unless it is "EDIT" or begins with "RICHEDIT"
   (both without regard to case). */
int ClasseTraduite(const char *classe);
/* Removes the trailing line feeds, carriage returns and spaces of a text, in place; any other
   character (a tab among them) ends the trimming. */
void RognerFin(char *texte);
/* Copies source into a buffer of taille bytes, cut at taille - 1 and always terminated. */
void CopierBorne(char *destination, int taille, const char *source);

enum {
  EtatTravailTaille = 220,  /* status buffer of the programs that start jobs */
  EtatPiloteTaille = 400,   /* cartelin's */
  EtatMessageTaille = 420   /* status buffer of AfficherMessage */
};

#if defined(_WIN32)
#include <windows.h>

#include <string>

/* The message a job posts to the main window when it ends, its number in wParam. */
const UINT MessageFinTravail = WM_APP + 1;

/* CreateWindowExA with exactly these arguments and a null creation parameter, the text translated
   by the rule of ClasseTraduite. Null on failure. */
HWND CreerFenetre(DWORD styleEtendu, const char *classe, const char *texte, DWORD style, int x, int y, int largeur,
                  int hauteur, HWND parent, HMENU idOuMenu, HINSTANCE instance);
/* The same with the extended style 0. */
HWND CreerFenetre(const char *classe, const char *texte, DWORD style, int x, int y, int largeur, int hauteur,
                  HWND parent, HMENU idOuMenu, HINSTANCE instance);
/* A visible child (WS_CHILD | WS_VISIBLE added) with the control id, the text translated by the same
   rule, then WM_SETFONT with police (no redraw). */
HWND CreerFenetrePolice(HWND parent, const char *classe, const char *texte, DWORD style, int x, int y, int largeur,
                        int hauteur, int id, HFONT police);
/* The same with an extended style. */
HWND CreerFenetrePolice(HWND parent, DWORD styleEtendu, const char *classe, const char *texte, DWORD style, int x,
                        int y, int largeur, int hauteur, int id, HFONT police);
/* The programs' "Segoe UI" font, ClearType, hauteur pixels for the characters, of weight graisse. */
HFONT PoliceSegoe(int hauteur, int graisse);
/* A settings page's three fonts: its title (22 pixels), its labels (14), both of normal weight,
   and a third of hauteur pixels and weight graisse. LibererPolicesPage deletes the three and
   empties them. */
void CreerPolicesPage(HFONT *titre, HFONT *etiquettes, HFONT *troisieme, int hauteur, int graisse);
void LibererPolicesPage(HFONT *titre, HFONT *etiquettes, HFONT *troisieme);
/* LB_ADDSTRING of the line, translated while translation is active unless the list box is
   owner-drawn without strings (then the pointer is its item data). Returns LB_ADDSTRING's answer. */
int AjouterLigne(HWND liste, const char *texte);
/* QlrReleve(question, NULL, 0) through the shared library handle; 0 when the library or the
   function is missing. */
int ReleveSimple(const char *question);

/* The program-level items of the single background job. The record outlives the window: a job
   still running when the window closes touches only it, and WinMain waits for it. */
struct Travail {
  int occupe;                   /* 1 from the start to the end message */
  char *etat;                   /* the program's status buffer */
  int tailleEtat;               /* EtatTravailTaille, or EtatPiloteTaille for cartelin */
  HWND fenetre;                 /* the main window, invalidated at the start */
  void (*activerBoutons)(void); /* sets every button's state from the program's state and occupe */
  /* Kept by LancerTravail. */
  LPTHREAD_START_ROUTINE routine;
  void *parametre;
  volatile LONG enCours;        /* 1 while the thread has not returned */
};
/* Starts the job: occupe = 1, the text into the status buffer, the buttons greyed, the window
   invalidated without erasing, then a thread on routine(parametre) whose handle is closed at
   once. When the thread cannot start: occupe = 0, "Le travail n'a pas pu commencer." in the
   status buffer and the buttons set again. */
void LancerTravail(Travail *travail, LPTHREAD_START_ROUTINE routine, const char *texte);
void LancerTravail(Travail *travail, LPTHREAD_START_ROUTINE routine, void *parametre, const char *texte);
/* Waits until a started job's thread has returned (WinMain, after the message loop). */
void AttendreTravail(Travail *travail);
/* Tests stand in for the thread start: null puts back CreateThread. */
typedef HANDLE (*CreationFil)(LPTHREAD_START_ROUTINE routine, void *parametre);
void DefinirCreationFil(CreationFil creation);

/* The pages' painting steps: a rectangle filled with one colour; a UTF-8 text at x, y in a font
   and colour, translated as EcrireTexte translates; a text in a rectangle with the DrawText
   format and DT_NOPREFIX (an "&" in a name is shown), returning its width. */
void RemplirCouleur(HDC dc, int x1, int y1, int x2, int y2, COLORREF couleur);
void EcrireCouleur(HDC dc, int x, int y, HFONT police, COLORREF couleur, const char *texte);
int EcrireCouleurRect(HDC dc, HFONT police, COLORREF couleur, const char *texte, RECT r, UINT format);
inline void EcrireCouleur(HDC dc, int x, int y, HFONT police, COLORREF couleur, const std::string &texte) {
  EcrireCouleur(dc, x, y, police, couleur, texte.c_str());
}
inline int EcrireCouleurRect(HDC dc, HFONT police, COLORREF couleur, const std::string &texte, RECT r, UINT format) {
  return EcrireCouleurRect(dc, police, couleur, texte.c_str(), r, format);
}

/* A white area whose 1-pixel frame RGB(205, 214, 226) lies one pixel outside rect. */
void CadreBlanc(HDC dc, const RECT *rect);
/* The whole WM_PAINT answer through a memory bitmap as large as the client area: dessiner paints
   everything into it (background first), then it is copied to the window. */
void PeindreDouble(HWND fenetre, void (*dessiner)(HWND fenetre, HDC dc));

/* The status line of AfficherMessage. */
struct LigneEtat {
  char texte[EtatMessageTaille];
  HWND fenetre;   /* the main window; null while it does not exist yet */
  RECT rect;      /* where the text is painted in its client area */
};
/* Stores the text (cut at 419 bytes, trailing line ends and spaces removed) and invalidates the
   status rectangle without erasing; while the main window does not exist the text is only stored. */
void AfficherMessage(LigneEtat *ligne, const char *texte);

#endif

#endif
