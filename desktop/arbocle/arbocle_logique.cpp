/*
 * Turns a raw registry value into a type name and a line of text, and joins key paths for display.
 * FormaterValeur copies the data, formats the types it knows, and hands other types and numbers
 * that are too short to Vidage. Nothing is kept between calls: text goes to the caller's buffer
 * and the names are literals.
 */
#include "arbocle_logique.h"

#include <stdio.h>
#include <string.h>

namespace {

enum : uint32_t { RegSz = 1, RegExpandSz = 2, RegBinary = 3, RegDword = 4, RegMultiSz = 7, RegQword = 11 };

// A number with too few bytes is named REG_NONE, matching the dump that FormaterValeur then shows.
const char *NomType(uint32_t type, size_t longueur) {
  switch (type) {
    case RegSz: return "REG_SZ";
    case RegExpandSz: return "REG_EXPAND_SZ";
    case RegBinary: return "REG_BINARY";
    case RegMultiSz: return "REG_MULTI_SZ";
    case RegDword: return longueur >= 4 ? "REG_DWORD" : "REG_NONE";
    case RegQword: return longueur >= 8 ? "REG_QWORD" : "REG_NONE";
  }
  return "REG_NONE";
}

// Little-endian; the cast keeps a top byte of 80 or more out of the sign bit of int.
uint32_t Lire32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

void Vidage(const unsigned char *d, size_t longueur, char *texte) {
  if (longueur == 0) {
    snprintf(texte, TexteValeurMax, "%s", "(valeur binaire de longueur nulle)");
    return;
  }
  size_t n = 0, k = longueur < 64 ? longueur : 64;
  for (size_t i = 0; i < k; i++) n += (size_t)snprintf(texte + n, TexteValeurMax - n, "%02x ", d[i]);
  // 64 bytes take 192 characters, so the dots fit. A shorter dump loses its last space instead.
  if (longueur > 64)
    snprintf(texte + n, TexteValeurMax - n, "...");
  else
    texte[n - 1] = 0;
}

}  // namespace

const char *FormaterValeur(uint32_t type, const unsigned char *donnees, size_t longueur, char *texte) {
  const char *nom = NomType(type, longueur);
  if (longueur > DonneesMax) {
    snprintf(texte, TexteValeurMax, "%s", "(données trop longues pour être montrées)");
    return nom;
  }
  // The data and a 16-bit zero after it.
  unsigned char d[DonneesMax + 2] = {};
  if (longueur) memcpy(d, donnees, longueur);
  texte[0] = 0;
  switch (type) {
    case RegSz:
    case RegExpandSz:
      // 699 characters and the zero fill the buffer. The zeros after the copy end a string stored
      // without one.
      snprintf(texte, TexteValeurMax, "%.699s", (const char *)d);
      return nom;
    case RegDword:
      if (longueur >= 4) {
        snprintf(texte, TexteValeurMax, "0x%08x (%u)", (unsigned)Lire32(d), (unsigned)Lire32(d));
        return nom;
      }
      break;
    case RegQword:
      if (longueur >= 8) {
        snprintf(texte, TexteValeurMax, "0x%08x%08x", (unsigned)Lire32(d + 4), (unsigned)Lire32(d));
        return nom;
      }
      break;
    case RegMultiSz: {
      size_t n = 0;
      // Joins strings with spaces up to an empty one: "ab", "cd" gives "ab cd". From n = 695 a
      // space and one character bring n to 697, inside the 700 bytes.
      for (const unsigned char *p = d; p < d + longueur && *p && n <= 695;) {
        size_t l = strlen((const char *)p);
        if (n > 0) texte[n++] = ' ';
        size_t copie = l < 697 - n ? l : 697 - n;
        memcpy(texte + n, p, copie);
        n += copie;
        texte[n] = 0;
        p += l + 1;
      }
      return nom;
    }
  }
  Vidage(d, longueur, texte);
  return nom;
}

int CheminSousCle(const char *parent, const char *nom, char *chemin, size_t taille) {
  size_t lp = strlen(parent), ln = strlen(nom);
  // The sum leaves out the backslash and the final zero: 300 + 298 passes and takes 600 bytes.
  if (lp + ln > CheminCleMax) return 0;
  snprintf(chemin, taille, "%s%s%s", parent, lp ? "\\" : "", nom);
  return 1;
}

void LigneChemin(const char *racine, const char *chemin, char *sortie, size_t taille) {
  // An empty path adds no trailing backslash, and a null root shows as "?".
  snprintf(sortie, taille, "Ordinateur\\%s%s%s", racine ? racine : "?", chemin[0] ? "\\" : "", chemin);
}
