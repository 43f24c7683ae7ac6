/*
 * Checks the real table and the layout derived from it. Text widths are a fixed number of pixels
 * per byte instead of a font's, so the expected edges can be worked out by hand.
 */
#include "panneau_logique.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace {
// Eight pixels per byte for titles, six for entries.
int Largeur(void *, const char *texte, int titre) { return (int)strlen(texte) * (titre ? 8 : 6); }
}  // namespace

TEST(Panneau, TableHoldsTwentyFiveToolsUnderEightCategories) {
  // The categories hold 3, 4, 5, 3, 3, 2, 2 and 3 entries.
  int entrees = 0;
  for (const CategoriePanneau &c : TablePanneau) entrees += EntreesDeCategorie(&c);
  EXPECT_EQ(entrees, 25);
  EXPECT_STREQ(TablePanneau[2].entrees[2].titre, "Appareils sans pilote");
  EXPECT_STREQ(TablePanneau[2].entrees[2].programme, "peripheriques.exe");
  EXPECT_STREQ(TablePanneau[2].entrees[2].argument, "sans");
  EXPECT_STREQ(TablePanneau[0].entrees[2].argument, "maj");
  EXPECT_EQ(TablePanneau[0].entrees[0].argument, nullptr);
}

TEST(Panneau, RowHeightsFollowTheFullerCategory) {
  // The fuller category of row 0 has four entries, 44 + 84 = 128, and that of row 1 five, 44 + 105
  // = 149. The last two rows have three at most, which gives 107 and is raised to 112.
  EXPECT_EQ(HauteurRangee(0), 128);
  EXPECT_EQ(HauteurRangee(1), 149);
  EXPECT_EQ(HauteurRangee(2), 112);
  EXPECT_EQ(HauteurRangee(3), 112);
  int x, y;
  PlacerCategorie(5, 894, &x, &y);
  // An odd category is in the right column, at (894 - 60) / 2.
  EXPECT_EQ(x, 417);
  EXPECT_EQ(y, 92 + 128 + 149);
}

TEST(Panneau, ZonesCoverTitlesAndEntriesAndTheTitleStartsTheFirstEntry) {
  ZoneActive zones[ZonesMax];
  int n = ConstruireZones(894, Largeur, nullptr, zones);
  EXPECT_EQ(n, 33);  // eight titles and 25 entries
  int x, y;
  PlacerCategorie(4, 894, &x, &y);
  // The pictogram of "Disques et fichiers" starts ordinateur.exe.
  int z = ChercherZone(zones, n, x + 50, y + 10);
  ASSERT_GE(z, 0);
  EXPECT_STREQ(zones[z].entree->programme, "ordinateur.exe");
  // Its second entry, "Explorateur de fichiers".
  z = ChercherZone(zones, n, x + 110, y + 26 + 21 + 3);
  ASSERT_GE(z, 0);
  EXPECT_STREQ(zones[z].entree->programme, "fichiers.exe");
  // 23 bytes at six pixels make the area 138 wide.
  EXPECT_EQ(zones[z].droite, x + 108 + (int)strlen("Explorateur de fichiers") * 6);
  // Right and bottom edges are outside.
  EXPECT_EQ(ChercherZone(zones, n, zones[z].droite - 1, zones[z].bas - 1), z);
  EXPECT_NE(ChercherZone(zones, n, zones[z].droite, zones[z].bas), z);
  EXPECT_EQ(ChercherZone(zones, n, 5, 5), -1);
}
