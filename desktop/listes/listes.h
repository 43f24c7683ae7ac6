// List-view columns and items, and tab items, sent with their text translated.
#ifndef QUILOR_DESKTOP_LISTES_H
#define QUILOR_DESKTOP_LISTES_H

#include <windows.h>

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

#endif
