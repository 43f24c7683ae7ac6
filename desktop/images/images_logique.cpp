/*
 * Checks, converts and places pictures held as packed DIBs. A BMP file's bytes go through
 * DibDuBmp, which only points into them, then GarderImage, which validates the header and keeps
 * its own copy. Decoded pixels go through ConvertirPixels, which writes a DIB that GarderImage
 * also accepts. An ImageDib must start zeroed, since GarderImage frees the block it replaces, and
 * LibererImage returns it to that state.
 */
#include "images_logique.h"

#include <stdlib.h>
#include <string.h>

namespace {

// The top byte is cast before its shift, as 0x80 or more would overflow a signed int.
uint32_t Lire32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t Lire16(const unsigned char *p) { return (uint16_t)(p[0] | p[1] << 8); }

}  // namespace

void LireEnteteDib(const unsigned char *b, EnteteDib *e) {
  e->tailleEntete = Lire32(b);
  e->largeur = (int32_t)Lire32(b + 4);
  e->hauteur = (int32_t)Lire32(b + 8);
  e->plans = Lire16(b + 12);
  e->bits = Lire16(b + 14);
  e->compression = Lire32(b + 16);
  e->couleurs = Lire32(b + 32);
}

// Three pixels at 24 bits make 72 bits: (72 + 31) / 32 = 3 words, so 12 bytes.
uint64_t PasDeLigne(int32_t largeur, uint16_t bits) { return ((uint64_t)largeur * bits + 31) / 32 * 4; }

uint64_t DecalageCalcule(const EnteteDib *e) {
  uint64_t d = e->tailleEntete;
  // A count of zero means a full table: at 8 bits, 4 << 8 = 1024 bytes.
  if (e->bits <= 8) d += e->couleurs ? (uint64_t)e->couleurs * 4 : 4ull << e->bits;
  if (e->compression == 3 && e->tailleEntete == 40) d += 12;
  return d;
}

int GarderImage(ImageDib *image, const void *bloc, size_t taille, size_t decalage) {
  const unsigned char *b = (const unsigned char *)bloc;
  // LireEnteteDib reads as far as byte 35 without a check of its own.
  if (!b || taille < 40) return 0;
  EnteteDib e;
  LireEnteteDib(b, &e);
  if (e.tailleEntete < 40 || e.tailleEntete > taille) return 0;
  // INT32_MIN has no positive int counterpart, so PlacerImage could not negate it.
  if (e.largeur < 1 || e.largeur > 0x4000 || e.hauteur == 0 || e.hauteur == INT32_MIN) return 0;
  if (e.compression != 0 && e.compression != 3) return 0;
  switch (e.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return 0;
  }
  if (e.compression == 3 && e.bits != 16 && e.bits != 32) return 0;
  // The depth is tested first because shifting a 32-bit value by 32 is undefined.
  if (e.bits < 32 && e.couleurs > (1u << e.bits)) return 0;
  uint64_t d = decalage ? decalage : DecalageCalcule(&e);
  if (d >= taille) return 0;
  uint64_t hauteur = e.hauteur < 0 ? (uint64_t)(-(int64_t)e.hauteur) : (uint64_t)e.hauteur;
  // Width and depth limits keep a row within 65536 bytes, so even 2^31 rows fit in 64 bits.
  if (d + PasDeLigne(e.largeur, e.bits) * hauteur > taille) return 0;
  unsigned char *copie = (unsigned char *)malloc(taille);
  if (!copie) return 0;
  memcpy(copie, b, taille);
  // The old picture goes only once the new copy is complete, so a failed allocation loses nothing.
  free(image->bloc);
  image->bloc = copie;
  image->taille = taille;
  image->decalage = (size_t)d;
  return 1;
}

void LibererImage(ImageDib *image) {
  free(image->bloc);
  image->bloc = nullptr;
  image->taille = image->decalage = 0;
}

int DibDuBmp(const unsigned char *f, uint64_t taille, const unsigned char **dib, size_t *tailleDib, size_t *decalage) {
  if (taille < BmpTailleMin || taille > BmpTailleMax || f[0] != 'B' || f[1] != 'M') return 0;
  uint32_t d = Lire32(f + 10);
  // An offset of 14 would become 0, which GarderImage takes as a request to compute it.
  if (d <= 14 || d >= taille) return 0;
  *dib = f + 14;
  *tailleDib = (size_t)taille - 14;
  *decalage = d - 14;
  return 1;
}

