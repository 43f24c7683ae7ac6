/*
 * Plays strings of keys through a fresh calculator and compares the final display, then checks how
 * buttons and typed characters map to keys. Taper starts from a new state for each string, so the
 * cases do not depend on each other.
 */
#include "calculette_logique.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// The display after typing every key of touches.
std::string Taper(const char *touches) {
  EtatCalculette etat;
  InitialiserCalculette(&etat);
  char affichage[32] = "0";
  for (const char *t = touches; *t; t++) AppliquerTouche(&etat, *t, affichage, sizeof affichage);
  return affichage;
}
}  // namespace

TEST(Calculette, KeysComputeLeftToRightWithOnePendingOperator) {
  // In "2+3*4=" the "*" first completes 2+3, so 5*4 shows 20. In "2+*3=" the second operator
  // replaces the first, giving 6.
  struct Cas {
    const char *touches, *affichage;
  } cas[] = {
      {"7/0=", "0"},
      {"1/3=", "0.333333"},
      {"1/3=*3=", "0.999999"},
      {"2+*3=", "6"},
      {"5+=", "5"},
      {"1234567890123456", "123456789012345"},
      {"1.2.3+0=", "1.2"},
      {"1000000*10=", "1e+07"},
      {"2+3*4=", "20"},
      {"9-C", "0"},
      {"9-C2=", "2"},
      {"=", "0"},
      {"8-10=", "-2"},
  };
  for (const Cas &c : cas) EXPECT_EQ(Taper(c.touches), c.affichage) << c.touches;
}

TEST(Calculette, ButtonsAndTypedCharactersGiveTheirKeys) {
  EXPECT_EQ(ToucheDuBouton(100), '7');
  EXPECT_EQ(ToucheDuBouton(103), '/');
  EXPECT_EQ(ToucheDuBouton(115), '+');
  EXPECT_EQ(ToucheDuBouton(200), 'C');
  // One past the last of the sixteen keys.
  EXPECT_EQ(ToucheDuBouton(116), 0);
  EXPECT_EQ(ToucheTapee('\r'), '=');
  EXPECT_EQ(ToucheTapee(27), 'C');
  EXPECT_EQ(ToucheTapee('5'), '5');
  EXPECT_EQ(ToucheTapee(','), 0);
  EXPECT_EQ(ToucheTapee('C'), 0);
  EXPECT_EQ(ToucheTapee('c'), 0);
}
