/*
 * Parses the command line, loads and saves the document as raw bytes, and computes the layout of
 * printed text, without calling a window or a printer. Saving passes the bytes and a replaceable
 * block writer as context to the temporary-file helper. In printing, the column limit and the line
 * splitter's buffer size depend on each other, and finished lines leave through a callback.
 */
#if !defined(_WIN32)
// Must come before the system headers, so that off_t has 64 bits where the platform offers the
// choice.
#define _FILE_OFFSET_BITS 64
#endif
#include "scribel_logique.h"

#include "fichier_sur.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

namespace {

const char *SauterEspaces(const char *p) {
  while (*p == ' ') p++;
  return p;
}

// A file name in double quotes up to the closing quote (or the end), else the rest of the line.
void LireNomFichier(const char *p, char *fichier, size_t taille) {
  size_t n = 0;
  if (*p == '"') {
    p++;
    while (p[n] && p[n] != '"') n++;
  } else {
    n = strlen(p);
  }
  // A longer name is cut to leave room for the NUL; taille must be at least 1, or the subtraction
  // wraps.
  if (n > taille - 1) n = taille - 1;
  memcpy(fichier, p, n);
  fichier[n] = 0;
}

// Measures by seeking to the end, then returns to the start, where LireDocument begins reading.
// The 64-bit calls keep sizes above 2 GiB exact.
int TailleFichier(FILE *f, uint64_t *taille) {
#if defined(_WIN32)
  if (_fseeki64(f, 0, SEEK_END) != 0) return 0;
  long long t = _ftelli64(f);
  if (t < 0 || _fseeki64(f, 0, SEEK_SET) != 0) return 0;
#else
  if (fseeko(f, 0, SEEK_END) != 0) return 0;
  off_t t = ftello(f);
  if (t < 0 || fseeko(f, 0, SEEK_SET) != 0) return 0;
#endif
  *taille = (uint64_t)t;
  return 1;
}

int EcrireParFwrite(FILE *f, const char *octets, size_t longueur) {
  return fwrite(octets, 1, longueur, f) == longueur;
}

// Context handed to EcrireTout. It borrows the caller's bytes, which must stay valid during the
// save.
struct Document {
  const char *octets;
  size_t longueur;
  EcrireBloc ecrire;
};

// In blocks of 1 MiB, so that each write is checked.
int EcrireTout(void *contexte, FILE *f) {
  const Document *d = (const Document *)contexte;
  const size_t bloc = 1 << 20;
  for (size_t fait = 0; fait < d->longueur;) {
    // 2.5 MiB goes out as 1, 1 and 0.5 MiB. An empty document makes no write and succeeds.
    size_t n = d->longueur - fait < bloc ? d->longueur - fait : bloc;
    if (!d->ecrire(f, d->octets + fait, n)) return 0;
    fait += n;
  }
  return 1;
}

}  // namespace

void AnalyserCommandeScribel(const char *ligne, CommandeScribel *commande) {
  commande->imprimer = 0;
  commande->fichier[0] = 0;
  if (!ligne) return;
  const char *p = SauterEspaces(ligne);
  // A space or the end must follow the letter, so "/px" is read as a file name.
  if (p[0] == '/' && (p[1] == 'p' || p[1] == 'P') && (p[2] == ' ' || p[2] == 0)) {
    commande->imprimer = 1;
    p = SauterEspaces(p + 2);
  }
  LireNomFichier(p, commande->fichier, sizeof commande->fichier);
}

