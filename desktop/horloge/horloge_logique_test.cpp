/*
 * Checks the clock geometry on one 200 by 224 area at 15:30:45: first hand lengths and pens, then
 * the end points their angles lead to.
 */
#include "horloge_logique.h"

#include <gtest/gtest.h>

TEST(Horloge, FaceOfA200By224AreaAndItsHandLengths) {
  Cadran c = CalculerCadran(200, 224);
  EXPECT_EQ(c.centreX, 100);
  EXPECT_EQ(c.centreY, 100);
  EXPECT_EQ(c.rayon, 92);
  Aiguille a[3];
  CalculerAiguilles(&c, 15, 30, 45, a);
  EXPECT_EQ(a[0].longueur, 50);
  EXPECT_EQ(a[1].longueur, 73);
  EXPECT_EQ(a[2].longueur, 80);
  EXPECT_EQ(a[0].epaisseur, 3);
  EXPECT_EQ(a[2].couleur, 0x0000C8u);
}

TEST(Horloge, At153045TheHandsPointHalfPastThreeSixAndNine) {
  Cadran c = CalculerCadran(200, 224);
  Aiguille a[3];
  CalculerAiguilles(&c, 15, 30, 45, a);
  int x, y;
  BoutAiguille(c.centreX, c.centreY, a[0].angle, 100, &x, &y);  // 105 degrees
  // 100 x sin(105 degrees) is 96.59, cut to 96; the cosine gives -25.88, cut to -25, and
  // subtracting it moves y down.
  EXPECT_EQ(x, 100 + 96);
  EXPECT_EQ(y, 100 + 25);
  BoutAiguille(c.centreX, c.centreY, a[1].angle, a[1].longueur, &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 173);
  BoutAiguille(c.centreX, c.centreY, a[2].angle, a[2].longueur, &x, &y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 100);
  // Hour marks: twelve o'clock from r - 8 to r - 2.
  BoutAiguille(c.centreX, c.centreY, 0, c.centreY - 16, &x, &y);
  // 100 - (100 - 16).
  EXPECT_EQ(y, 16);
}
