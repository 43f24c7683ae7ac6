/*
 * Checks the counting without a file: an empty read, the pace of the progress lines and totals
 * past 32 bits.
 */
#include "lourdix_calcul.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Lourdix, EmptyReadGivesZeroCrc) {
  Lecture l;
  EXPECT_EQ(CrcFinal(l), 0u);
  EXPECT_EQ(l.octets, 0u);
}

TEST(Lourdix, ThirtyTwoMibGivesOneProgressLine) {
  std::vector<unsigned char> bloc(kTailleBloc, 0x5A);
  Lecture l;
  int lignes = 0;
  for (int i = 0; i < 512; i++) lignes += CompterBloc(l, bloc.data(), bloc.size());
  EXPECT_EQ(lignes, 1);
  EXPECT_EQ(l.octets, 32u << 20);
  EXPECT_EQ(l.octets / 1048576, 32u);
}

TEST(Lourdix, CountsPastFourGibWithoutWrapping) {
  Lecture l;
  // Starts just below 32 bits: 0xFFFFFFF0 + 1 + 16 = 0x100000001, and two blocks take 0xFFFFFFFF
  // to the same value.
  l.octets = 0xFFFFFFF0ull;
  l.blocs = 0xFFFFFFFFull;
  unsigned char octets[16] = {};
  CompterBloc(l, octets, 1);
  CompterBloc(l, octets, 16);
  EXPECT_EQ(l.octets, 0x100000001ull);
  EXPECT_EQ(l.blocs, 0x100000001ull);
}