int LireDocument(const char *chemin, char **octets, size_t *longueur) {
  *octets = nullptr;
  *longueur = 0;
  FILE *f = fopen(chemin, "rb");
  if (!f) return 0;
  uint64_t taille = 0;
  char *tampon = nullptr;
  // The bound is checked before the conversion to size_t, which could wrap where it has 32 bits.
  // The extra byte requested next holds the NUL and keeps an empty file's request above zero.
  int ok = TailleFichier(f, &taille) && taille <= ScribelTailleMax;
  if (ok) ok = (tampon = (char *)malloc((size_t)taille + 1)) != nullptr;
  size_t lu = 0;
  while (ok && lu < taille) {
    size_t n = fread(tampon + lu, 1, (size_t)taille - lu, f);
    // A read error, or a file that shrank after being measured, gives 0 here; without this exit
    // the loop would not end.
    if (n == 0) ok = 0;
    lu += n;
  }
  fclose(f);
  if (!ok) {
    free(tampon);
    return 0;
  }
  tampon[lu] = 0;
  *octets = tampon;
  *longueur = lu;
  return 1;
}

int EcrireDocument(const char *chemin, const char *octets, size_t longueur, EcrireBloc ecrire) {
  Document d = {octets, longueur, ecrire ? ecrire : EcrireParFwrite};
  return EcrireParTemporaire(chemin, EcrireTout, &d);
}

int MultiplierDiviser(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = (long long)a * b;
  int negatif = (p < 0) != (c < 0);
  long long ap = p < 0 ? -p : p, ac = c < 0 ? -(long long)c : c;
  // Adding half the divisor to absolute values rounds halves away from zero: 150 x 600 / 254
  // becomes (90000 + 127) / 254 = 354. The sign is put back afterwards.
  long long q = (ap + ac / 2) / ac;
  return (int)(negatif ? -q : q);
}

int MargeDixiemesMm(int pixelsLargeur, int pixelsParPouce) {
  if (pixelsParPouce <= 0) return 30;
  // An inch is 254 tenths of a millimetre: 4800 pixels at 600 per inch give 2032, so the margin is
  // 150.
  long long dixiemes = (long long)pixelsLargeur * 254 / pixelsParPouce;
  return dixiemes <= 999 ? 30 : 150;
}

int ColonnesParLigne(int largeurImprimable, int marge, int largeurCaractere) {
  int colonnes = (largeurImprimable - 2 * marge) / (largeurCaractere > 0 ? largeurCaractere : 1);
  if (colonnes < 8) colonnes = 8;
  // Keeps a line within the 512-byte buffer of DecouperLignes.
  if (colonnes > 511) colonnes = 511;
  return colonnes;
}

int DecouperLignes(const char *texte, size_t longueur, int colonnes, const PageImpression *page,
                   void (*ligne)(void *contexte, const char *texte, int longueur, int nouvellePage, int y),
                   void *contexte) {
  char tampon[512];
  int n = 0, lignes = 0;
  // Beyond the page, so that the first line opens page 1.
  int y = page->hauteurPage;
  auto imprimer = [&]() {
    int nouvelle = 0;
    // With height 200, bottom margin 50 and line height 40, a line at 110 ends exactly at 150 and
    // stays; one at 150 would end at 190, so it opens a page.
    if (y + page->hauteurLigne > page->hauteurPage - page->margeBas) {
      nouvelle = 1;
      y = page->margeHaut;
    }
    // tampon has no NUL and is reused for the next line, so the callback must go by n and copy
    // what it keeps.
    if (ligne) ligne(contexte, tampon, n, nouvelle, y);
    y += page->hauteurLigne;
    lignes++;
    n = 0;
  };
  for (size_t i = 0; i < longueur; i++) {
    char c = texte[i];
    if (c == '\r') continue;
    // LF prints even when n is 0, so a line that exactly fills the columns and is followed by LF
    // gives an extra empty line.
    if (c == '\n') {
      imprimer();
      continue;
    }
    if (c == '\t') {
      // At least one space is written, then up to a multiple of 8 or the line's end: with 80
      // columns, a tab at 78 adds two spaces.
      do tampon[n++] = ' ';
      while (n % 8 != 0 && n < colonnes);
    } else {
      tampon[n++] = c;
    }
    if (n >= colonnes) imprimer();
  }
  // Prints a last line without LF; a text ending in LF gets no further line.
  if (n > 0) imprimer();
  return lignes;
}
