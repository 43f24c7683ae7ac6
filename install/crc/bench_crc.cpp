// CRC-32 throughput over a 64 MiB buffer, median of 9 runs.
#include "crc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main() {
  std::vector<unsigned char> tampon(64u << 20);
  // Filled before the clock starts, so only the CRC is timed.
  for (size_t i = 0; i < tampon.size(); i++) tampon[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
  std::vector<double> mesures;
  uint32_t total = 0;
  for (int r = 0; r < 9; r++) {
    auto debut = std::chrono::steady_clock::now();
    // Using the result keeps the calls from being optimised away; nine equal values XOR to the CRC
    // itself.
    total ^= Crc32(tampon.data(), tampon.size());
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - debut;
    mesures.push_back(tampon.size() / 1e6 / d.count());
  }
  std::sort(mesures.begin(), mesures.end());
  // Index 4 is the middle of nine sorted values.
  std::printf("crc32: %.0f MB/s (median of 9, 64 MiB, %08X)\n", mesures[4], total);
}
