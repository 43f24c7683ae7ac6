/* commun: the support library linked into every graphical program.
   Translation of the French UTF-8 texts through the platform library, translated controls and
   drawing in the program's fixed font, and the small parsers of the station programs.
   Texts are UTF-8; the window functions taking texts are the A ones (programs carry a UTF-8
   manifest), the drawing goes through UTF-16 because GDI's A functions decode cp1252 under Wine. */
#ifndef QUILOR_COMMUN_H
#define QUILOR_COMMUN_H

#include "quilor.h"

/* ---- Translation (every target) ---- */

/* 1 when translated texts are to be used, else 0; asked once per process. */
int LangueActive(void);
/* Forgets LangueActive's answer, so that its next call asks the platform again (after the
   language setting was written). */
void OublierLangueActive(void);
/* The translation of a French text, or the text itself (also for null, a resource number below
   65536, an empty text or one of 2048 bytes or more). A returned translation stays valid for the
   life of the process. */
const char *Traduire(const char *texte);
/* For drawing calls that take a counted text: translates only when *longueur covers exactly the
   whole text, and then sets *longueur to the byte length of the translation. */
const char *TraduireN(const char *texte, int *longueur);

/* ---- Parsers (every target) ---- */

/* Turns a text (UTF-8, code page 437 or Latin letters) into printable ASCII in place: accented
   letters lose their accent, other bytes become spaces; no leading or trailing spaces. */
void NettoyerAscii(char *texte);
/* Copies at most taille - 1 bytes of source (which need not be NUL-terminated), terminates the
   copy and cleans it with NettoyerAscii. */
void CopierNettoye(char *destination, int taille, const char *source, int longueur);
/* Reads a decimal number typed with a comma or a point ("14,074", " -12 "): 1 and *valeur set, or 0. */
int LireDecimal(const char *texte, double *valeur);
/* 1 for a valid 4- or 6-character Maidenhead locator, which it writes in its usual case
   ("jn36BM" -> "JN36bm"); else 0 (case changes made before the failing character stay). */
int LocatorValide(char *texte);
/* Writes a frequency in MHz with 3 to 6 decimals ("14.074", "7.100", "14.07415") into tampon
   (at least FormatMhzTaille bytes); returns the length written. A frequency that cannot be
   written in 15 characters (100000000 MHz or more, or not a number) gives an empty text. */
enum { FormatMhzTaille = 16 };
int FormatMhz(char *tampon, double mhz);

/* The ASCII letter a to z in upper case; every other byte as it is (accented letters too). */
char MajusculeAscii(char c);
/* MajusculeAscii applied to a whole text, in place. */
void MajusculesAscii(char *texte);

/* Cell of DessinerCellule: up to 190 bytes of text, padded with spaces up to 198 bytes, then NUL. */
enum { CelluleTexteMax = 190, CelluleMax = 198 };

#if defined(_WIN32)
#include <windows.h>

/* ---- The platform library quilor.dll ----
   Loaded by name at first need and kept; a failed load is tried again at the next need. */

/* The library's handle, or null when it cannot be loaded. */
HMODULE BibliothequeQuilor(void);
/* A function of the library, looked up now (null when the library or the function is missing). */
FARPROC FonctionQuilor(const char *nom);

/* QlrInfo(quoi, sortie, taille): nonzero when answered; else 0 and sortie empty. */
int QuilorInfo(int quoi, char *sortie, int taille);
/* QlrLancer(programme, arguments): nonzero when started; 0 when missing. */
int QuilorLancer(const char *programme, const char *arguments);
/* MajInfo: zeroes the record, sets its size and asks; info->taille is 0 when there is no information. */
void QuilorMajInfo(InfoMaj *info);
/* MajCommande(commande, reponse, taille): nonzero on success; 0 (reponse empty) when missing. */
int QuilorMajCommande(const char *commande, char *reponse, int taille);
/* Width in pixels of a UTF-8 text in the interface font; 7 pixels per character without the library. */
int LargeurTexteInterface(const char *texte);

/* ---- Controls ---- */

/* Child "BUTTON", 28 high, caption translated. */
HWND CreerBouton(HWND parent, const char *legende, int x, int y, int largeur, int id);
/* Child "STATIC", 20 high, no id, text translated. */
HWND CreerEtiquette(HWND parent, const char *texte, int x, int y, int largeur);
/* Child "EDIT" with a border, 26 high; its text is the user's data and never translated. */
HWND CreerSaisie(HWND parent, const char *texte, int x, int y, int largeur, int id);
/* Sets a window text, translated unless the window is an edit or rich-edit control. */
BOOL DefinirTexte(HWND fenetre, const char *texte);
/* Appends an item to a combo box, translated unless the combo box keeps values (owner-drawn without
   strings); returns the new item's index (CB_ERR or CB_ERRSPACE on failure). */
int AjouterChoix(HWND combo, const char *texte);

/* One entry of a menu bar: a menu of the bar (id 0), an item of the menu above it, or a separator
   (texte null). */
struct EntreeMenu {
  const char *texte;
  int id;
};
/* The menu bar of nombre entries, texts translated. */
HMENU CreerMenus(const EntreeMenu *entrees, int nombre);

