// commun under Wine when the platform library cannot be loaded: every feature falls back.
#include <gtest/gtest.h>

#include "commun.h"
#include "test/fenetre.h"

namespace {

struct Environnement {
  Environnement() {
    // Translation would be active if the library loaded.
    SetEnvironmentVariableA("QUILOR_STANDIN", QUILOR_TEST_DIR "/test/traductions.txt");
    SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", "1");
  }
} environnement;

// One test: the order matters, the process keeps what it learnt.
TEST(SansBibliotheque, FallsBackAndRetriesTheLoadAtTheNextNeed) {
  EXPECT_EQ(BibliothequeQuilor(), nullptr);
  EXPECT_EQ(LangueActive(), 0);
  const char *texte = "Régler";
  EXPECT_EQ(Traduire(texte), texte);
  int n = 7;
  EXPECT_EQ(TraduireN(texte, &n), texte);
  EXPECT_EQ(n, 7);

  HWND etiquette = CreerEtiquette(Parent(), "Été", 0, 0, 100);
  EXPECT_EQ(TexteFenetre(etiquette), Utf16("Été"));
  DefinirTexte(etiquette, "Régler");
  EXPECT_EQ(TexteFenetre(etiquette), Utf16("Régler"));
  HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, Parent(), nullptr,
                               nullptr, nullptr);
  EXPECT_EQ(AjouterChoix(combo, "Été"), 0);

  char sortie[32] = "x";
  EXPECT_EQ(QuilorInfo(QlrInfoStation, sortie, sizeof sortie), 0);
  EXPECT_STREQ(sortie, "");
  EXPECT_EQ(QuilorLancer("scribel", ""), 0);
  InfoMaj info;
  QuilorMajInfo(&info);
  EXPECT_EQ(info.taille, 0u);
  char reponse[240] = "x";
  EXPECT_EQ(QuilorMajCommande("verifier", reponse, sizeof reponse), 0);
  EXPECT_STREQ(reponse, "");
  EXPECT_EQ(LargeurTexteInterface("Été"), 21);  // 7 pixels per character
  EXPECT_EQ(FonctionQuilor("QlrInfo"), nullptr);

  // The library becomes available: a failed load is tried again at the next need.
  SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", nullptr);
  EXPECT_NE(BibliothequeQuilor(), nullptr);
  EXPECT_NE(QuilorInfo(QlrInfoStation, sortie, sizeof sortie), 0);
  EXPECT_STREQ(sortie, "F4QLR,JN18du");
  InfoMaj maj;
  QuilorMajInfo(&maj);
  EXPECT_EQ(maj.taille, 736u);
  // What was settled stays: the language, the translation binding and the kept width function.
  EXPECT_EQ(LangueActive(), 0);
  EXPECT_EQ(Traduire(texte), texte);
  EXPECT_EQ(LargeurTexteInterface("Été"), 21);
  DestroyWindow(combo);
  DestroyWindow(etiquette);
}

}  // namespace
