// The PNG writer against independent readers: zlib inflates the stream, Python's zlib checks
// every chunk and unfilters the rows, ImageMagick's identify reads the file.
#include "png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint32_t> Image(const std::string& sorte, int l, int h) {
  std::vector<uint32_t> p(static_cast<size_t>(l) * h);
  // The fixed seed gives the same pixels on every run, so a failure can be repeated.
  std::mt19937 alea(42);
  for (int r = 0; r < h; r++)
    for (int c = 0; c < l; c++) {
      // Any name other than the first two falls through to the desktop-like picture.
      uint32_t& v = p[static_cast<size_t>(r) * l + c];
      if (sorte == "random")
        v = alea() & 0xFFFFFF;
      else if (sorte == "one colour")
        v = 0x3A6EA5;
      else  // desktop-like: a gradient backdrop, windows, text-like speckles
        v = (r < h / 3 && c > l / 4 && c < 3 * l / 4) ? ((c + r) % 7 == 0 ? 0x000000 : 0xF0F0F0)
                                                   : (0x200000 + (r * 255 / h) * 0x100 + 0x80);
    }
  return p;
}

}  // namespace

TEST(PngZlib, ZlibInflatesTheStreamToTheFilteredRows) {
  for (const char* sorte : {"random", "one colour", "desktop-like"}) {
    int l = 97, h = 61;
    std::vector<uint32_t> p = Image(sorte, l, h);
    std::vector<unsigned char> brut;
    for (int r = 0; r < h; r++) {
      // Filter type 1, Sub: each byte is stored as its difference from the same channel of the
      // pixel to the left.
      brut.push_back(1);
      // The pixel left of the first column counts as zero, so each row starts afresh.
      uint32_t g = 0;
      for (int c = 0; c < l; c++) {
        uint32_t v = p[static_cast<size_t>(r) * l + c];
        // The cast keeps the difference modulo 256: red 0x10 after 0x20 is stored as 0xF0.
        brut.push_back(static_cast<unsigned char>((v >> 16) - (g >> 16)));
        brut.push_back(static_cast<unsigned char>((v >> 8) - (g >> 8)));
        brut.push_back(static_cast<unsigned char>(v - g));
        g = v;
      }
    }
    EcritureBits f;
    ASSERT_TRUE(CompresserZlib(brut.data(), brut.size(), f));
    // Ten spare bytes let a stream that inflates too long show up in the comparison of contents.
    std::vector<unsigned char> sortie(brut.size() + 10);
    uLongf n = sortie.size();
    ASSERT_EQ(uncompress(sortie.data(), &n, f.donnees, f.nombre), Z_OK) << sorte;
    sortie.resize(n);
    EXPECT_EQ(sortie, brut) << sorte;
    LibererEcriture(f);
  }
}

TEST(PngZlib, PythonAndIdentifyReadBackThePixels) {
  // The widths must differ from case to case, since the file names are built from the width alone.
  // The 1 x 1 image is the smallest the writer can be given.
  struct { const char* sorte; int l, h; } cas[] = {{"random", 200, 150}, {"one colour", 640, 480},
                                                   {"desktop-like", 1280, 720}, {"random", 1, 1}};
  for (const auto& c : cas) {
    std::vector<uint32_t> p = Image(c.sorte, c.l, c.h);
    unsigned char* png = nullptr;
    uint32_t taille = 0;
    ASSERT_TRUE(EncoderPng(p.data(), c.l, c.h, &png, &taille));
    std::string base = testing::TempDir() + "png_zlib_" + std::to_string(c.l);
    FILE* f = std::fopen((base + ".png").c_str(), "wb");
    std::fwrite(png, 1, taille, f);
    std::fclose(f);
    std::free(png);
    f = std::fopen((base + ".rgb").c_str(), "wb");
    // The reference file is bare RGB triplets, top row first, without a header; the script
    // therefore gets width and height as arguments.
    for (uint32_t v : p) {
      unsigned char rgb[3] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v)};
      std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
    std::string commande = "python3 " QUILOR_TEST_DIR "/test/verifier_png.py " + base + ".png " + base + ".rgb " +
                           std::to_string(c.l) + " " + std::to_string(c.h);
    // The script's verdict is its exit status, 0 when everything agreed.
    EXPECT_EQ(std::system(commande.c_str()), 0) << c.sorte;
  }
}
