/*
 * Exercises the picture logic on small blocks built in memory, without a window or a file. Dib
 * builds headers with chosen fields, which GarderImage must refuse or keep; the other tests cover
 * the direct BMP path, compositing over white, size limits, placement and the command line.
 * Several expected values sit exactly on a limit or one step past it, so changing a comparison or
 * a rounding shows up here.
 */
#include "images_logique.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

namespace {

void Ecrire32(std::vector<unsigned char> &b, size_t p, uint32_t v) {
  for (int i = 0; i < 4; i++) b[p + (size_t)i] = (unsigned char)(v >> (8 * i));
}

// A packed DIB: 40-byte header (or tailleEntete), the given fields, then room for the rest.
std::vector<unsigned char> Dib(int32_t largeur, int32_t hauteur, uint16_t bits, uint32_t compression,
                               uint32_t couleurs, size_t taille, uint32_t tailleEntete = 40) {
  std::vector<unsigned char> b(taille, 0);
  // A block too short for the header stays all zero, which lets a case ask for 39 bytes without
  // writing past the vector.
  if (taille < 40) return b;
  Ecrire32(b, 0, tailleEntete);
  Ecrire32(b, 4, (uint32_t)largeur);
  Ecrire32(b, 8, (uint32_t)hauteur);
  b[12] = 1;
  b[14] = (unsigned char)bits;
  b[15] = (unsigned char)(bits >> 8);
  Ecrire32(b, 16, compression);
  Ecrire32(b, 32, couleurs);
  return b;
}

}  // namespace

// Each case goes against a picture already kept, so a refusal must both return 0 and leave that
// picture's size as it was. No refused block has the same size as the good one, so a wrongly
// replaced picture would be noticed.
TEST(GarderImage, EachRefusalLeavesThePictureAlone) {
  struct Cas {
    const char *quoi;
    std::vector<unsigned char> bloc;
    // Zero makes GarderImage compute the offset; the case at 44 gives one equal to the block size,
    // leaving no room for a row.
    size_t decalage;
  } refus[] = {
      {"under 40 bytes", Dib(1, 1, 24, 0, 0, 39), 0},
      {"header below 40", Dib(1, 1, 24, 0, 0, 100, 39), 0},
      {"header past the block", Dib(1, 1, 24, 0, 0, 100, 101), 0},
      {"width 0", Dib(0, 1, 24, 0, 0, 100), 0},
      {"width above 16384", Dib(16385, 1, 24, 0, 0, 100000), 0},
      {"negative width", Dib(-1, 1, 24, 0, 0, 100), 0},
      {"height 0", Dib(1, 0, 24, 0, 0, 100), 0},
      {"height -2^31", Dib(1, INT32_MIN, 24, 0, 0, 100), 0},
      {"compression RLE8", Dib(1, 1, 8, 1, 0, 2000), 0},
      {"bits 0", Dib(1, 1, 0, 0, 0, 2000), 0},
      {"bits 2", Dib(1, 1, 2, 0, 0, 2000), 0},
      {"bits 48", Dib(1, 1, 48, 0, 0, 2000), 0},
      {"bit fields at 24 bits", Dib(1, 1, 24, 3, 0, 2000), 0},
      {"bit fields at 8 bits", Dib(1, 1, 8, 3, 0, 2000), 0},
      {"257 colours at 8 bits", Dib(1, 1, 8, 0, 257, 3000), 0},
      {"3 colours at 1 bit", Dib(1, 1, 1, 0, 3, 3000), 0},
      {"offset at the end", Dib(1, 1, 24, 0, 0, 44), 44},
      {"rows past the block", Dib(2, 2, 24, 0, 0, 40 + 8 + 7), 0},
      {"top-down rows past the block", Dib(2, -2, 24, 0, 0, 40 + 8 + 7), 0},
      {"huge height", Dib(16384, 0x7FFFFFFF, 32, 0, 0, 4096), 0},
      {"colour table pushes the rows out", Dib(4, 1, 8, 0, 0, 40 + 1024 + 3), 0},
  };
  ImageDib image = {};
  // Two pixels at 24 bits take 6 bytes, padded to 8, so two rows fill the 16 bytes exactly. The
  // cases with 8 + 7 bytes are one short.
  std::vector<unsigned char> bon = Dib(2, 2, 24, 0, 0, 40 + 16);
  ASSERT_EQ(GarderImage(&image, bon.data(), bon.size(), 0), 1);
  for (const Cas &c : refus) {
    EXPECT_EQ(GarderImage(&image, c.bloc.data(), c.bloc.size(), c.decalage), 0) << c.quoi;
    EXPECT_EQ(image.taille, bon.size()) << c.quoi;
  }
  LibererImage(&image);
}

