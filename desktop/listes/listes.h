// List-view columns and items, and tab items, sent with their text translated.
#ifndef QUILOR_DESKTOP_LISTES_H
#define QUILOR_DESKTOP_LISTES_H

#include <windows.h>

#include "commun.h"

// A function of quilor.dll by name, looked up now; null when the library or the function is missing.
template <class Fonction>
Fonction FonctionBureau(const char *nom) {
  return reinterpret_cast<Fonction>(reinterpret_cast<void *>(FonctionQuilor(nom)));
}

// Inserts a column (format 0 left, 1 right) whose title is translated when the translation
// service is active; the message's result.
LRESULT AjouterColonne(HWND liste, int colonne, const char *titre, int largeur, int format);
// SendMessage with the record's text pointer swapped for its translation for this one call, for
// the list-view and tab messages that carry a text; every other message passes unchanged.
LRESULT EnvoyerTraduit(HWND fenetre, UINT message, WPARAM w, void *enregistrement);

// The text of an item (LVM_INSERTITEMA) or a cell (LVM_SETITEMTEXTA), translated when the
// service is active.
int InsererLigne(HWND liste, int ligne, const char *texte, LPARAM parametre);
void DefinirCellule(HWND liste, int ligne, int colonne, const char *texte);

// A text drawn translated at (x, y) (Wine draws the A forms as code page 1252: through UTF-16).
void DessinerTraduit(HDC dc, int x, int y, const char *texte);
// Drawn translated and right-aligned so that it ends at x.
void DessinerTraduitADroite(HDC dc, int x, int y, const char *texte);

#endif

