#include "ecrire_texte.h"

#include <gtest/gtest.h>
#include <string.h>

#include "commun.h"

namespace {

const int Largeur = 400, Hauteur = 20;

// Draws into a white bitmap and returns the column after the rightmost painted pixel (0: none).
int Dessiner(const char *texte, int longueur, BOOL *resultat) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = Largeur;
  bmi.bmiHeader.biHeight = -Hauteur;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  void *bits = nullptr;
  HBITMAP image = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ avant = SelectObject(dc, image);
  memset(bits, 0xFF, Largeur * Hauteur * 4);
  SelectObject(dc, PoliceFixe());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  *resultat = EcrireTexte(dc, 0, 0, texte, longueur);
  GdiFlush();
  int droite = 0;
  const uint32_t *p = static_cast<const uint32_t *>(bits);
  for (int y = 0; y < Hauteur; y++)
    for (int x = 0; x < Largeur; x++)
      if ((p[y * Largeur + x] & 0xFFFFFF) != 0xFFFFFF && x + 1 > droite) droite = x + 1;
  SelectObject(dc, avant);
  DeleteObject(image);
  DeleteDC(dc);
  return droite;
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
