// The rules of the window helpers, kept free of windows.h.
#include <stdint.h>
#include <string.h>

#include "fenetres.h"

namespace {

char Majuscule(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// 1 when texte begins with motif (upper-case ASCII), compared without regard to case.
int Commence(const char *texte, const char *motif) {
  for (; *motif; texte++, motif++)
    if (Majuscule(*texte) != *motif) return 0;
  return 1;
}

}  // namespace

int ClasseTraduite(const char *classe) {
  if (reinterpret_cast<uintptr_t>(classe) <= 0xFFFF) return 1;
  if (Commence(classe, "EDIT") && classe[4] == 0) return 0;
  return Commence(classe, "RICHEDIT") ? 0 : 1;
}

void RognerFin(char *texte) {
  if (!texte) return;
  for (size_t n = strlen(texte); n > 0; n--) {
    char c = texte[n - 1];
    if (c != '\n' && c != '\r' && c != ' ') break;
    texte[n - 1] = 0;
  }
}

void CopierBorne(char *destination, int taille, const char *source) {
  if (!destination || taille <= 0) return;
  size_t n = source ? strlen(source) : 0;
  if (n > static_cast<size_t>(taille - 1)) n = static_cast<size_t>(taille - 1);
  if (n) memmove(destination, source, n);
  destination[n] = 0;
}
