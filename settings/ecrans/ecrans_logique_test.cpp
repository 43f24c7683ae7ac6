/*
 * These tests check exact console and window text, the scaled geometry and the parsing of console
 * words, using displays built in memory. Expected numbers follow the integer divisions of the
 * code, so rounding down is part of what is checked. Edge cases cover no display, zero sizes, text
 * fields without a NUL and seconds too large for 32 bits.
 */
#include "ecrans_logique.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// The display's y stays 0; an omitted monitor or native size means unknown.
InfoEcran Ecran(int x, int l, int h, const char *nom, const char *moniteur = "", int nl = 0, int nh = 0) {
  InfoEcran e = {};
  e.x = x;
  e.largeur = l;
  e.hauteur = h;
  snprintf(e.nom, sizeof e.nom, "%s", nom);
  snprintf(e.moniteur, sizeof e.moniteur, "%s", moniteur);
  e.largeurNative = nl;
  e.hauteurNative = nh;
  return e;
}

TEST(ListeEcrans, TwoDisplaysOneMonitorUnknown) {
  InfoEcran e[2] = {Ecran(0, 1280, 1024, "VGA-1", "DELL U2412M", 1920, 1200), Ecran(1280, 800, 600, "HDMI-1")};
  EXPECT_EQ(ListeEcrans(e, 2, 1, 2080, 1024, 2),
            "2 ecran(s), mode etendu\r\n"
            "ecran 1 : 1280 x 1024 en (0, 0), moniteur \"DELL U2412M\", taille native 1920 x 1200\r\n"
            "ecran 2 : 800 x 600 en (1280, 0)\r\n"
            "bureau : 2080 x 1024, 2 moniteur(s) pour les programmes\r\n");
  // 24 characters end just after the carriage return, so only the mode is compared, not the
  // display lines.
  EXPECT_EQ(ListeEcrans(e, 2, 0, 1, 1, 1).substr(0, 24), "2 ecran(s), mode miroir\r");
  EXPECT_EQ(ListeEcrans(e, 0, 0, 1280, 1024, 1),
            "0 ecran(s), mode simple\r\nbureau : 1280 x 1024, 1 moniteur(s) pour les programmes\r\n");
}

TEST(ListeEcrans, NamesWithoutNulAreReadWithinTheirField) {
  InfoEcran e = Ecran(0, 1, 1, "");
  // Both fields are filled to the last byte, so a read that looked for a NUL would run on past the
  // field.
  memset(e.nom, 'n', sizeof e.nom);
  memset(e.moniteur, 'm', sizeof e.moniteur);
  EXPECT_NE(ListeEcrans(&e, 1, 1, 1, 1, 1).find("\"" + std::string(20, 'm') + "\""), std::string::npos);
  EXPECT_NE(LigneEcran(1, e).find(std::string(40, 'n') + " : 1 x 1 points"), std::string::npos);
}

TEST(LigneEcran, TheFirstCarriesTheTaskBarAndAKnownMonitorIsNamed) {
  EXPECT_EQ(LigneEcran(1, Ecran(0, 1280, 1024, "VGA-1", "DELL")),
            "1   VGA-1 : 1280 x 1024 points   (barre des tâches et icônes)   —   moniteur DELL");
  EXPECT_EQ(LigneEcran(2, Ecran(0, 800, 600, "HDMI-1")), "2   HDMI-1 : 800 x 600 points");
}

TEST(Disposer, ScaleRowAndMirror) {
  InfoEcran e[2] = {Ecran(0, 1280, 1024, "a"), Ecran(1280, 1280, 1024, "b")};
  // W = 764: (764 - 96) x 1000 / 2560 = 260, limited to 150000 / 1024 = 146.
  Disposition d = Disposer(e, 2, 1, 764);
  EXPECT_EQ(d.n, 2);
  EXPECT_EQ(d.k, 146);
  // 146 x 1280 / 1000 is 186.88, cut to 186.
  EXPECT_EQ(d.largeurs[0], 186);
  EXPECT_EQ(d.hauteurs[0], 149);
  // The row is 373 wide, so it starts at 177 + 18 = 195.
  EXPECT_EQ(d.gauche, (764 - 36 - 2560 * 146 / 1000) / 2 + 18);
  EXPECT_EQ(d.haut, (200 - 1024 * 146 / 1000) / 2 + 58);
  Disposition m = Disposer(e, 2, 0, 764);
  EXPECT_EQ(m.n, 1);
  EXPECT_EQ(Etiquette(1, 2, 0), "1 | 2");
  EXPECT_EQ(Etiquette(2, 2, 1), "2");
  // S = 0 and M = 0.
  InfoEcran nul = Ecran(0, 0, 0, "z");
  Disposition z = Disposer(&nul, 1, 1, 764);
  // With no width to divide by, the scale is 668000 before the limit of 150000 applies.
  EXPECT_EQ(z.k, 150000);
  EXPECT_EQ(z.haut, 158);
  EXPECT_EQ(z.largeurs[0], 0);
  EXPECT_EQ(Disposer(e, 0, 1, 764).n, 0);
}

TEST(Console, WordsAreExactAndTheSecondsClamped) {
  const char *reste;
  EXPECT_EQ(MotConsole("liste", &reste), 0);
  EXPECT_EQ(MotConsole("Liste", &reste), -1);
  EXPECT_EQ(MotConsole("listes", &reste), -1);
  EXPECT_EQ(MotConsole("miroir", &reste), 2);
  EXPECT_EQ(MotConsole("identifier   3", &reste), 3);
  EXPECT_STREQ(reste, "3");
  struct Cas {
    const char *reste;
    // "99999999999" stops at 86400 seconds, one day.
    uint32_t ms;
  } cas[] = {{"", 5000}, {"0", 0}, {"abc", 0}, {"3", 3000}, {"-5", 0}, {"99999999999", 86400000u}};
  for (const Cas &c : cas) EXPECT_EQ(DureeIdentification(c.reste), c.ms) << c.reste;
}

}  // namespace
