/*
 * Exercises the table logic without opening a window. Most tests feed literal port lines through
 * Table, which parses and groups them, then check the resulting counts, rows and texts; the
 * scrolling and command tests call their functions directly with numbers.
 */
#include "duplicom_logique.h"

#include <gtest/gtest.h>

namespace {

// Follows the same order as LirePorts: zeroed table, lines, then grouping.
TablePorts Table(const std::vector<const char *> &lignes) {
  TablePorts t = {};
  for (const char *l : lignes) AjouterLignePort(&t, l);
  GrouperPorts(&t);
  return t;
}

TEST(GrouperPorts, APairListedFromBothEndsGivesOneRowWithBothPrograms) {
  // Both listing orders must give the same row, with COM10 as its first end.
  for (bool inverse : {false, true}) {
    std::vector<const char *> lignes = {"virtuel\tCOM10\tpaire\tCOM11\t0\twsjtx.exe\t0",
                                        "virtuel\tCOM11\tpaire\tCOM10\t0\tjournal.exe\t1"};
    if (inverse) std::swap(lignes[0], lignes[1]);
    TablePorts t = Table(lignes);
    ASSERT_EQ(t.nombreRangs, 1);
    EXPECT_EQ(t.rangs[0].numero, 10);
    EXPECT_EQ(t.rangs[0].autre, 11);
    EXPECT_STREQ(t.rangs[0].programme, "wsjtx.exe");
    EXPECT_STREQ(t.rangs[0].programmeAutre, "journal.exe");
    EXPECT_EQ(t.rangs[0].retire, 1);
    int genre;
    EXPECT_EQ(DroiteRang(t.rangs[0], &genre), "retiré : disparaîtra quand le logiciel sera fermé");
    // Clearing the flag uncovers the program text that the removal text was hiding.
    t.rangs[0].retire = 0;
    EXPECT_EQ(DroiteRang(t.rangs[0], &genre), "COM10 : wsjtx.exe   COM11 : journal.exe");
    EXPECT_EQ(NomRang(t.rangs[0]), "COM10 et COM11");
  }
}

TEST(AjouterLignePort, FieldsCapsAndLowerCasePortNames) {
  // "com3" is accepted as a line but its number is 0. The COM5 line has four fields and the COM13
  // line five, so both are dropped, as is the unknown "autre" line.
  TablePorts t = Table({"reel\tcom3\t1\t0\t0", "reel\tCOM4\t1\t0\t0\tCP210x", "reel\tCOM5\t0\t1", "autre\tCOM6",
                        "virtuel\tCOM12\tpartage\tCOM4\t1\tfldigi.exe\t0", "virtuel\tCOM13\tpartage\tCOM4\t0"});
  ASSERT_EQ(t.nombreMachines, 2);
  EXPECT_EQ(t.machines[0].numero, 0);
  EXPECT_STREQ(t.machines[1].description, "CP210x");
  ASSERT_EQ(t.nombreVirtuels, 1);
  EXPECT_EQ(t.virtuels[0].sansLignes, 1);
  EXPECT_EQ(DescriptionRang(t.rangs[0]), "donne accès à COM4, sans jamais passer en émission");
  int genre;
  // Index 1 is COM4, since the line with "com3" still takes index 0.
  EXPECT_EQ(DroiteMachine(t, 1, &genre), "partagé par COM12");
  EXPECT_EQ(genre, 1);
  EXPECT_EQ(DescriptionMachine(t.machines[0]), "adaptateur série USB");
  EXPECT_EQ(NumeroCom("COM10"), 10);
  EXPECT_EQ(NumeroCom("com10"), 0);
  // One line more than each capacity: the ninth machine port and the twenty-fifth virtual port are
  // ignored.
  std::vector<const char *> neuf(9, "reel\tCOM1\t0\t0\t0");
  EXPECT_EQ(Table(neuf).nombreMachines, 8);
  std::vector<const char *> vingtcinq(25, "virtuel\tCOM20\tpartage\tCOM1\t0\t\t0");
  EXPECT_EQ(Table(vingtcinq).nombreVirtuels, 24);
}

TEST(NumerosLibres, SkipTheVirtualPortsAndSelectTheWantedOne) {
  TablePorts t = Table({"virtuel\tCOM10\tpaire\tCOM11\t0\t\t0", "virtuel\tCOM11\tpaire\tCOM10\t0\t\t0"});
  int s;
  std::vector<int> l = NumerosLibres(t, 10, &s);
  EXPECT_EQ(l.front(), 9);
  EXPECT_EQ(l[static_cast<size_t>(s)], 12);
  // 9 to 64 is 56 numbers, less the two taken.
  EXPECT_EQ(l.size(), 54u);
  NumerosLibres(t, 99, &s);
  // No number reaches 99, so the selection falls back to the first entry.
  EXPECT_EQ(s, 0);
}

TEST(Defilement, TheFirstRowAndTheWheel) {
  // With 10 rows and 7 visible, the last start is 3: a start of 5 is pulled back to it and 2 is
  // left alone.
  EXPECT_EQ(PremiereVisible(5, 10), 3);
  EXPECT_EQ(PremiereVisible(3, 10), 3);
  EXPECT_EQ(PremiereVisible(2, 10), 2);
  EXPECT_EQ(PremiereVisible(2, 5), 0);
  EXPECT_EQ(Molette(0, 7, -120), 0);
  EXPECT_EQ(Molette(0, 10, -120), 1);
  EXPECT_EQ(Molette(3, 10, -120), 3);
  EXPECT_EQ(Molette(0, 10, 120), 0);
}

TEST(Commandes, AreBuiltFromUntranslatedPieces) {
  EXPECT_EQ(CommandePaire(10, 11), "paire COM10 COM11");
  EXPECT_EQ(CommandePartage(12, 3, 1), "partage COM12 COM3 sans-lignes");
  EXPECT_EQ(CommandePartage(12, 3, 0), "partage COM12 COM3");
}

}  // namespace
