/*
 * Checks the PNG writer from its smallest pieces up: checksums, fixed codes, one chunk, the match
 * search, a whole zlib stream, the capture's size rules and a finished file. Streams start from an
 * empty EcritureBits, are compared as bytes or as a string of bits, and are released with
 * LibererEcriture; a finished PNG is released with free. The match tests go through Chercher,
 * which first fills the tables the way they stand when a position is reached.
 */
#include "png.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crc.h"

namespace {

// The bits written, oldest first, as a string of '0' and '1'.
std::string Bits(const EcritureBits& f) {
  std::string s;
  // Whole bytes come first, then the bits still waiting in the accumulator; both are read from the
  // lowest bit up, the order of writing.
  for (int i = 0; i < f.nombre; i++)
    for (int k = 0; k < 8; k++) s += (f.donnees[i] >> k & 1) ? '1' : '0';
  for (int k = 0; k < f.nombreBits; k++) s += (f.bits >> k & 1) ? '1' : '0';
  return s;
}

// Every position before p in the tables, then the search at p.
unsigned Chercher(const std::vector<unsigned char>& b, size_t p, unsigned* distance) {
  TablesCorrespondance t;
  EXPECT_TRUE(PrendreTables(t));
  // Oldest first, so the newest position ends at the head of its chain. A hash takes three bytes,
  // hence no insertion in the last two positions.
  for (size_t q = 0; q < p; q++)
    if (q + 3 <= b.size()) InsererPosition(t, b.data(), q);
  unsigned l = ChercherCorrespondance(t, b.data(), b.size(), p, distance);
  RendreTables(t);
  return l;
}

// Copies without the ending NUL; the caller leaves room for the text after p.
void Poser(std::vector<unsigned char>& b, size_t p, const char* texte) { std::memcpy(&b[p], texte, std::strlen(texte)); }

}  // namespace

TEST(Png, ChecksumsGiveTheirStandardValues) {
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Adler32(reinterpret_cast<const unsigned char*>("Wikipedia"), 9), 0x11E60398u);
  // Unreduced, the second sum would pass 10^12 here and wrap in 32 bits; the reference loop
  // reduces after every byte.
  std::vector<unsigned char> gros(100000, 0xFF);
  uint32_t a = 1, b = 0;
  for (unsigned char o : gros) { a = (a + o) % 65521; b = (b + a) % 65521; }
  EXPECT_EQ(Adler32(gros.data(), gros.size()), b << 16 | a);
}

TEST(Png, FixedCodesTakeTheirLengths) {
  // Huffman codes are spelled highest bit first, extra bits lowest first. Literal 143 is 0x30 +
  // 143 = 191, or 10111111; from 144 on, codes take 9 bits.
  struct { const char* nom; void (*ecrire)(EcritureBits&); std::string bits; } cas[] = {
    {"literal 143: 8 bits 10111111", [](EcritureBits& f) { EcrireLitteral(f, 143); }, "10111111"},
    {"literal 144: 9 bits 110010000", [](EcritureBits& f) { EcrireLitteral(f, 144); }, "110010000"},
    {"literal 0: 00110000", [](EcritureBits& f) { EcrireLitteral(f, 0); }, "00110000"},
    {"length 258: 0xC5 without extra", [](EcritureBits& f) { EcrireLongueur(f, 258); }, "11000101"},
    {"length 3: symbol 257", [](EcritureBits& f) { EcrireLongueur(f, 3); }, "0000001"},
    // 227..257 is symbol 284 (0xC4) with 5 extra bits; 257 - 227 = 30 low bit first.
    {"length 257: 0xC4 + 11110", [](EcritureBits& f) { EcrireLongueur(f, 257); }, "11000100" "01111"},
    {"length 11: symbol 265 + 0", [](EcritureBits& f) { EcrireLongueur(f, 11); }, "0001001" "0"},
    {"distance 1: code 0", [](EcritureBits& f) { EcrireDistance(f, 1); }, "00000"},
    {"distance 24577: code 29 + 13 zero bits", [](EcritureBits& f) { EcrireDistance(f, 24577); },
     "11101" "0000000000000"},
    {"distance 32768: code 29 + 8191", [](EcritureBits& f) { EcrireDistance(f, 32768); }, "11101" "1111111111111"},
    {"distance 5: code 4 + 0", [](EcritureBits& f) { EcrireDistance(f, 5); }, "00100" "0"},
  };
  for (const auto& c : cas) {
    EcritureBits f;
    c.ecrire(f);
    EXPECT_EQ(Bits(f), c.bits) << c.nom;
    LibererEcriture(f);
  }
}

