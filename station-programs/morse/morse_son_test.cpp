#include "morse_son.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const double Pi = 3.14159265358979323846;

ListeElements *Liste(std::initializer_list<ElementMorse> elements) {
  static ListeElements liste;
  liste.nombre = 0;
  for (const ElementMorse &e : elements) liste.elements[liste.nombre++] = e;
  return &liste;
}

std::vector<int16_t> Synthetiser(const ListeElements *liste, int tampons, SyntheseMorse *s) {
  std::vector<int16_t> v(EchantillonsTampon * tampons);
  for (int i = 0; i < tampons; i++) RemplirTamponSon(s, liste, v.data() + i * EchantillonsTampon);
  return v;
}

}  // namespace

TEST(ValeurTon, IntegerSineReaches9000AndFollowsTheSine) {
  EXPECT_EQ(ValeurTon(0), 0);
  // N is odd: the quarter cycle falls between two samples, 0.5 short of the peak of 9000.
  EXPECT_EQ(ValeurTon(5512), 8999);
  EXPECT_EQ(ValeurTon(5513), 8999);
  EXPECT_EQ(ValeurTon(11025), 0);
  EXPECT_EQ(ValeurTon(11025 + 5512), -8999);
  for (int p = 0; p < 22050; p += 7)
    EXPECT_NEAR(ValeurTon(p), 9000.0 * std::sin(2 * Pi * p / 22050.0), 9000 * 0.0017) << p;
}

TEST(RemplirTamponSon, KeyDownElementStartsAtZeroAndEndsAtOneHundredTenth) {
  // lead-in 10 ms (220 samples), a 60 ms dot (1323 samples), 10 ms silence.
  ListeElements *liste = Liste({{10, 0, 0}, {60, 1, 'E'}, {10, 0, 0}});
  SyntheseMorse s{};
  std::vector<int16_t> v = Synthetiser(liste, 1, &s);
  const int debut = 220, n = 1323;
  for (int i = 0; i < debut; i++) ASSERT_EQ(v[i], 0) << i;
  EXPECT_EQ(v[debut], 0);  // ramp at 0
  int phaseDebut = debut * 700 % 22050;
  EXPECT_EQ(v[debut + 1], ValeurTon((phaseDebut + 700) % 22050) * 1 / 110);
  int derniere = debut + n - 1;
  int phaseFin = (int)((int64_t)derniere * 700 % 22050);
  EXPECT_EQ(v[derniere], ValeurTon(phaseFin) / 110);
  // Full level between the ramps; silence afterwards.
  int milieu = debut + 600;
  EXPECT_EQ(v[milieu], ValeurTon((int)((int64_t)milieu * 700 % 22050)));
  for (int i = debut + n; i < EchantillonsTampon; i++) ASSERT_EQ(v[i], 0) << i;
  // Past the list the samples stay 0 and the synthesis stays at the end.
  EXPECT_EQ(s.element, 3);
}

TEST(RemplirTamponSon, PhaseRunsOnThroughKeyUpAndAcrossBuffers) {
  ListeElements *liste = Liste({{0, 0, 0}, {200, 1, 'T'}, {37, 0, 'T'}, {200, 1, 'T'}});
  SyntheseMorse s{};
  std::vector<int16_t> v = Synthetiser(liste, 4, &s);
  // Wherever the level is full, the sample is the tone at 700 x its index: one continuous phase.
  int pleins = 0;
  for (size_t i = 0; i < v.size(); i++) {
    int attendu = ValeurTon((int)((int64_t)i * 700 % 22050));
    if (v[i] != 0 && std::abs(v[i]) == std::abs(attendu)) {
      ASSERT_EQ(v[i], attendu) << i;
      pleins++;
    }
  }
  EXPECT_GT(pleins, 8000);
  EXPECT_EQ(s.phase, (int)((int64_t)v.size() * 700 % 22050));
}

TEST(RemplirTamponSon, SpectrumPeaksAt700Hz) {
  ListeElements *liste = Liste({{0, 0, 0}, {1000, 1, 'T'}});
  SyntheseMorse s{};
  std::vector<int16_t> v = Synthetiser(liste, 9, &s);
  const int N = 22050;  // one second of tone
  double meilleur = 0;
  int frequence = 0;
  for (int f = 400; f <= 1000; f += 10) {
    double re = 0, im = 0;
    for (int i = 0; i < N; i++) {
      re += v[i] * std::cos(2 * Pi * f * i / N);
      im -= v[i] * std::sin(2 * Pi * f * i / N);
    }
    double p = re * re + im * im;
    if (p > meilleur) {
      meilleur = p;
      frequence = f;
    }
  }
  EXPECT_EQ(frequence, 700);
}
