/*
 * Checks the cutting, copying and number reading of fields, with writable arrays because
 * DecouperChamps puts terminators into its input.
 */
#include "champs.h"

#include <gtest/gtest.h>

#include <string>

TEST(Champs, LastFieldKeepsFurtherTabsAndEmptyLineHasNone) {
  char ligne[] = "a\tb\tc\td";
  char *champs[3];
  ASSERT_EQ(DecouperChamps(ligne, champs, 3), 3);
  EXPECT_STREQ(champs[0], "a");
  EXPECT_STREQ(champs[1], "b");
  EXPECT_STREQ(champs[2], "c\td");
  char vide[] = "";
  EXPECT_EQ(DecouperChamps(vide, champs, 3), 0);
  char seul[] = "sans tab";
  EXPECT_EQ(DecouperChamps(seul, champs, 3), 1);
}

TEST(Champs, CopyIsCutToTheBufferAndNumbersKeepTheirLow32Bits) {
  char court[4];
  CopierCoupe(court, sizeof court, "abcdef");
  EXPECT_STREQ(court, "abc");
  // Reading stops at the first character that is not a digit, and an empty field counts as 0.
  EXPECT_EQ(LireNombre("42abc"), 42u);
  EXPECT_EQ(LireNombre(""), 0u);
  EXPECT_EQ(LireNombre("4294967295"), 4294967295u);
  EXPECT_EQ(LireNombre("99999999999"), 4294967295u);
}
