/*
 * Checks the fitted frame against worked sizes, then the outward widening of repaint rectangles.
 */
#include "cadre.h"

#include <gtest/gtest.h>

TEST(CadreAffichage, TableOfThePart)
{
    struct Cas {
        uint32_t w, h;
        int32_t cw, ch;
        CadreEcran attendu;
    } cas[] = {
        {1920, 1080, 2000, 1200, {40, 60, 1960, 1140}},
        {1920, 1080, 960, 1000, {0, 230, 960, 770}},
        {1920, 1080, 1920, 1000, {71, 0, 1848, 1000}},
        {1920, 1080, 0, 0, {0, 0, 1, 1}},
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {8192, 64, 100, 100, {0, 49, 100, 50}},
    };
    // In the last case 64 * 100 / 8192 is 0, raised to 1, and centring gives (100 - 1) / 2 = 49.
    for (const Cas& c : cas) {
        CadreEcran r = CadreAffichage(c.w, c.h, c.cw, c.ch);
        EXPECT_EQ(r.gauche, c.attendu.gauche) << c.cw << "x" << c.ch;
        EXPECT_EQ(r.haut, c.attendu.haut);
        EXPECT_EQ(r.droite, c.attendu.droite);
        EXPECT_EQ(r.bas, c.attendu.bas);
    }
}

TEST(CadreAffichage, OnePixelChangeWidensOutward)
{
    CadreEcran c = CadreAffichage(1920, 1080, 960, 1000);
    // At half scale one remote pixel covers half a client pixel: right is (960 + 1919) / 1920 + 1
    // = 2, bottom 230 + 1 + 1 = 232.
    CadreEcran r = RectangleAInvalider(c, 1920, 1080, 0, 0, 1, 1);
    EXPECT_LE(r.gauche, c.gauche - 1);
    EXPECT_LE(r.haut, c.haut - 1);
    EXPECT_GE(r.droite, c.gauche + 2);
    EXPECT_GE(r.bas, c.haut + 2);
    CadreEcran plein = RectangleAInvalider(c, 1920, 1080, 0, 0, 1920, 1080);
    EXPECT_EQ(plein.droite, c.droite + 1);
    EXPECT_EQ(plein.bas, c.bas + 1);
}
