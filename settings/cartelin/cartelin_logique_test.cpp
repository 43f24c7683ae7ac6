/*
 * Checks the path, report, driver-list and outcome texts on literal answers, with no window or
 * service. The cases concentrate on the limits, such as overlong input and missing fields, and on
 * the fallback sentences.
 */
#include "cartelin_logique.h"

#include <gtest/gtest.h>

namespace {

TEST(CheminDepuisLigne, QuotesSpacesAndTheLimit) {
  EXPECT_EQ(CheminDepuisLigne("   \"C:\\Pilotes\\r8168.zip\" autre"), "C:\\Pilotes\\r8168.zip");
  EXPECT_EQ(CheminDepuisLigne("C:\\p.zip"), "C:\\p.zip");
  EXPECT_EQ(CheminDepuisLigne("\"C:\\sans fin.zip"), "C:\\sans fin.zip");
  std::string long_ = "\"" + std::string(300, 'a');
  // The opening quote is removed before counting, so the quoted and unquoted paths both keep 259
  // characters.
  EXPECT_EQ(CheminDepuisLigne(long_.c_str()).size(), 259u);
  EXPECT_EQ(CheminDepuisLigne(std::string(300, 'b').c_str()).size(), 259u);
  EXPECT_EQ(CommandeExamen(std::string(300, 'c')).size(), 9u + 259u);
}

TEST(RapportExamen, KeysLabelsAndTheSizeLimit) {
  // The empty carte= and the unknown key leave no trace, and confiance= shows its value without a
  // label.
  EXPECT_EQ(RapportExamen("carte=\ncarte=RTL8168\nrefus=non signé\nmessage=Voir la note\ninconnu=x\nconfiance=haute"),
            "Carte : RTL8168\r\nREFUSÉ : non signé\r\nVoir la note\r\nhaute");
  std::string longue;
  // The first note takes 97 bytes and the following ones 99 with their CR LF. Thirty notes make
  // 2968 bytes and a thirty-first would make 3067, so the last ten are dropped. The card line adds
  // 11 and still fits, at 2979.
  for (int i = 0; i < 40; i++) longue += "note=" + std::string(90, 'n') + "\n";
  longue += "carte=X\n";
  std::string r = RapportExamen(longue.c_str());
  EXPECT_LT(r.size(), 3000u);
  EXPECT_NE(r.find("Carte : X"), std::string::npos);
  EXPECT_EQ(TexteVerdict(2), "Le pilote peut être installé en mode expérimental, avec votre accord.");
  EXPECT_EQ(TexteVerdict(-1), "Ce pilote ne peut pas être installé.");
}

TEST(LignesPilotes, SevenFieldsAtMostSixteen) {
  std::string liste;
  for (int i = 0; i < 20; i++) liste += "a\tRealtek\tRTL8168\t9.1\te\tinstallé\t2026-01-02\n";
  // This six-field line comes after the limit is reached, so the short-line case is checked
  // separately below.
  liste += "a\tb\tc\td\te\tf\n";
  std::vector<std::string> l = LignesPilotes(1, liste.c_str());
  ASSERT_EQ(l.size(), 16u);
  EXPECT_EQ(l[0], "RTL8168  —  Realtek, version 9.1  —  installé  —  2026-01-02");
  EXPECT_TRUE(LignesPilotes(1, "a\tb\tc\td\te\tf").empty());
  EXPECT_TRUE(LignesPilotes(-1, liste.c_str()).empty());
}

TEST(Textes, StateCardsAndOutcomes) {
  EXPECT_EQ(TexteEtat(-1, ""), "Les pilotes de fabricant demandent le système 64 bits.");
  EXPECT_EQ(TexteEtat(1, "x\netat=Prêt\nautre"), "Prêt");
  // Without etat= the first line of the answer stands in for the state.
  EXPECT_EQ(TexteEtat(1, "Tout va bien\nsuite"), "Tout va bien");
  EXPECT_EQ(TexteCartes(0, ""), "aucune carte réseau PCI trouvée");
  EXPECT_EQ(TexteCartes(2, "Intel I219\tx\nRealtek\ty"), "Intel I219   ·   Realtek");
  EXPECT_EQ(TexteInstallation(1, "message=Installé.\nx"), "Installé.");
  EXPECT_EQ(TexteInstallation(0, "refus=Annulé par vous."), "Annulé par vous.");
  // A failure that has no refus= line falls back to its message= text.
  EXPECT_EQ(TexteInstallation(0, "message=Pas fait."), "Pas fait.");
  EXPECT_EQ(TexteInstallation(-1, ""), "L'installation n'a pas pu se faire.");
  EXPECT_EQ(TexteIssue("message=Retiré.\nsuite"), "Retiré.");
  EXPECT_EQ(TexteIssue("sans clé"), "sans clé");
}

}  // namespace
