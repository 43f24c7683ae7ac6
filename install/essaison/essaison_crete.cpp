/*
 * Scans 16-bit samples for their peak and scales a peak to a percentage.
 */
#include "essaison_crete.h"

int NiveauCrete(const int16_t* echantillons, size_t nombre) {
  int crete = 0;
  for (size_t i = 0; i < nombre; i++) {
    int v = echantillons[i] < 0 ? -static_cast<int>(echantillons[i]) : echantillons[i];
    if (v > crete) crete = v;
  }
  return crete;
}

// 200 gives 20000 / 32767 = 0.
int PourcentCrete(int crete) { return crete * 100 / 32767; }