TEST(GarderImage, OffsetsCountColourTablesAndMasks) {
  // Each block ends right after its last row, so an offset computed even one byte too far would be
  // refused. Sixteen colours take 64 bytes instead of the full 1024, and the masks add 12 bytes
  // after a 40-byte header but none after one of 108.
  struct Cas {
    std::vector<unsigned char> bloc;
    size_t decalage;
  } cas[] = {
      {Dib(4, 1, 8, 0, 0, 40 + 1024 + 4), 40 + 1024},
      {Dib(4, 1, 8, 0, 16, 40 + 64 + 4), 40 + 64},
      {Dib(8, 1, 1, 0, 0, 40 + 8 + 4), 48},
      {Dib(1, 1, 32, 3, 0, 40 + 12 + 4), 52},
      {Dib(1, 1, 16, 3, 0, 108 + 4, 108), 108},
      {Dib(1, 1, 24, 0, 0, 44), 40},
      {Dib(3, -2, 24, 0, 0, 40 + 24), 40},
  };
  for (const Cas &c : cas) {
    // Zeroed for each case, because GarderImage frees the previous block pointer when it succeeds.
    ImageDib image = {};
    ASSERT_EQ(GarderImage(&image, c.bloc.data(), c.bloc.size(), 0), 1) << c.decalage;
    EXPECT_EQ(image.decalage, c.decalage);
    EXPECT_EQ(memcmp(image.bloc, c.bloc.data(), c.bloc.size()), 0);
    LibererImage(&image);
  }
}

TEST(Bmp, DirectPathNeedsBmAndAnOffsetInsideTheFile) {
  std::vector<unsigned char> f(100, 0);
  f[0] = 'B';
  f[1] = 'M';
  // 54 is the 14-byte file header plus a 40-byte DIB header, hence the offset of 40 expected
  // within the DIB.
  Ecrire32(f, 10, 54);
  const unsigned char *dib;
  size_t taille, decalage;
  ASSERT_EQ(DibDuBmp(f.data(), f.size(), &dib, &taille, &decalage), 1);
  EXPECT_EQ(dib, f.data() + 14);
  EXPECT_EQ(taille, 86u);
  EXPECT_EQ(decalage, 40u);
  Ecrire32(f, 10, 14);
  EXPECT_EQ(DibDuBmp(f.data(), f.size(), &dib, &taille, &decalage), 0);
  // An offset equal to the file size leaves no pixel byte.
  Ecrire32(f, 10, 100);
  EXPECT_EQ(DibDuBmp(f.data(), f.size(), &dib, &taille, &decalage), 0);
  Ecrire32(f, 10, 54);
  // One byte under BmpTailleMin.
  EXPECT_EQ(DibDuBmp(f.data(), 54, &dib, &taille, &decalage), 0);
  // The vector holds only 100 bytes; the claimed size is refused before any byte is read.
  EXPECT_EQ(DibDuBmp(f.data(), BmpTailleMax + 1, &dib, &taille, &decalage), 0);
  f[1] = 'A';
  EXPECT_EQ(DibDuBmp(f.data(), f.size(), &dib, &taille, &decalage), 0);
}

TEST(Conversion, HalfTransparentRedOnWhiteAndRowsTurnBottomUp) {
  // At alpha 128 the red channel stays 255, while green and blue go from 0 to 127, or 0x7F.
  EXPECT_EQ(SurBlanc(0x80FF0000u), 0xFF7F7Fu);
  EXPECT_EQ(SurBlanc(0xFF123456u), 0x123456u);
  EXPECT_EQ(SurBlanc(0x00000000u), 0xFFFFFFu);
  const uint32_t source[2][3] = {{0xFF000001u, 0xFF000002u, 0xFF000003u}, {0xFF000004u, 0xFF000005u, 0x80FF0000u}};
  std::vector<unsigned char> dib(40 + 3 * 2 * 4);
  ConvertirPixels((const unsigned char *)source, 3, 2, 3 * 4, dib.data());
  ImageDib image = {};
  // Acceptance shows that the header written agrees with the rows: 2 x 12 bytes after the first
  // 40.
  ASSERT_EQ(GarderImage(&image, dib.data(), dib.size(), 0), 1);
  EXPECT_EQ(image.decalage, 40u);
  const uint32_t *lignes = (const uint32_t *)(dib.data() + 40);
  EXPECT_EQ(lignes[0], 4u);  // the bottom row first
  // The last pixel of the second source row, now in the first stored row.
  EXPECT_EQ(lignes[2], 0xFF7F7Fu);
  EXPECT_EQ(lignes[3], 1u);
  EnteteDib e;
  LireEnteteDib(dib.data(), &e);
  EXPECT_EQ(e.hauteur, 2);
  EXPECT_EQ(e.bits, 32);
  LibererImage(&image);
}

