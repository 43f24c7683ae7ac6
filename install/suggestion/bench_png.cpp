// The PNG writer on a 1920 x 1080 desktop-like image and a 2560 x 1440 noise image.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "png.h"

namespace {

// Encodes the same image seven times, and a failed encode aborts the program rather than being
// timed.
void Mesurer(const char* nom, const std::vector<uint32_t>& p, int l, int h) {
  std::vector<double> ms;
  uint32_t taille = 0;
  for (int r = 0; r < 7; r++) {
    unsigned char* png = nullptr;
    auto debut = std::chrono::steady_clock::now();
    // The encoder's own allocations are timed, but the release of the PNG comes after the clock is
    // read.
    if (!EncoderPng(p.data(), l, h, &png, &taille)) std::abort();
    std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - debut;
    ms.push_back(d.count());
    std::free(png);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("png %s %dx%d: %.1f ms (median of 7), %u bytes\n", nom, l, h, ms[3], taille);
}

}  // namespace

int main() {
  int l = 1920, h = 1080;
  std::vector<uint32_t> bureau(static_cast<size_t>(l) * h);
  for (int r = 0; r < h; r++)
    for (int c = 0; c < l; c++) {
      // Each channel gains r * 96 / h, at most 95, so none carries into the next: row 540 adds
      // 0x303030 and gives 0x5070B0.
      uint32_t v = 0x204080 + (r * 96 / h) * 0x10101;
      if (r > 100 && r < 700 && c > 300 && c < 1400) v = (r > 130 && (c * 7 + r * 3) % 11 == 0) ? 0x101010 : 0xFFFFFF;
      if (r >= h - 40) v = 0x2B2B2B;
      if (r >= h - 40 && c < 48) v = 0x0078D7;
      bureau[static_cast<size_t>(r) * l + c] = v;
    }
  Mesurer("desktop-like", bureau, l, h);
  // The fixed seed makes every run compress the same noise, so timings and sizes can be compared.
  std::mt19937 alea(1);
  std::vector<uint32_t> bruit(2560u * 1440u);
  for (uint32_t& v : bruit) v = alea() & 0xFFFFFF;
  Mesurer("noise", bruit, 2560, 1440);
}
