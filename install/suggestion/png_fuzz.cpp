// Any small image encoded, its stream inflated by zlib and compared with the filtered rows.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int largeur = 1 + data[0] % 64, hauteur = 1 + data[1] % 64;
  std::vector<uint32_t> pixels(static_cast<size_t>(largeur) * hauteur);
  // The pixels repeat the input, so runs and repeats in the input become matches.
  for (size_t i = 0; i < pixels.size(); i++) {
    size_t k = 2 + (i * 3) % (size - 1 > 0 ? size - 1 : 1);
    uint32_t v = 0;
    for (int j = 0; j < 3; j++) v = v << 8 | data[(k + j) % size];
    pixels[i] = v;
  }
  unsigned char* png = nullptr;
  uint32_t taille = 0;
  if (!EncoderPng(pixels.data(), largeur, hauteur, &png, &taille)) __builtin_trap();
  // IDAT follows the signature and IHDR.
  uint32_t n = uint32_t{png[33]} << 24 | png[34] << 16 | png[35] << 8 | png[36];
  size_t ligne = 1 + 3 * static_cast<size_t>(largeur);
  std::vector<unsigned char> brut(ligne * hauteur + 1);
  uLongf obtenu = brut.size();
  if (uncompress(brut.data(), &obtenu, png + 41, n) != Z_OK || obtenu != ligne * hauteur) __builtin_trap();
  for (int r = 0; r < hauteur; r++) {
    const unsigned char* l = &brut[r * ligne];
    if (l[0] != 1) __builtin_trap();
    uint32_t gauche = 0;
    for (int c = 0; c < largeur; c++) {
      uint32_t v = (uint32_t{static_cast<unsigned char>(l[1 + 3 * c] + (gauche >> 16))} << 16) |
                   (uint32_t{static_cast<unsigned char>(l[2 + 3 * c] + (gauche >> 8))} << 8) |
                   static_cast<unsigned char>(l[3 + 3 * c] + gauche);
      if (v != pixels[static_cast<size_t>(r) * largeur + c]) __builtin_trap();
      gauche = v;
    }
  }
  std::free(png);
  return 0;
}
