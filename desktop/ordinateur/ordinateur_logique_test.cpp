/*
 * Checks size texts, drive entries and tile geometry on fixed values, with no window and no real
 * drive. The drive test fills its three entries first and marks the shared volume afterwards,
 * since the marking compares entries with each other.
 */
#include "ordinateur_logique.h"

#include <gtest/gtest.h>

TEST(Ordinateur, SizeTexts) {
  // One byte under 1 GiB is cut down to 1023 Mo, while 1000 bytes still count as 1 Ko.
  struct Cas {
    uint64_t octets;
    const char *texte;
  } cas[] = {{1ull << 30, "1,0 Go"}, {3ull << 29, "1,5 Go"}, {1ull << 20, "1 Mo"}, {1000, "1 Ko"},
             {0, "0 Ko"},          {(1ull << 30) - 1, "1023 Mo"}, {500ull << 30, "500,0 Go"}};
  char t[40];
  for (const Cas &c : cas) {
    TexteTailleDisque(c.octets, t, sizeof t);
    EXPECT_STREQ(t, c.texte);
  }
}

TEST(Ordinateur, DriveLabelsSpaceAndSharedVolume) {
  InfoLecteur t[3];
  RemplirLecteur(&t[0], "C:\\", TypeFixe, "", 1, 1ull << 30, 4ull << 30, 1ull << 30);
  RemplirLecteur(&t[1], "D:\\", TypeFixe, "QUILOR", 1, 1ull << 30, 4ull << 30, 1ull << 30);
  RemplirLecteur(&t[2], "E:\\", TypeAmovible, nullptr, 0, 0, 0, 0);
  EXPECT_STREQ(t[0].libelle, "Disque local (C:)");
  EXPECT_STREQ(t[1].libelle, "QUILOR (D:)");
  EXPECT_STREQ(t[2].libelle, "Disque amovible (E:)");
  // 3 GiB used out of 4 gives 750 per mille.
  EXPECT_EQ(t[0].pourMille, 750);
  EXPECT_EQ(t[2].pourMille, -1);
  EXPECT_STREQ(t[2].espace, "");
  MarquerVolumePartage(t, 3);
  EXPECT_STREQ(t[0].espace, "1,0 Go libres sur 4,0 Go (sur D:)");
  EXPECT_STREQ(t[1].espace, "1,0 Go libres sur 4,0 Go");
}

TEST(Ordinateur, BarsTilesAndSection) {
  EXPECT_EQ(FinBarre(905), 262);
  // The smallest non-zero fill still shows two pixels, from 67 to 69.
  EXPECT_EQ(FinBarre(1), 69);
  EXPECT_EQ(FinBarre(0), 0);
  EXPECT_EQ(FinBarre(1000), 283);
  EXPECT_EQ(YSection(0), 142);
  EXPECT_EQ(YSection(1), 142);
  EXPECT_EQ(YSection(3), 218);
  EXPECT_EQ(YSection(6), 294);
  EXPECT_EQ(TuileSous(30, 60, 2), 0);
  EXPECT_EQ(TuileSous(345, 60, 2), 1);
  EXPECT_EQ(TuileSous(340, 60, 2), -1);
  EXPECT_EQ(TuileSous(30, 140, 2), -1);
}
