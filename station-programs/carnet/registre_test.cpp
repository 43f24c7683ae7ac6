/*
 * Checks the logbook's list and file functions without a window. Each file test writes or removes
 * its own file under the build's binary folder, calls the function and compares the lines or the
 * bytes. Paths in a folder named "absent" stand for files that cannot be opened.
 */
#include "registre.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "essais.h"

namespace {

std::string Chemin(const char *nom) { return std::string(QUILOR_BIN_DIR) + "/" + nom; }

TEST(Carnet, ShowsTheFirstTwelveLinesThenTheNewOnesReplaceTheOldest) {
  std::string chemin = Chemin("carnet_douze.txt"), texte;
  // More lines than the list holds, to show that reading stops at the twelfth and keeps the first
  // ones, not the last.
  for (int k = 1; k <= 20; k++) texte += "ligne " + std::to_string(k) + "\r\n";
  ASSERT_TRUE(EcrireFichier(chemin, texte));
  LignesCarnet l;
  LireCarnet(&l, chemin.c_str());
  ASSERT_EQ(12, l.nombre);
  EXPECT_STREQ("ligne 1", l.lignes[0]);
  EXPECT_STREQ("ligne 12", l.lignes[11]);
  AjouterLigne(&l, "nouvelle");
  ASSERT_EQ(12, l.nombre);
  EXPECT_STREQ("ligne 2", l.lignes[0]);
  EXPECT_STREQ("ligne 12", l.lignes[10]);
  EXPECT_STREQ("nouvelle", l.lignes[11]);
  remove(chemin.c_str());
}

TEST(Carnet, SkipsEmptyLinesAndCutsLongOnesInPieces) {
  std::string chemin = Chemin("carnet_vides.txt");
  std::string longue(100, 'x');
  // The 100 x come back as 79 + 21. The 79 y fill the read buffer exactly, and their CR LF, read
  // separately, must not add an entry.
  ASSERT_TRUE(EcrireFichier(chemin, "\r\n\nun\r\n\r\n" + longue + "\r\n" + std::string(79, 'y') + "\r\ndeux\n"));
  LignesCarnet l;
  LireCarnet(&l, chemin.c_str());
  ASSERT_EQ(5, l.nombre);
  EXPECT_STREQ("un", l.lignes[0]);
  EXPECT_EQ(std::string(79, 'x'), l.lignes[1]);
  EXPECT_EQ(std::string(21, 'x'), l.lignes[2]);
  EXPECT_EQ(std::string(79, 'y'), l.lignes[3]);
  EXPECT_STREQ("deux", l.lignes[4]);
  remove(chemin.c_str());
}

TEST(Carnet, MissingFileShowsNothing) {
  LignesCarnet l;
  // A leftover count, to show that it is reset even when the file does not open.
  l.nombre = 3;
  LireCarnet(&l, Chemin("absent/carnet.txt").c_str());
  EXPECT_EQ(0, l.nombre);
}

TEST(Carnet, LineHasTheTimeAndTheCallInUpperCase) {
  char ligne[CarnetLigne];
  // Only the call changes case; the mode stays "ft8".
  FormerLigne(ligne, 7, 5, "f4qlr/p", "20m", "ft8", "-12");
  EXPECT_STREQ("07:05  F4QLR/P    20m   ft8   -12", ligne);
  FormerLigne(ligne, 23, 59, "dl1abc", "40m", "SSB", "59");
  EXPECT_STREQ("23:59  DL1ABC     40m   SSB   59", ligne);
  std::string long23(23, 'r');
  // Four fields of 23 characters would need 7 + 23 + 3 * 24 = 102 characters, so the line is cut
  // to 79.
  FormerLigne(ligne, 0, 0, "abcdefghijklmnopqrstuvw", long23.c_str(), long23.c_str(), long23.c_str());
  EXPECT_EQ(79u, strlen(ligne));
}

TEST(Carnet, AppendsLinesWithCrLf) {
  std::string chemin = Chemin("carnet_ajout.txt");
  // EcrireCarnet appends, so a file left by an interrupted run would spoil the comparison.
  remove(chemin.c_str());
  EXPECT_EQ(1, EcrireCarnet(chemin.c_str(), "12:00  F4QLR      20m   FT8   59"));
  EXPECT_EQ(1, EcrireCarnet(chemin.c_str(), "12:01  DL1ABC     20m   FT8   -3"));
  EXPECT_EQ("12:00  F4QLR      20m   FT8   59\r\n12:01  DL1ABC     20m   FT8   -3\r\n", LireFichier(chemin));
  remove(chemin.c_str());
}

TEST(Carnet, ReportsAFileThatCannotBeOpened) {
  EXPECT_EQ(0, EcrireCarnet(Chemin("absent/carnet.txt").c_str(), "12:00  F4QLR"));
}

}  // namespace
