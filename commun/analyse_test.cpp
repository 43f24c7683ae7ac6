#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "commun.h"

namespace {

std::string Nettoye(const std::string &texte) {
  std::string copie = texte;
  NettoyerAscii(&copie[0]);
  return copie.c_str();
}

TEST(NettoyerAscii, FoldsLettersAndBlanksEverythingElse) {
  struct Cas {
    const char *entree, *attendu;
  } cas[] = {
      {"  Z\xC3\xBCrich ", "Zurich"},            // UTF-8, spaces around
      {"Gen\xC3\xA8ve", "Geneve"},               // UTF-8
      {"M\x81ller", "Muller"},                   // code page 437
      {"a\tb", "a b"},                           // tab: one space
      {"   ", ""},                               // spaces only
      {"", ""},
      {"\xC3\x89t\xC3\xA9", "Ete"},               // E with acute, upper case
      {"\xC3\x80\xC3\xBF", "Ay"},                 // both ends of the Latin-1 fold
      {"\xC3\x97\xC3\xB7", "x/"},                 // multiplication and division signs
      {"a\xC2\xA0" "b", "a b"},                   // no-break space
      {"a\xC2" "b", "a b"},                       // lone C2: only it is consumed
      {"a\xC3" "b", "a b"},                       // lone C3: only it is consumed
      {"a\xC3", "a"},                             // C3 at the end
      {"\xC3\xA9\xC3", "e"},
      {"\x80\x9A", "CU"},                         // ends of the code page 437 fold
      {"\xA0\xA1\xA2\xA3\xA4\xA5", "aiounN"},
      {"x\x9B\x9F\xA6\xC1\xC4\xFF\x7F\x01y", "x        y"},  // other bytes: spaces
      {"\xE2\x82\xAC" "5", "e 5"},                // euro sign: its middle byte reads as code page 437
      {"\t\tOK\t", "OK"},
      {"a  b", "a  b"},                           // inner spaces are kept
  };
  for (const Cas &c : cas) EXPECT_EQ(Nettoye(c.entree), c.attendu) << c.entree;
}

TEST(CopierNettoye, CopiesAtMostSizeMinusOneAndCleans) {
  char d[8];
  memset(d, 'X', sizeof d);
  CopierNettoye(d, sizeof d, "Gen\xC3\xA8ve sur mer", 17);
  EXPECT_STREQ(d, "Geneve");  // 7 bytes copied: "Gen", C3 A8, "ve"
  CopierNettoye(d, sizeof d, "abcXYZ", 3);  // source need not end there
  EXPECT_STREQ(d, "abc");
  CopierNettoye(d, sizeof d, " a b ", 5);
  EXPECT_STREQ(d, "a b");
  CopierNettoye(d, sizeof d, "abcdefgh", 8);  // equal to the size: size - 1
  EXPECT_STREQ(d, "abcdefg");
  CopierNettoye(d, sizeof d, "abc", -1);  // a negative length copies nothing
  EXPECT_STREQ(d, "");
  CopierNettoye(d, 1, "abc", 3);
  EXPECT_STREQ(d, "");
}

TEST(LireDecimal, AcceptsCommaOrPointAndRefusesStrayCharacters) {
  struct Cas {
    const char *texte;
    int resultat;
    double valeur;
  } cas[] = {
      {"14,074", 1, 14.074},
      {"14.074", 1, 14.074},
      {"  7074  ", 1, 7074},
      {"-12", 1, -12},
      {"+3,5", 1, 3.5},
      {",5", 1, 0.5},
      {"5.", 1, 5},
      {"", 0, 0},
      {"-", 0, 0},
      {".", 0, 0},
      {"   ", 0, 0},
      {"14 074", 0, 0},
      {"1.2.3", 0, 0},
      {"1,2.3", 0, 0},
      {"12a", 0, 0},
      {"a12", 0, 0},
      {"- 12", 0, 0},
      {"12 -", 0, 0},
  };
  for (const Cas &c : cas) {
    double v = -999;
    EXPECT_EQ(LireDecimal(c.texte, &v), c.resultat) << c.texte;
    if (c.resultat) EXPECT_DOUBLE_EQ(v, c.valeur) << c.texte;
    else EXPECT_EQ(v, -999) << c.texte;  // nothing stored on refusal
  }
}

TEST(LireDecimal, StopsLookingAfterThirtyEightCharacters) {
  double v = 0;
  // 38 digits collected; what follows, even a stray letter, is not looked at.
  std::string texte = std::string(38, '1') + "x";
  ASSERT_EQ(LireDecimal(texte.c_str(), &v), 1);
  EXPECT_DOUBLE_EQ(v, 1.1111111111111111e37);
  // The sign counts among the 38.
  texte = "-" + std::string(37, '2') + "9";
  ASSERT_EQ(LireDecimal(texte.c_str(), &v), 1);
  EXPECT_DOUBLE_EQ(v, -2.2222222222222222e36);
}

TEST(LocatorValide, ChecksAndWritesTheUsualCase) {
  struct Cas {
    const char *entree;
    int resultat;
    const char *apres;
  } cas[] = {
      {"jn36bm", 1, "JN36bm"},
      {"jn36", 1, "JN36"},
      {"JN36BM", 1, "JN36bm"},
      {"AA00aa", 1, "AA00aa"},
      {"RR99xx", 1, "RR99xx"},
      {"JN3", 0, "JN3"},
      {"JS36", 0, "JS36"},      // S is past R
      {"JN36by", 0, "JN36by"},  // y is past x
      {"jn3a", 0, "JN3a"},      // case changes before the failure stay
      {"jn36bz", 0, "JN36bz"},
      {"jn36b", 0, "jn36b"},    // 5 characters: nothing looked at
      {"sn36", 0, "sn36"},
      {"", 0, ""},
      {"JN36bm0", 0, "JN36bm0"},
  };
  for (const Cas &c : cas) {
    char t[16];
    strcpy(t, c.entree);
    EXPECT_EQ(LocatorValide(t), c.resultat) << c.entree;
    EXPECT_STREQ(t, c.apres) << c.entree;
  }
}

TEST(FormatMhz, WritesThreeToSixDecimals) {
  struct Cas {
    double mhz;
    const char *attendu;
  } cas[] = {
      {14.074, "14.074"},
      {7.1, "7.100"},
      {14.07415, "14.07415"},
      {1296, "1296.000"},
      {0, "0.000"},
      {0.1357, "0.1357"},
      {3.5000006, "3.500001"},  // rounded to the hertz
      {2147.483647, "2147.483647"},
      {2147.483648, "2147.483648"},  // past 32-bit hertz
      {10368.1, "10368.100"},
      {250000, "250000.000"},  // the highest ADIF band
      {250000.123456, "250000.123456"},
      {99999999.999999, "99999999.999999"},
      {-14.074, "-14.074"},
  };
  for (const Cas &c : cas) {
    char t[FormatMhzTaille];
    memset(t, 'X', sizeof t);
    int n = FormatMhz(t, c.mhz);
    EXPECT_STREQ(t, c.attendu) << c.mhz;
    EXPECT_EQ(n, static_cast<int>(strlen(c.attendu))) << c.mhz;
  }
}

TEST(FormatMhz, GivesAnEmptyTextWhenItCannotFitSixteenBytes) {
  const double trop[] = {1e8, -1e8, 1e300, NAN};
  for (double mhz : trop) {
    char t[FormatMhzTaille];
    memset(t, 'X', sizeof t);
    EXPECT_EQ(FormatMhz(t, mhz), 0) << mhz;
    EXPECT_STREQ(t, "") << mhz;
  }
}

// Only a to z change: the bytes around them, accented UTF-8 letters included, stay as they are.
TEST(MajusculesAscii, UpperCasesTheAsciiLettersOnly) {
  struct Cas { const char *texte, *attendu; };
  const Cas cas[] = {{"f4abc/p", "F4ABC/P"}, {"az`{@[", "AZ`{@["}, {"", ""}, {"z\xC3\xA9" "a", "Z\xC3\xA9" "A"}};
  for (const Cas &c : cas) {
    char t[32];
    snprintf(t, sizeof t, "%s", c.texte);
    MajusculesAscii(t);
    EXPECT_STREQ(t, c.attendu) << c.texte;
  }
  EXPECT_EQ(MajusculeAscii('q'), 'Q');
  EXPECT_EQ(MajusculeAscii('\xE9'), '\xE9');
  MajusculesAscii(nullptr);
}

}  // namespace
