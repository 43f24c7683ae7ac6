/*
 * Runs DecouperExecuter on typed lines and compares its result and the three texts it fills.
 */
#include "executer_logique.h"

#include <gtest/gtest.h>

#include <string>

TEST(Executer, TypedLineGivesTargetAndParameters) {
  // The last case loses its leading spaces but keeps the trailing ones. The run of spaces after
  // scribel stays in ligne and is skipped in parametres.
  struct Cas {
    const char *saisie;
    int resultat;
    const char *ligne, *cible, *parametres;
  } cas[] = {
      {"calculette", 1, "calculette", "calculette.exe", ""},
      {"scribel C:\\RAPPORT.TXT", 1, "scribel C:\\RAPPORT.TXT", "scribel.exe", "C:\\RAPPORT.TXT"},
      {"notes.txt", 1, "notes.txt", "notes.txt", ""},
      {"https://quilor.example/manuel", 1, "https://quilor.example/manuel", "https://quilor.example/manuel", ""},
      {"   ", 0, "", "", ""},
      {"", 0, "", "", ""},
      {"  scribel    a  b  ", 1, "scribel    a  b  ", "scribel.exe", "a  b  "},
  };
  for (const Cas &c : cas) {
    LigneExecuter l;
    EXPECT_EQ(DecouperExecuter(c.saisie, &l), c.resultat) << c.saisie;
    EXPECT_STREQ(l.ligne, c.ligne);
    EXPECT_STREQ(l.cible, c.cible);
    EXPECT_STREQ(l.parametres, c.parametres);
  }
}

TEST(Executer, LongLinesAreKeptTo299Characters) {
  std::string longue(400, 'a');
  LigneExecuter l;
  ASSERT_EQ(DecouperExecuter(longue.c_str(), &l), 1);
  EXPECT_EQ(std::string(l.ligne), std::string(299, 'a'));
  // The suffix comes on top of the 299 characters kept: 303 in all, within cible.
  EXPECT_EQ(std::string(l.cible), std::string(299, 'a') + ".exe");
}