TEST(Png, ChunkCarriesLengthTypeDataAndCrc) {
  EcritureBits f;
  const unsigned char donnees[3] = {1, 2, 3};
  AjouterChunk(f, "abcd", donnees, 3);
  ASSERT_EQ(f.nombre, 4 + 4 + 3 + 4);
  // Length (big-endian), type and data make 4 + 4 + 3 = 11 bytes; the CRC after them covers type
  // and data but not the length.
  EXPECT_EQ(std::memcmp(f.donnees, "\0\0\0\3abcd\1\2\3", 11), 0);
  uint32_t crc = Crc32("abcd\1\2\3", 7);
  uint32_t lu = uint32_t{f.donnees[11]} << 24 | f.donnees[12] << 16 | f.donnees[13] << 8 | f.donnees[14];
  EXPECT_EQ(lu, crc);
  LibererEcriture(f);
}

TEST(Png, MatchReachesBackExactly32768Bytes) {
  // At 32769, position 32768 has taken over chain slot 0 (32768 AND 0x7FFF), and the start lies
  // one byte beyond DEFLATE's window.
  for (size_t ecart : {size_t{32768}, size_t{32769}}) {
    std::vector<unsigned char> b(ecart + 16, 0);
    Poser(b, 0, "ABCDEFGH");
    Poser(b, ecart, "ABCDEFGH");
    unsigned distance = 0;
    unsigned l = Chercher(b, ecart, &distance);
    if (ecart == 32768) {
      EXPECT_EQ(l, 16u);  // the pattern and the zeros after it, to the end
      EXPECT_EQ(distance, 32768u);
    } else {
      EXPECT_EQ(l, 0u) << "a match 32769 bytes back";
    }
  }
}

TEST(Png, EqualLengthsKeepTheNearerCandidate) {
  std::vector<unsigned char> b(300, 0);
  // The copies differ from the sixth byte on, so positions 0 and 100 both match 5 bytes from 200;
  // the tie must go to distance 100, not 200.
  Poser(b, 0, "ABCDEx");
  Poser(b, 100, "ABCDEy");
  Poser(b, 200, "ABCDEz");
  unsigned distance = 0;
  EXPECT_EQ(Chercher(b, 200, &distance), 5u);
  EXPECT_EQ(distance, 100u);
}

TEST(Png, SearchStopsAfterTwentyFourCandidates) {
  // The oldest copy matches longest; it is reached only when it is at most the 24th candidate.
  for (int copies : {23, 24}) {
    std::vector<unsigned char> b(600, 0);
    Poser(b, 0, "ABCDEFG");
    // Each copy continues with its own small letter where p has D, so it matches 3 bytes only.
    // With 23 copies p is 240 and position 0 is the 24th candidate; with 24 it is the 25th.
    for (int i = 1; i <= copies; i++) {
      Poser(b, 10 * i, "ABC");
      b[10 * i + 3] = static_cast<unsigned char>('a' + i);
    }
    size_t p = 10 * (copies + 1);
    Poser(b, p, "ABCDEFGZ");
    unsigned distance = 0;
    unsigned l = Chercher(b, p, &distance);
    if (copies == 23) {
      EXPECT_EQ(l, 7u);
      EXPECT_EQ(distance, p);
    } else {
      EXPECT_EQ(l, 3u);
      EXPECT_EQ(distance, 10u);
    }
  }
}

TEST(Png, OneColourCompressesToLongestMatches) {
  std::vector<unsigned char> brut(10000, 7);
  EcritureBits f;
  ASSERT_TRUE(CompresserZlib(brut.data(), brut.size(), f));
  // Header 78 01, then about 10000/258 copies of 8 + 5 bits: far below the input.
  EXPECT_EQ(f.donnees[0], 0x78);
  EXPECT_EQ(f.donnees[1], 0x01);
  // RFC 1950 wants the two header bytes, read as one big-endian number, to divide by 31: 0x7801 =
  // 30721 = 31 * 991.
  EXPECT_EQ((0x78 * 256 + 0x01) % 31, 0);
  // About 39 copies of 13 bits take some 64 bytes, plus the header and the four bytes of Adler-32.
  EXPECT_LT(f.nombre, 100);
  LibererEcriture(f);
}