/* ---- Drawing ---- */

/* The program's fixed font (Consolas, 13 pixels), made at first use and never deleted. */
HFONT PoliceFixe(void);
/* Draws a translated text in the fixed font on a transparent background. */
BOOL DessinerTexte(HDC dc, int x, int y, COLORREF couleur, const char *texte);
/* Draws a translated text cut or padded to exactly colonnes characters, in the fixed font, on the
   cell background 0xF3F3F3. */
BOOL DessinerCellule(HDC dc, int x, int y, COLORREF couleur, const char *texte, int colonnes);
/* Copies an image of largeur x hauteur pixels 0x00RRGGBB, rows top-down, to dc at x, y; returns
   the number of rows copied. */
int PeindreImage(HDC dc, int x, int y, int largeur, int hauteur, const uint32_t *pixels);

/* DrawTextW of longueur bytes of UTF-8 (-1: up to the NUL) in rect with the DrawText format
   (word wrap, alignment, end ellipsis, single line...), translated when the count covers exactly
   the whole text; returns the height drawn (0 on failure). */
int DessinerTexteRect(HDC dc, const char *texte, int longueur, RECT *rect, UINT format);
/* Width in pixels, in the device context's current font, of longueur bytes of UTF-8 (-1: up to
   the NUL), translated as DessinerTexteRect translates. */
int LargeurTexte(HDC dc, const char *texte, int longueur);

/* ---- UTF-8 texts for the W functions ---- */

/* Converts longueur bytes of UTF-8 (-1: up to the NUL) into at most taille - 1 UTF-16 units and a
   NUL; returns the number of units written (0 for an empty or invalid text). */
int Utf8VersUtf16(const char *texte, int longueur, WCHAR *sortie, int taille);
/* TextOutW of longueur bytes of UTF-8 (-1: up to the NUL) with the current font and colours;
   no translation. Texts of any length. */
BOOL TexteUtf8(HDC dc, int x, int y, const char *texte, int longueur);

/* ---- The main window ---- */

/* Registers a window class once per process: its procedure, the system colour of its background
   (COLOR_BTNFACE...) and its cursor (null: none). */
void EnregistrerClasse(HINSTANCE instance, const char *classe, WNDPROC procedure, int couleurFond, HCURSOR curseur);
/* A program's window class: the program's icon 1 (none without one), the arrow, a background brush
   (by default the button face; null: none) and class styles (CS_DBLCLKS...). 1 when it is
   registered, now or earlier in the process; 0 when it cannot be. */
int EnregistrerClasseProgramme(HINSTANCE instance, const char *classe, WNDPROC procedure,
                               HBRUSH fond = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), UINT style = 0);
/* Creates the overlapped main window with its title translated, etat handed to WM_NCCREATE, then
   shows and paints it; null when it cannot be created. */
HWND OuvrirFenetre(HINSTANCE instance, const char *classe, const char *titre, int x, int y, int largeur, int hauteur,
                   HMENU menu, void *etat, int affichage);
/* Runs the message loop until WM_QUIT and returns its code. When commandeEntree is nonzero, Enter
   pressed in a child of fenetre reaches fenetre as WM_COMMAND commandeEntree from that child. */
int BoucleMessages(HWND fenetre, int commandeEntree);
/* The message loop of a window whose controls take the dialog keys (Tab, Enter, Escape), until
   WM_QUIT; returns its code. When dialogue is given, it names for each message the window that
   takes the keys instead (null: none), for programs with a second window of their own. */
int BoucleDialogue(HWND fenetre, HWND (*dialogue)(HWND fenetre, const MSG *m) = nullptr);
/* One message of such a loop: the dialog keys to the window dialogue (null: none), any other
   message translated and dispatched. */
void TraiterMessageDialogue(HWND dialogue, MSG *m);
/* One message of that loop: routed as BoucleMessages does, else translated and dispatched (for
   tests and loops of their own). */
void TraiterMessage(HWND fenetre, int commandeEntree, const MSG *m);
/* At WM_NCCREATE links the record handed to CreateWindowExA to the window and returns it; at any
   other message, the record linked to the window (null before WM_NCCREATE). */
void *LierEtat(HWND fenetre, UINT message, LPARAM l);
/* [Radio] Locator of quilor.ini read into taille bytes (the programs differ: 8 or 16), cleaned
   with NettoyerAscii: 1 when LocatorValide accepts it (and normalises its case), else 0 with the
   cleaned text left as read. */
int LireLocatorStation(char *locator, int taille);
/* The record linked to the window, or null. */
void *EtatLie(HWND fenetre);
/* LierEtat for a window record whose member fenetre is set at WM_NCCREATE. */
template <class Etat>
Etat *AttacherEtat(HWND fenetre, UINT message, LPARAM l) {
  Etat *etat = static_cast<Etat *>(LierEtat(fenetre, message, l));
  if (message == WM_NCCREATE) etat->fenetre = fenetre;
  return etat;
}
template <class Etat>
Etat *EtatFenetre(HWND fenetre) {
  return static_cast<Etat *>(EtatLie(fenetre));
}
#endif

#endif
