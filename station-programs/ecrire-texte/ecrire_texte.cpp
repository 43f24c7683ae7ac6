/*
 * Draws text at a point after passing it through TraduireN, which may change its length; null or
 * empty text draws nothing.
 */
#include "ecrire_texte.h"

#include "commun.h"

BOOL EcrireTexte(HDC dc, int x, int y, const char *texte, int longueur) {
  if (!texte || longueur <= 0) {
    static const WCHAR rien[1] = {0};
    return TextOutW(dc, x, y, rien, 0);
  }
  const char *dessine = TraduireN(texte, &longueur);
  return TexteUtf8(dc, x, y, dessine, longueur);
}
