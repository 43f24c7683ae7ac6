// The GDI+ path's pixel conversion: 2^25 decoded ARGB points composited over white into a
// bottom-up DIB.
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <vector>

#include "images_logique.h"

int main() {
  const int largeur = 8192, hauteur = 4096;  // 2^25 points
  std::vector<uint32_t> source((size_t)largeur * hauteur);
  uint32_t x = 12345;
  for (uint32_t &p : source) {
    x = x * 1103515245u + 12345u;
    p = x;  // every alpha from 0 to 255, opaque included
  }
  std::vector<unsigned char> dib(40 + (size_t)largeur * hauteur * 4);
  double meilleur = 1e9;
  for (int essai = 0; essai < 5; essai++) {
    auto debut = std::chrono::steady_clock::now();
    ConvertirPixels((const unsigned char *)source.data(), largeur, hauteur, largeur * 4, dib.data());
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
    if (ms < meilleur) meilleur = ms;
  }
  printf("conversion de %d points : %.1f ms, %.1f Mpoints/s (meilleur de 5)\n", largeur * hauteur, meilleur,
         largeur * (double)hauteur / meilleur / 1000.0);
  return dib[40 + 7] == 0x5A ? 2 : 0;  // keeps the result alive
}
