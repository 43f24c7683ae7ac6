// Parsers of what users type and files hold: ASCII cleaning, decimals, locators, frequencies.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "commun.h"

namespace {

// Code page 437 letters 0x80 to 0x9A.
const char Pliage437[] = "CueaaaaceeeiiiAAEaAooouuyOU";
// UTF-8 pairs C3 80 to C3 BF (U+00C0 to U+00FF).
const char PliageLatin1[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
static_assert(sizeof(Pliage437) == 0x9B - 0x80 + 1, "one letter per byte value");
static_assert(sizeof(PliageLatin1) == 64 + 1, "one letter per second byte");

const int DecimalMax = 38;

}  // namespace

// Cleaning in place works because each turn consumes one or two bytes and writes at most one, so
// ecrit never passes lu.
void NettoyerAscii(char *texte) {
  if (!texte) return;
  unsigned char *t = reinterpret_cast<unsigned char *>(texte);
  size_t lu = 0, ecrit = 0;
  while (t[lu]) {
    unsigned char b = t[lu];
    char c = ' ';
    if (b >= 0x20 && b <= 0x7E) {
      c = static_cast<char>(b);
      lu++;
    } else if (b >= 0x80 && b <= 0x9A) {
      c = Pliage437[b - 0x80];
      lu++;
    } else if (b >= 0xA0 && b <= 0xA5) {
      c = "aiounN"[b - 0xA0];
      lu++;
    } else if (b == 0xC3 && t[lu + 1] >= 0x80 && t[lu + 1] <= 0xBF) {
      // The pair C3 A9 gives index 0x29, an e. A C3 just before the NUL fails the range test
      // above, so the terminator is never skipped.
      c = PliageLatin1[t[lu + 1] - 0x80];
      lu += 2;
    } else if (b == 0xC2 && t[lu + 1] >= 0x80) {
      lu += 2;
    } else {
      lu++;
    }
    if (c == ' ' && ecrit == 0) continue;
    t[ecrit++] = static_cast<unsigned char>(c);
  }
  while (ecrit > 0 && t[ecrit - 1] == ' ') ecrit--;
  t[ecrit] = 0;
}

void CopierNettoye(char *destination, int taille, const char *source, int longueur) {
  if (!destination || taille <= 0) return;
  // The cut may split a two-byte letter: its lone C3 at the end becomes a space, which the
  // cleaning then trims.
  int n = longueur < taille ? longueur : taille - 1;
  if (n < 0 || !source) n = 0;
  memcpy(destination, source ? source : "", static_cast<size_t>(n));
  destination[n] = 0;
  NettoyerAscii(destination);
}

int LireDecimal(const char *texte, double *valeur) {
  if (!texte) return 0;
  char nombre[DecimalMax + 1];
  int n = 0, chiffres = 0, point = 0;
  const char *p = texte;
  while (*p == ' ') p++;
  if (*p == '+' || *p == '-') nombre[n++] = *p++;
  for (; *p && n < DecimalMax; p++) {
    if (*p >= '0' && *p <= '9') {
      nombre[n++] = *p;
      chiffres++;
    } else if ((*p == ',' || *p == '.') && !point) {
      nombre[n++] = '.';
      point = 1;
    } else {
      // A character that cannot continue the number ends it, and only spaces may follow: "7074  "
      // passes, "14 074" is refused at the 0.
      for (; *p; p++)
        if (*p != ' ') return 0;
      break;
    }
  }
  if (!chiffres) return 0;
  nombre[n] = 0;
  if (valeur) *valeur = strtod(nombre, nullptr);
  return 1;
}

int LocatorValide(char *texte) {
  if (!texte) return 0;
  size_t n = strlen(texte);
  if (n != 4 && n != 6) return 0;
  for (size_t i = 0; i < n; i++) {
    char &c = texte[i];
    if (i < 2) {
      // Letters change case in the caller's text as the scan goes, so the range test below needs
      // to know one case only.
      if (c >= 'a' && c <= 'r') c = static_cast<char>(c - 'a' + 'A');
      if (c < 'A' || c > 'R') return 0;
    } else if (i < 4) {
      if (c < '0' || c > '9') return 0;
    } else {
      if (c >= 'A' && c <= 'X') c = static_cast<char>(c - 'A' + 'a');
      if (c < 'a' || c > 'x') return 0;
    }
  }
  return 1;
}

int FormatMhz(char *tampon, double mhz) {
  if (!tampon) return 0;
  tampon[0] = 0;
  // Hertz in 64 bits: imported frequencies reach 250000 MHz, past a 32-bit count of hertz.
  double ampleur = fabs(mhz);
  // Written as a negated test so that NaN, for which the comparison is false, is refused too. The
  // bound also keeps mega within 32 bits.
  if (!(ampleur < 1e8)) return 0;
  // Adding a half rounds to the nearest hertz: 3.5000006 becomes 3500001, split into 3 and 500001.
  int64_t hertz = static_cast<int64_t>(ampleur * 1000000.0 + 0.5);
  long mega = static_cast<long>(hertz / 1000000);
  long reste = static_cast<long>(hertz % 1000000);
  char texte[64];
  int n = 0;
  // The sign is written apart, so -0.5 keeps it although mega is 0, and a value that rounds to
  // zero has none.
  if (mhz < 0 && hertz > 0) texte[n++] = '-';
  int ecrit = snprintf(texte + n, sizeof texte - n, Traduire("%ld.%06ld"), mega, reste);
  if (ecrit < 0 || ecrit >= static_cast<int>(sizeof texte) - n) return 0;
  n += ecrit;
  while (n >= 4 && texte[n - 1] == '0' && texte[n - 4] != '.') n--;
  // 99999999.999999 takes 15 characters and fits; with a minus sign it takes 16, and tampon stays
  // empty.
  if (n >= FormatMhzTaille) return 0;
  memcpy(tampon, texte, static_cast<size_t>(n));
  tampon[n] = 0;
  return n;
}

char MajusculeAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void MajusculesAscii(char *texte) {
  if (!texte) return;
  for (; *texte; texte++) *texte = MajusculeAscii(*texte);
}
