// images, the picture viewer: the checks on a packed DIB before it is kept, the direct BMP path,
// the conversion of decoded pixels and the sizes drawn.
#ifndef QUILOR_IMAGES_LOGIQUE_H
#define QUILOR_IMAGES_LOGIQUE_H

#include <stddef.h>
#include <stdint.h>

// The picture: one packed DIB (header, colour table or masks, rows) in a heap block.
struct ImageDib {
  unsigned char *bloc;
  size_t taille, decalage;
};
// Header fields read little-endian from a packed DIB.
struct EnteteDib {
  uint32_t tailleEntete;
  int32_t largeur, hauteur;
  uint16_t plans, bits;
  uint32_t compression, couleurs;
};
void LireEnteteDib(const unsigned char *bloc, EnteteDib *entete);
// Bytes of one row: ((width x bits + 31) / 32) x 4.
uint64_t PasDeLigne(int32_t largeur, uint16_t bits);
// The pixel offset when it is not known: header, colour table, masks after a 40-byte header.
uint64_t DecalageCalcule(const EnteteDib *entete);
// Checks a packed DIB of taille bytes whose rows start at decalage (0: computed) and keeps a copy
// in image, freeing the previous picture; 1 kept, 0 refused (image unchanged).
int GarderImage(ImageDib *image, const void *bloc, size_t taille, size_t decalage);
void LibererImage(ImageDib *image);

// The direct path of a BMP file's bytes: its DIB after the 14-byte file header and the pixel
// offset within it; 0 when the file is not taken directly (size, "BM", offset).
int DibDuBmp(const unsigned char *fichier, uint64_t taille, const unsigned char **dib, size_t *tailleDib,
             size_t *decalage);
enum : uint64_t { BmpTailleMin = 55, BmpTailleMax = (1u << 26) - 1 };

// GDI+'s rotate-flip type for an EXIF orientation (0 for none).
int RotationExif(int orientation);
// 1 when a decoded picture of w x h may be converted (each 1..32768, at most 2^25 points).
int TailleDecodeeAcceptable(uint64_t largeur, uint64_t hauteur);
// Builds the 32-bit bottom-up DIB of 40 + w x h x 4 bytes from rows of premultiplied-free ARGB
// (top-down, pas bytes apart), each pixel composited over white.
void ConvertirPixels(const unsigned char *source, int largeur, int hauteur, int pas, unsigned char *dib);
// One pixel composited over white: 0x00RRGGBB.
uint32_t SurBlanc(uint32_t argb);

// Size and place of the picture drawn in a client area.
struct Affichage {
  int largeur, hauteur, x, y;
};
Affichage PlacerImage(int largeur, int hauteur, int largeurClient, int hauteurClient, int tailleReelle);

// The command line: a quoted name, "/coller" (any case), or the rest of the line.
// 0 nothing, 1 a file, 2 the clipboard.
int AnalyserCommandeImages(const char *ligne, char *fichier, int taille);

#endif
