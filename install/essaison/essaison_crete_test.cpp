/*
 * Checks the peak and its percentage together on a table of sample lists, then the empty input.
 */
#include "essaison_crete.h"

#include <gtest/gtest.h>

TEST(EssaisonCrete, TakesTheLargestMagnitude) {
  struct { std::vector<int16_t> s; int crete; int pourcent; } cas[] = {
    {{0, 0, 0}, 0, 0},
    {{100, -200, 50}, 200, 0},
    {{32767, -5}, 32767, 100},
    {{-32768, 1}, 32768, 100},
    {{16384}, 16384, 50},
  };
  for (const auto& c : cas) {
    int crete = NiveauCrete(c.s.data(), c.s.size());
    EXPECT_EQ(crete, c.crete);
    EXPECT_EQ(PourcentCrete(crete), c.pourcent);
  }
}

// With a count of 0 the loop never runs, so the null pointer is not read.
TEST(EssaisonCrete, NoSamplesGivesZero) { EXPECT_EQ(NiveauCrete(nullptr, 0), 0); }