TEST(Png, HalvesOnlyPast2560) {
  for (int largeur : {2560, 2561}) {
    int hauteur = 5;
    std::vector<uint32_t> p(static_cast<size_t>(largeur) * hauteur);
    for (size_t i = 0; i < p.size(); i++) p[i] = static_cast<uint32_t>(i);
    int l = largeur, h = hauteur;
    ReduireCapture(p.data(), &l, &h);
    if (largeur == 2560) {
      EXPECT_EQ(l, 2560);
      EXPECT_EQ(h, 5);
      EXPECT_EQ(p[2561], 2561u);
    } else {
      // The odd last column and row are dropped: 2561 x 5 gives 1280 x 2, and the second row kept
      // is source row 2.
      EXPECT_EQ(l, 1280);
      EXPECT_EQ(h, 2);
      EXPECT_EQ(p[0], 0u);
      EXPECT_EQ(p[1], 2u);
      EXPECT_EQ(p[1280], static_cast<uint32_t>(2 * 2561));
      EXPECT_EQ(p[1280 + 1279], static_cast<uint32_t>(2 * 2561 + 2558));
    }
  }
}

TEST(Png, RefusesCapturesPastTheBoundWithoutWrapping) {
  // 8192 x 8192 is exactly 64 << 20 pixels, the largest taken; one more column is refused.
  struct { int64_t l, h; int taken; } cas[] = {
    {1920, 1080, 1}, {0, 10, 0}, {10, 0, 0}, {-5, 10, 0}, {8192, 8192, 1}, {8193, 8192, 0},
    {65536, 65536, 0},  // 2^32 pixels: would size 0 bytes in 32 bits
    {2147483647, 2147483647, 0},
  };
  for (const auto& c : cas) {
    size_t octets = 0;
    EXPECT_EQ(TailleCaptureAcceptable(c.l, c.h, &octets), c.taken) << c.l << "x" << c.h;
    if (c.taken) {
      EXPECT_EQ(octets, static_cast<size_t>(c.l * c.h * 4));
    }
  }
}

TEST(Png, FileHasSignatureAndChunksInOrder) {
  std::vector<uint32_t> p(3 * 2, 0x00FF8000u);
  unsigned char* png = nullptr;
  uint32_t taille = 0;
  ASSERT_TRUE(EncoderPng(p.data(), 3, 2, &png, &taille));
  // Signature 8, IHDR 12 + 13, then 12 bytes of framing each for IDAT and IEND; IDAT's data must
  // add to that.
  ASSERT_GT(taille, 8u + 25 + 12 + 12);
  EXPECT_EQ(std::memcmp(png, "\x89PNG\r\n\x1a\n", 8), 0);
  EXPECT_EQ(std::memcmp(png + 8, "\0\0\0\x0dIHDR\0\0\0\3\0\0\0\2\x08\x02\0\0\0", 8 + 13), 0);
  EXPECT_EQ(std::memcmp(png + 33 + 4, "IDAT", 4), 0);
  EXPECT_EQ(std::memcmp(png + taille - 12, "\0\0\0\0IEND\xae\x42\x60\x82", 12), 0);
  std::free(png);
}

TEST(Png, PreviewKeepsTheProportions) {
  // 1280 x 1024 is held by the height: 560 * 1280 / 1024 = 700. 1920 x 1080 is held by the width:
  // 900 * 1080 / 1920 = 506.25, cut to 506.
  struct { int pl, ph, cl, ch, l, h; } cas[] = {
    {1280, 1024, 900, 560, 700, 560}, {1920, 1080, 900, 560, 900, 506}, {100, 100, 900, 560, 560, 560},
    {60000, 1, 900, 560, 900, 0},
  };
  for (const auto& c : cas) {
    int l = 0, h = 0;
    TailleApercu(c.pl, c.ph, c.cl, c.ch, &l, &h);
    EXPECT_EQ(l, c.l);
    EXPECT_EQ(h, c.h);
  }
}
