// The text of a drawn cell: a fixed count of UTF-8 characters, cut or padded with spaces.
#include "commun_interne.h"

static bool DebutCaractere(unsigned char b) { return (b & 0xC0) != 0x80; }

int CaracteresUtf8(const char *texte) {
  int n = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(texte); p && *p; p++)
    if (DebutCaractere(*p)) n++;
  return n;
}

int PreparerCellule(char *cellule, const char *texte, int colonnes) {
  int n = 0, caracteres = 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(texte ? texte : "");
  for (; *p && n < CelluleTexteMax; p++) {
    if (DebutCaractere(*p)) {
      if (caracteres >= colonnes) break;
      caracteres++;
    }
    cellule[n++] = static_cast<char>(*p);
  }
  for (; caracteres < colonnes && n < CelluleMax; caracteres++) cellule[n++] = ' ';
  cellule[n] = 0;
  return n;
}
