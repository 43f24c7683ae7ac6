// EcrireTexte: a counted UTF-8 text drawn with the device context's current font, colours and
// background mode, translated when the count covers exactly the whole text.
#ifndef QUILOR_ECRIRE_TEXTE_H
#define QUILOR_ECRIRE_TEXTE_H

#include <windows.h>

// Returns what the drawing call returns; a count of 0 or less draws nothing.
BOOL EcrireTexte(HDC dc, int x, int y, const char *texte, int longueur);

#endif
