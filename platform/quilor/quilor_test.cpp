// The stand-in platform library, linked at load time: its answers follow the fixture and each
// call is logged.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>

#include "quilor.h"

namespace {

std::string Temporaire(const char *nom) {
  char dossier[MAX_PATH];
  GetTempPathA(sizeof dossier, dossier);
  return std::string(dossier) + nom;
}

void Ecrire(const std::string &chemin, const std::string &texte) {
  FILE *f = fopen(chemin.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(texte.data(), 1, texte.size(), f);
  fclose(f);
}

std::string Lire(const std::string &chemin) {
  std::string texte;
  FILE *f = fopen(chemin.c_str(), "rb");
  if (!f) return texte;
  char b[512];
  size_t n;
  while ((n = fread(b, 1, sizeof b, f)) > 0) texte.append(b, n);
  fclose(f);
  return texte;
}

class Doublure : public ::testing::Test {
 protected:
  std::string fixture = Temporaire("quilor_test_fixture.txt");
  std::string journal = Temporaire("quilor_test_journal.txt");
  void SetUp() override {
    DeleteFileA(journal.c_str());
    SetEnvironmentVariableA("QUILOR_STANDIN", fixture.c_str());
    SetEnvironmentVariableA("QUILOR_STANDIN_LOG", journal.c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableA("QUILOR_STANDIN", nullptr);
    SetEnvironmentVariableA("QUILOR_STANDIN_LOG", nullptr);
    DeleteFileA(fixture.c_str());
    DeleteFileA(journal.c_str());
  }
};

TEST_F(Doublure, AnswersFromTheFixtureAndLogsEachCall) {
  Ecrire(fixture,
         "# essai\r\nlangue\t1\r\ntraduction\tRégler\tEinstellen\r\ninfo\t6\tF4QLR,JN18du\r\n"
         "lancer\t1\r\ncommande\tverifier\t1\tRien à faire\r\nlargeur\t9\r\n");
  EXPECT_EQ(QlrLangue(0, 0), 1);
  char sortie[2048];
  EXPECT_EQ(QlrTraduit("Régler", sortie, sizeof sortie), 10);
  EXPECT_STREQ(sortie, "Einstellen");
  EXPECT_EQ(QlrTraduit("Inconnu", sortie, sizeof sortie), 0);
  EXPECT_NE(QlrInfo(QlrInfoStation, sortie, sizeof sortie), 0);
  EXPECT_STREQ(sortie, "F4QLR,JN18du");
  EXPECT_EQ(QlrInfo(QlrInfoVersion, sortie, sizeof sortie), 0);
  EXPECT_EQ(QlrLancer("scribel", "C:\\RAPPORT.TXT"), 1);
  char reponse[240];
  EXPECT_EQ(MajCommande("verifier", reponse, sizeof reponse), 1);
  EXPECT_STREQ(reponse, "Rien à faire");
  EXPECT_EQ(MajCommande("autre", reponse, sizeof reponse), 0);
  EXPECT_EQ(InterfaceLargeurTexte("Été"), 27);  // characters, not bytes
  EXPECT_EQ(Lire(journal),
            "QlrLangue\nQlrTraduit\tRégler\nQlrTraduit\tInconnu\nQlrInfo\t6\nQlrInfo\t0\n"
            "QlrLancer\tscribel\tC:\\RAPPORT.TXT\nMajCommande\tverifier\nMajCommande\tautre\n"
            "InterfaceLargeurTexte\tÉté\n");
}

TEST_F(Doublure, WithoutFixtureNothingIsTranslated) {
  DeleteFileA(fixture.c_str());
  EXPECT_EQ(QlrLangue(0, 0), 0);
  char sortie[16] = "x";
  EXPECT_EQ(QlrTraduit("Régler", sortie, sizeof sortie), 0);
  EXPECT_EQ(QlrInfo(QlrInfoStation, sortie, sizeof sortie), 0);
  EXPECT_STREQ(sortie, "");
  InfoMaj info = {};
  info.taille = sizeof info;
  MajInfo(&info);
  EXPECT_EQ(info.taille, 0u);
}

TEST_F(Doublure, TranslationIsCutToTheCallersBuffer) {
  Ecrire(fixture, "langue\t1\ntraduction\tRégler\tEinstellen\n");
  char sortie[5];
  EXPECT_EQ(QlrTraduit("Régler", sortie, sizeof sortie), 4);
  EXPECT_STREQ(sortie, "Eins");
}

TEST_F(Doublure, MajInfoFillsFieldsByOffset) {
  Ecrire(fixture, "maj\t4\t2\nmaj\t24\t41\nmaj\t68\t1.4.2\nmaj\t148\tCorrections\nmaj\t732\t1\n");
  InfoMaj info = {};
  info.taille = sizeof info;
  EXPECT_EQ(MajInfo(&info), 1);
  EXPECT_EQ(info.taille, 736u);
  EXPECT_EQ(info.phase, 2u);
  EXPECT_EQ(info.revisionService, 41u);
  EXPECT_STREQ(info.versionService, "1.4.2");
  EXPECT_STREQ(info.changements, "Corrections");
  EXPECT_EQ(info.machineComptee, 1u);
}

}  // namespace
