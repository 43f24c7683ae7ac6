/*
 * Checks the answer parser and the time text with tables of inputs and exact results. The rows
 * cover short answers, a wrong first word, cut tokens, rounding, midnight and the largest delay;
 * the formats are passed in, so no translation is involved.
 */
#include "echeance_texte.h"

#include <gtest/gtest.h>

#include <string>

TEST(Echeance, AnswerTable) {
  struct { const char* reponse; int etat; unsigned secondes; int urgent; const char* version; } cas[] = {
    {"rendez-vous 1 7200 pret -urgent 2.4", 1, 7200, 1, "2.4"},
    {"rendez-vous 1 7200 pret -urgent", 1, 7200, 1, ""},
    {"rendez-vous 2 60 x a-urgent-b QUILOR OS 2.5 bêta  ", 2, 60, 1, "QUILOR OS 2.5 bêta"},
    {"rendez-vous 3 299 x - 2.4", 3, 299, 0, "2.4"},
    {"rendez-vous -2 0 x -", -2, 0, 0, ""},
    {"rendez-vous 1 7200", -1, 0, 0, ""},
    {"rendez-vous 1 7200 pret", -1, 0, 0, ""},
    {"", -1, 0, 0, ""},
    {"autre 1 7200 pret -urgent 2.4", -1, 0, 0, ""},
    {"rendez-vous 1 60 x 12345678901234567890123456789012-urgent v", 1, 60, 0, "v"},  // flags cut at 31
  };
  for (const auto& c : cas) {
    RendezVous rv;
    EXPECT_EQ(LireReponseRendezVous(c.reponse, &rv), c.etat) << c.reponse;
    EXPECT_EQ(rv.etat, c.etat) << c.reponse;
    // For negative states only the state is compared; the other columns are fillers.
    if (c.etat < 0) continue;
    EXPECT_EQ(rv.secondes, c.secondes) << c.reponse;
    EXPECT_EQ(rv.urgent, c.urgent) << c.reponse;
    EXPECT_STREQ(rv.version, c.version) << c.reponse;
  }
  RendezVous rv;
  // The version field holds 80 bytes, so 100 letters come back as 79 and the final zero.
  std::string longue = "rendez-vous 1 1 x - " + std::string(100, 'v');
  LireReponseRendezVous(longue.c_str(), &rv);
  EXPECT_EQ(std::string(rv.version), std::string(79, 'v'));
}

TEST(Echeance, TimeTextTable) {
  // 4294967295 s rounds up to 71582789 minutes: 1193046 h 29, and modulo 1440 it leaves 389, that
  // is 6 h 29.
  struct { unsigned s; int h, m; const char* texte; } cas[] = {
    {30, 10, 0, "10 h 01 (dans 1 min)"},   {0, 10, 0, "10 h 00 (dans 1 min)"},
    {3540, 10, 0, "10 h 59 (dans 59 min)"}, {3541, 10, 0, "11 h 00 (dans 1 h 00 min)"},
    {7200, 23, 30, "1 h 30 (dans 2 h 00 min)"}, {4294967295u, 0, 0, "6 h 29 (dans 1193046 h 29 min)"},
  };
  for (const auto& c : cas) {
    char t[80];
    TexteHeure(c.s, c.h, c.m, "%u h %02u (dans %u min)", "%u h %02u (dans %u h %02u min)", t, sizeof t);
    EXPECT_STREQ(t, c.texte) << c.s;
  }
}
