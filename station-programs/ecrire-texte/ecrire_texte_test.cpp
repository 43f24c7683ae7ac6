/*
 * Draws short texts through EcrireTexte into an off-screen bitmap and judges them by how far right
 * the ink reaches, so no reference picture is needed. The suite setup points an environment
 * variable at a translation table in the test directory. The cases then compare the widths of
 * whole, partial and empty draws.
 */
#include "ecrire_texte.h"

#include <gtest/gtest.h>
#include <string.h>

#include "commun.h"
#include "essais.h"

namespace {

const int Largeur = 400, Hauteur = 20;

// Draws into a white bitmap and returns the column after the rightmost painted pixel (0: none).
int Dessiner(const char *texte, int longueur, BOOL *resultat) {
  Toile t(Largeur, Hauteur);
  SelectObject(t.dc, PoliceFixe());
  SetBkMode(t.dc, TRANSPARENT);
  SetTextColor(t.dc, RGB(0, 0, 0));
  *resultat = EcrireTexte(t.dc, 0, 0, texte, longueur);
  return t.FinEncre();
}

class EcrireTexteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetEnvironmentVariableA("QUILOR_STANDIN", QUILOR_TEST_DIR "/test/traductions.txt"); }
};

TEST_F(EcrireTexteTest, WholeCountedTextIsTranslated) {
  ASSERT_EQ(1, LangueActive());
  BOOL fait = FALSE;
  int traduit = Dessiner("Ajouter", 7, &fait);
  EXPECT_TRUE(fait);
  BOOL autre = FALSE;
  // Same count as "Ajouter" but a different last letter, so its width serves as the untranslated
  // yardstick.
  int francais = Dessiner("Ajoutez", 7, &autre);
  // The 25 characters of the translation reach much further than 7 French ones.
  EXPECT_GT(traduit, francais * 3);
}

TEST_F(EcrireTexteTest, PartOfATextIsDrawnAsGiven) {
  BOOL fait = FALSE;
  int debut = Dessiner("Ajouter", 3, &fait);
  int tout = Dessiner("Aju", 3, &fait);
  EXPECT_TRUE(fait);
  EXPECT_GT(debut, 0);
  EXPECT_EQ(tout, debut);
}

TEST_F(EcrireTexteTest, NothingIsDrawnWithoutACount) {
  BOOL fait = FALSE;
  EXPECT_EQ(0, Dessiner("Ajouter", 0, &fait));
  EXPECT_EQ(0, Dessiner("Ajouter", -1, &fait));
  EXPECT_EQ(0, Dessiner(nullptr, 4, &fait));
}

}  // namespace
