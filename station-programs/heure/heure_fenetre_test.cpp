// The clock window under Wine: it opens, reads the station's locator and repaints on its timer.
#include "heure_fenetre.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "essais.h"

TEST(FenetreHorloge, OpensReadsTheLocatorAndRepaintsSeveralTimesASecond) {
  char ancien[32];
  GetPrivateProfileStringA("Radio", "Locator", "", ancien, sizeof ancien, "quilor.ini");
  WritePrivateProfileStringA("Radio", "Locator", "jn36bm", "quilor.ini");
  HWND h = OuvrirFenetreHorloge(GetModuleHandleA(nullptr), SW_SHOW);
  WritePrivateProfileStringA("Radio", "Locator", ancien[0] ? ancien : nullptr, "quilor.ini");
  ASSERT_NE(h, nullptr);
  FenetreHorloge *f = EtatFenetreHorloge(h);
  char texte[64];
  GetClassNameA(h, texte, sizeof texte);
  EXPECT_STREQ(texte, "HorlogeUTC");
  GetWindowTextA(h, texte, sizeof texte);
  EXPECT_STREQ(texte, "Redudez IZI");
  EXPECT_EQ(f->station.valide, 1);
  EXPECT_STREQ(f->station.locator, "JN36bm");
  EXPECT_NEAR(f->station.latitude, 46.5, 1.0);
  Pomper(300);
  int avant = f->images;
  Pomper(2000);
  int images = f->images - avant;
  printf("frames in 2 s: %d, smoothed tick interval %d ms\n", images, f->repeinte.moyenne);
  EXPECT_GE(images, 2);   // at least one a second
  EXPECT_LE(images, 24);  // at most one per 100 ms within a second, plus the second changes
  // The frame is on the surface: the background and a lit colon dot.
  EXPECT_EQ(GetPixel(f->memoire, 5, 5), RGB(243, 243, 243));
  EXPECT_EQ(GetPixel(f->memoire, 96 + 75, 75), RGB(10, 60, 130));
  bool soleil = false;
  for (int i = 0; i < f->liste.nombre; i++)
    if (f->liste.operations[i].texte && strncmp(f->liste.operations[i].chaine, "À JN36bm : ", 12) == 0) soleil = true;
  EXPECT_TRUE(soleil);
  DestroyWindow(h);
  Pomper(50);
}
