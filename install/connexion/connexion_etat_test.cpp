/*
 * Checks the reading of network lines and the verdict against a scripted reader. Lire serves
 * g_reponses by index and counts its calls in g_appels, so a test loads the script, and resets the
 * count if it checks it, before calling LireReseau.
 */
#include "connexion_etat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_reponses;
int g_appels;

// Answers the lines in turn, then 0 (or the last result given by the line "=N").
int Lire(int index, char* texte, int taille) {
  g_appels++;
  if (index > static_cast<int>(g_reponses.size())) return 0;
  const std::string& r = g_reponses[index - 1];
  if (r[0] == '=') return std::stoi(r.substr(1));
  std::snprintf(texte, taille, "%s", r.c_str());
  return 1;
}

}  // namespace

TEST(Connexion, VerdictTable) {
  // In the second row four lines set the connected flag, yet "aucune" still decides the verdict.
  // In the last, the line without a TAB is dropped and two remain.
  struct { std::vector<std::string> lignes; int nombre; VerdictReseau verdict; int connecte; } cas[] = {
    {{}, 0, AucuneCarte, 0},
    {{"Carte\taucune", "a\tb", "c\td", "e\tf"}, 4, AucuneCarte, 1},
    {{"Carte\taucune carte"}, 1, AucuneCarte, 0},
    {{"Carte\teth0", "a\tb", "c\td"}, 3, SansAdresse, 0},
    {{"Carte\teth0", "a\tb", "c\td", "Adresse\t10.0.0.2"}, 4, Connecte, 1},
    {{"Carte\teth0", "sans tabulation", "c\td"}, 2, SansAdresse, 0},
  };
  for (const auto& c : cas) {
    g_reponses = c.lignes;
    EtatReseau e;
    EXPECT_EQ(LireReseau(Lire, e), c.connecte);
    EXPECT_EQ(e.nombre, c.nombre);
    EXPECT_EQ(Verdict(e), c.verdict);
  }
}

TEST(Connexion, StopsAtEightLinesAndAtNegativeAnswers) {
  g_reponses.assign(12, "a\tb");
  g_appels = 0;
  EtatReseau e;
  LireReseau(Lire, e);
  EXPECT_EQ(e.nombre, 8);
  EXPECT_EQ(g_appels, 8);  // a ninth line is never asked for
  g_reponses = {"a\tb", "=-1", "c\td"};
  g_appels = 0;
  LireReseau(Lire, e);
  EXPECT_EQ(e.nombre, 1);
  EXPECT_EQ(g_appels, 2);
  // A null reader still clears the row left by the previous reading.
  EXPECT_EQ(LireReseau(nullptr, e), 0);
  EXPECT_EQ(e.nombre, 0);
}

TEST(Connexion, LongFieldsAreCutAt95) {
  // 150 + 1 + 40 = 191 characters fit the 200-byte reading buffer, so the cut comes from the
  // 96-byte field.
  g_reponses = {std::string(150, 'l') + "\t" + std::string(40, 'v')};
  EtatReseau e;
  LireReseau(Lire, e);
  EXPECT_EQ(std::strlen(e.lignes[0].libelle), 95u);
  EXPECT_EQ(std::string(e.lignes[0].valeur), std::string(40, 'v'));
}
