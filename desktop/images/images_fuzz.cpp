// Any bytes as a BMP file and as a clipboard DIB: whatever GarderImage keeps, every row it
// promises lies inside the block (the reads StretchDIBits makes).
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "images_logique.h"

namespace {

volatile unsigned puits;

void ParcourirLignes(const ImageDib *image) {
  EnteteDib e;
  LireEnteteDib(image->bloc, &e);
  uint64_t pas = PasDeLigne(e.largeur, e.bits);
  uint64_t hauteur = e.hauteur < 0 ? (uint64_t)(-(int64_t)e.hauteur) : (uint64_t)e.hauteur;
  if (image->decalage + pas * hauteur > image->taille) abort();
  unsigned s = 0;
  for (uint64_t y = 0; y < hauteur; y++) {
    const unsigned char *ligne = image->bloc + image->decalage + y * pas;
    s += ligne[0] + ligne[pas - 1];
  }
  puits = s;
}

void Essayer(const unsigned char *bloc, size_t taille, size_t decalage) {
  // A copy of exactly taille bytes, so that the sanitizer sees a read past the block.
  unsigned char *copie = (unsigned char *)malloc(taille ? taille : 1);
  if (taille) memcpy(copie, bloc, taille);
  ImageDib image = {};
  if (GarderImage(&image, copie, taille, decalage)) ParcourirLignes(&image);
  LibererImage(&image);
  free(copie);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille) {
  const unsigned char *dib;
  size_t tailleDib, decalage;
  if (DibDuBmp(donnees, taille, &dib, &tailleDib, &decalage)) Essayer(dib, tailleDib, decalage);
  Essayer(donnees, taille, 0);
  return 0;
}