TEST(Conversion, OrientationTableAndDecodedSizeLimit) {
  const int types[] = {0, 0, 4, 2, 6, 5, 1, 7, 3, 0};
  // 0 and 9 lie outside the orientations and must give 0, not a read beyond the table.
  for (int v = 0; v <= 9; v++) EXPECT_EQ(RotationExif(v), types[v]) << v;
  EXPECT_TRUE(TailleDecodeeAcceptable(5000, 5000));
  // 36,000,000 points exceed the 33,554,432 allowed, though each side is within its limit.
  EXPECT_FALSE(TailleDecodeeAcceptable(6000, 6000));
  EXPECT_TRUE(TailleDecodeeAcceptable(20000, 1000));
  // Here the side alone is refused: the point count is tiny.
  EXPECT_FALSE(TailleDecodeeAcceptable(32769, 1));
  EXPECT_FALSE(TailleDecodeeAcceptable(0, 1));
  // Exactly 2^25 points, the largest product accepted.
  EXPECT_TRUE(TailleDecodeeAcceptable(32768, 1024));
}

TEST(Affichage, FitAndRealSizes) {
  // An 884 x 561 area leaves 868 x 545 inside its margins. A width of 868 is therefore drawn as it
  // is, while 869 is scaled and its height of 10 becomes 9.98, cut to 9. At 100000 x 1 the height
  // would fall to 0 and is raised to 1.
  struct Cas {
    int w, h, W, H, reelle;
    Affichage attendu;
  } cas[] = {
      {100, 50, 884, 561, 0, {100, 50, 392, 255}},
      {2000, 1000, 884, 561, 0, {868, 434, 8, 63}},
      {1000, 2000, 884, 561, 0, {272, 545, 306, 8}},
      {2000, 1000, 884, 561, 1, {2000, 1000, 0, 0}},
      {869, 10, 884, 561, 0, {868, 9, 8, 276}},
      {868, 10, 884, 561, 0, {868, 10, 8, 275}},
      {100000, 1, 884, 561, 0, {868, 1, 8, 280}},
      {100, -50, 884, 561, 0, {100, 50, 392, 255}},
  };
  for (const Cas &c : cas) {
    Affichage a = PlacerImage(c.w, c.h, c.W, c.H, c.reelle);
    EXPECT_EQ(a.largeur, c.attendu.largeur) << c.w << "x" << c.h;
    EXPECT_EQ(a.hauteur, c.attendu.hauteur) << c.w << "x" << c.h;
    EXPECT_EQ(a.x, c.attendu.x) << c.w << "x" << c.h;
    EXPECT_EQ(a.y, c.attendu.y) << c.w << "x" << c.h;
  }
}

TEST(Commande, FileNameOrClipboard) {
  char f[260];
  EXPECT_EQ(AnalyserCommandeImages("  \"C:\\mes images\\a.png\"", f, sizeof f), 1);
  EXPECT_STREQ(f, "C:\\mes images\\a.png");
  EXPECT_EQ(AnalyserCommandeImages("/COLLER", f, sizeof f), 2);
  // One letter more than the switch makes it a file name.
  EXPECT_EQ(AnalyserCommandeImages("/collerx", f, sizeof f), 1);
  EXPECT_EQ(AnalyserCommandeImages("   ", f, sizeof f), 0);
  // Without quotes the name runs to the end of the line, spaces included.
  EXPECT_EQ(AnalyserCommandeImages("C:\\a b.bmp", f, sizeof f), 1);
  EXPECT_STREQ(f, "C:\\a b.bmp");
}