int RotationExif(int orientation) {
  static const int types[9] = {0, 0, 4, 2, 6, 5, 1, 7, 3};
  return orientation >= 2 && orientation <= 8 ? types[orientation] : 0;
}

int TailleDecodeeAcceptable(uint64_t largeur, uint64_t hauteur) {
  return largeur >= 1 && largeur <= 32768 && hauteur >= 1 && hauteur <= 32768 && largeur * hauteur <= (1u << 25);
}

uint32_t SurBlanc(uint32_t argb) {
  uint32_t a = argb >> 24;
  if (a == 255) return argb & 0xFFFFFF;
  uint32_t sortie = 0;
  for (int decalage = 0; decalage < 24; decalage += 8) {
    int c = (int)((argb >> decalage) & 0xFF);
    // 65152 is 255 x 255 + 127: the white background plus rounding. Alpha 128 over channel 0 gives
    // (-32640 + 65152) / 255 = 127.
    sortie |= (uint32_t)(((int)a * (c - 255) + 65152) / 255) << decalage;
  }
  return sortie;
}

void ConvertirPixels(const unsigned char *source, int largeur, int hauteur, int pas, unsigned char *dib) {
  memset(dib, 0, 40);
  dib[0] = 40;
  uint32_t champs[] = {(uint32_t)largeur, (uint32_t)hauteur};
  memcpy(dib + 4, &champs[0], 4);
  memcpy(dib + 8, &champs[1], 4);
  dib[12] = 1;
  dib[14] = 32;
  uint32_t image = (uint32_t)largeur * (uint32_t)hauteur * 4;
  memcpy(dib + 20, &image, 4);
  unsigned char *lignes = dib + 40;
  for (int y = 0; y < hauteur; y++) {
    const uint32_t *s = (const uint32_t *)(source + (size_t)y * (size_t)pas);
    uint32_t *d = (uint32_t *)(lignes + (size_t)(hauteur - 1 - y) * (size_t)largeur * 4);
    for (int x = 0; x < largeur; x++) d[x] = SurBlanc(s[x]);
  }
}

Affichage PlacerImage(int w, int h, int W, int H, int reelle) {
  if (h < 0) h = -h;
  Affichage a;
  if (reelle || (w < W - 15 && h < H - 15)) {
    a.largeur = w;
    a.hauteur = h;
  } else {
    a.largeur = W - 16;
    // 1000 x 2000 in 884 x 561 first gives 868 x 1736; that is too tall, so the height becomes 545
    // and the width 272.
    a.hauteur = (int)((long long)h * (W - 16) / w);
    if (a.hauteur >= H - 15) {
      a.hauteur = H - 16;
      a.largeur = (int)((long long)w * (H - 16) / h);
    }
    if (a.largeur < 1) a.largeur = 1;
    if (a.hauteur < 1) a.hauteur = 1;
  }
  a.x = W - a.largeur >= 2 ? (W - a.largeur) / 2 : 0;
  a.y = H - a.hauteur >= 2 ? (H - a.hauteur) / 2 : 0;
  return a;
}

int AnalyserCommandeImages(const char *ligne, char *fichier, int taille) {
  fichier[0] = 0;
  if (!ligne) return 0;
  while (*ligne == ' ') ligne++;
  size_t n;
  if (*ligne == '"') {
    ligne++;
    n = 0;
    while (ligne[n] && ligne[n] != '"') n++;
  } else {
    n = strlen(ligne);
  }
  if (n > 259) n = 259;
  if ((int)n > taille - 1) n = (size_t)taille - 1;
  memcpy(fichier, ligne, n);
  fichier[n] = 0;
  if (!fichier[0]) return 0;
  const char *coller = "/coller";
  size_t i = 0;
  while (fichier[i] && coller[i] && (fichier[i] | 0x20) == coller[i]) i++;
  // Both strings must end together: "/collerx" remains a file name.
  if (fichier[i] == 0 && coller[i] == 0) {
    fichier[0] = 0;
    return 2;
  }
  return 1;
}
