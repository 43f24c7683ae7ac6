/* Tone synthesis without tables: one sine approximation per sample and 110-sample ramps. */
#include "morse_son.h"

int ValeurTon(int phase) {
  const int64_t N = FrequenceEchantillons / 2;
  int64_t x = phase < N ? phase : phase - N;
  int64_t produit = x * (N - x);
  // 64-bit arithmetic is needed: at x = 5512 the numerator is about 4.4e12, and dividing by
  // 486202501 truncates to 8999.
  int64_t v = 144000 * produit / (5 * N * N - 4 * produit);
  return (int)(phase < N ? v : -v);
}

void RemplirTamponSon(SyntheseMorse *s, const ListeElements *liste, int16_t *tampon) {
  for (int k = 0; k < EchantillonsTampon; k++) {
    int n = 0;
    // A loop rather than a single test, so that elements of zero length are skipped without
    // producing a sample.
    while (s->element < liste->nombre) {
      n = liste->elements[s->element].duree * FrequenceEchantillons / 1000;
      if (s->echantillon < n) break;
      s->element++;
      s->echantillon = 0;
    }
    int valeur = 0;
    if (s->element < liste->nombre) {
      if (liste->elements[s->element].baisse) {
        int i = s->echantillon;
        // The level climbs from 0 on the first sample and falls to 1/110 on the last, where n - i
        // is 1.
        int r = i <= RampeEchantillons - 1 ? i : (n - i < RampeEchantillons ? n - i : RampeEchantillons);
        valeur = (int)((int64_t)ValeurTon(s->phase) * r / RampeEchantillons);
      }
      s->echantillon++;
    }
    tampon[k] = (int16_t)valeur;
    s->phase = (s->phase + FrequenceTon) % FrequenceEchantillons;
  }
}
