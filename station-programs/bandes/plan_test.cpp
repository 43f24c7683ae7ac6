/*
 * Checks the band table for the properties the chart functions rely on, then the functions
 * themselves with values worked out from the table. Most cases use the 20 m band, index 5, whose
 * 350 kHz span gives a 0.5 kHz grid; 2 m, 70 cm and 60 m cover other spans. Bands are addressed by
 * index, so reordering the table breaks these tests even if its contents stay right.
 */
#include "plan.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <string>

namespace {

// The expected limits are written out a second time here, so a change to an outer segment of the
// table has to be made in both places.
TEST(BandePlan, ThirteenBandsWithTheirSegmentAndDigitalCounts) {
  const struct {
    const char *nom;
    int segments, numeriques;
    double bas, haut;
  } attendu[NombreBandes] = {
      {"160 m", 4, 4, 1810, 2000},       {"80 m", 5, 5, 3500, 3800},      {"60 m", 3, 2, 5351.5, 5366.5},
      {"40 m", 7, 5, 7000, 7200},        {"30 m", 2, 5, 10100, 10150},    {"20 m", 7, 5, 14000, 14350},
      {"17 m", 5, 5, 18068, 18168},      {"15 m", 6, 5, 21000, 21450},    {"12 m", 5, 5, 24890, 24990},
      {"10 m", 10, 5, 28000, 29700},     {"6 m", 6, 4, 50000, 52000},     {"2 m", 11, 3, 144000, 146000},
      {"70 cm", 10, 1, 430000, 440000},
  };
  for (int k = 0; k < NombreBandes; k++) {
    const Bande &b = BandePlan[k];
    EXPECT_STREQ(attendu[k].nom, b.nom);
    // The title has to start with the short name: "20 m  -  14 MHz" begins with "20 m".
    EXPECT_EQ(0, strncmp(b.titre, b.nom, strlen(b.nom))) << b.titre;
    EXPECT_EQ(attendu[k].segments, NombreSegments(b)) << b.nom;
    EXPECT_EQ(attendu[k].numeriques, NombreNumeriques(b)) << b.nom;
    // Strictly less, so that at least one zeroed slot remains as the end of the list. The longest
    // list, 2 m, uses 11 of the 14.
    EXPECT_LT(NombreSegments(b), SegmentsMax) << b.nom;
    EXPECT_DOUBLE_EQ(attendu[k].bas, BasBande(b)) << b.nom;
    EXPECT_DOUBLE_EQ(attendu[k].haut, HautBande(b)) << b.nom;
  }
  EXPECT_STREQ("20 m", BandePlan[BandeDepart].nom);
}

// A gap between segments would leave FrequenceSousPointeur without a category for a point on the
// bar, and an overlap would let the upper segment hide part of the lower one.
TEST(BandePlan, SegmentsAscendContiguousAndDigitalFrequenciesLieInTheBand) {
  for (const Bande &b : BandePlan) {
    int n = NombreSegments(b);
    for (int k = 0; k < n; k++) {
      const SegmentBande &s = b.segments[k];
      EXPECT_LT(s.bas, s.haut) << b.nom << " " << k;
      EXPECT_GE(s.categorie, 0);
      EXPECT_LT(s.categorie, NombreCategories);
      ASSERT_NE(nullptr, s.commentaire);
      // The first segment has no predecessor, and k - 1 would index slot -1.
      if (k > 0) {
        EXPECT_DOUBLE_EQ(b.segments[k - 1].haut, s.bas) << b.nom << " " << k;
      }
    }
    for (int k = 0; k < NombreNumeriques(b); k++) {
      EXPECT_GE(b.numeriques[k].frequence, BasBande(b)) << b.nom << b.numeriques[k].nom;
      EXPECT_LE(b.numeriques[k].frequence, HautBande(b)) << b.nom << b.numeriques[k].nom;
    }
    EXPECT_TRUE(b.bonJour == 0 || b.bonJour == 1);
    EXPECT_TRUE(b.bonNuit == 0 || b.bonNuit == 1);
  }
  // Spot checks of the table.
  EXPECT_EQ(CatBal, BandePlan[5].segments[2].categorie);
  EXPECT_STREQ("balises IBP : ne pas émettre", BandePlan[5].segments[2].commentaire);
  EXPECT_EQ(CatSat, BandePlan[11].segments[0].categorie);
  EXPECT_DOUBLE_EQ(144794, BandePlan[11].segments[6].bas);
  EXPECT_DOUBLE_EQ(5364.7, BandePlan[2].numeriques[1].frequence);
  EXPECT_EQ(0, BandePlan[0].bonJour);
  EXPECT_EQ(0, BandePlan[5].bonNuit);
}

TEST(CategorieBande, LabelsAndColours) {
  EXPECT_STREQ("TOUS MODES", CategorieBande[CatTous].courte);
  EXPECT_STREQ("Tous modes (phonie SSB)", CategorieBande[CatTous].etiquette);
  EXPECT_STREQ("NUM+", CategorieBande[CatNumPlus].courte);
  EXPECT_EQ(214, CategorieBande[CatBal].rouge);
  EXPECT_EQ(110, CategorieBande[CatSat].vert);
  EXPECT_EQ(60, CategorieBande[CatFM].bleu);
}

// The cases pair values with and without a fraction of a kHz: 144000 needs the zero padding to
// give "144.000", and 10138.7 has no exact double, so it depends on the rounding to whole hertz.
TEST(FormatFrequence, WritesMegahertzWithHundredsOfHertzWhenThereAreAny) {
  const struct {
    double kHz;
    const char *texte;
  } cas[] = {{14074, "14.074"}, {1836.6, "1.8366"}, {7047.5, "7.0475"}, {432174, "432.174"},
             {5351.5, "5.3515"}, {144000, "144.000"}, {10138.7, "10.1387"}, {1810, "1.810"}};
  for (const auto &c : cas) {
    char texte[32];
    FormatFrequence(texte, c.kHz);
    EXPECT_STREQ(c.texte, texte) << c.kHz;
  }
}

TEST(EtiquetteNumerique, ChipTextAndWidth) {
  char texte[48];
  EXPECT_EQ(104, EtiquetteNumerique(BandePlan[5].numeriques[0], texte));
  EXPECT_STREQ("FT8 14.074", texte);
  // "WSPR 14.0956" is 12 bytes long, the extra frequency digit adding 8 pixels to the chip.
  EXPECT_EQ(8 * 12 + 24, EtiquetteNumerique(BandePlan[5].numeriques[2], texte));
  EXPECT_STREQ("WSPR 14.0956", texte);
}

TEST(Graphique, GridAndScaleFollowTheSpan) {
  EXPECT_DOUBLE_EQ(0.5, GrilleBande(BandePlan[5]));
  EXPECT_DOUBLE_EQ(50, PasEchelle(BandePlan[5]));
  EXPECT_DOUBLE_EQ(5, GrilleBande(BandePlan[11]));
  EXPECT_DOUBLE_EQ(200, PasEchelle(BandePlan[11]));
  // 10000 / 786 is 12.72, just over the 12.5 grid, so the next one is taken.
  EXPECT_DOUBLE_EQ(25, GrilleBande(BandePlan[12]));
  EXPECT_DOUBLE_EQ(1000, PasEchelle(BandePlan[12]));
  EXPECT_DOUBLE_EQ(0.5, GrilleBande(BandePlan[2]));
  // 15 kHz in steps of 1 would make 15 intervals, over the limit of 12; steps of 2 make 7.5.
  EXPECT_DOUBLE_EQ(2, PasEchelle(BandePlan[2]));
  EXPECT_EQ(0, PositionBarre(BandePlan[5], 14000));
  EXPECT_EQ(BarreLargeur, PositionBarre(BandePlan[5], 14350));
}

TEST(FrequenceSousPointeur, RoundsToTheGridAndFindsTheCategory) {
  const Bande &b20 = BandePlan[5];
  // A value that is no category, to show that the four misses below leave the variable alone. Each
  // of them lies one pixel outside a different edge of the bar.
  int categorie = -7;
  EXPECT_EQ(-1, FrequenceSousPointeur(b20, 13, 80, &categorie));
  EXPECT_EQ(-1, FrequenceSousPointeur(b20, 800, 80, &categorie));
  EXPECT_EQ(-1, FrequenceSousPointeur(b20, 400, 65, &categorie));
  EXPECT_EQ(-1, FrequenceSousPointeur(b20, 400, 110, &categorie));
  EXPECT_EQ(-7, categorie);
  EXPECT_DOUBLE_EQ(14000, FrequenceSousPointeur(b20, 14, 66, &categorie));
  EXPECT_EQ(CatCW, categorie);
  // The last pixel stands for 14000 + 350 * 785 / 786 = 14349.55, which rounds to 14349.5; the
  // band's top itself is not reached.
  EXPECT_DOUBLE_EQ(14349.5, FrequenceSousPointeur(b20, 799, 109, &categorie));
  EXPECT_EQ(CatTous, categorie);
  // There and back: PositionBarre is off by half a pixel at most, less than half a grid step, so
  // the rounding restores 14230.
  double f = FrequenceSousPointeur(b20, BarreX + PositionBarre(b20, 14230), 80, &categorie);
  EXPECT_DOUBLE_EQ(14230, f);
  // The 2 m grid is 5 kHz.
  f = FrequenceSousPointeur(BandePlan[11], BarreX + 300, 80, &categorie);
  // Offset 300 is 144763.4 kHz, which rounds to 144765. The test asks only for a multiple of 5.
  EXPECT_DOUBLE_EQ(0, fmod(f, 5));
}

TEST(LettreMode, ByCategoryAndSide) {
  EXPECT_EQ('3', LettreMode(CatCW, 7010));
  EXPECT_EQ('3', LettreMode(CatBal, 14100));
  EXPECT_EQ('C', LettreMode(CatNum, 14074));
  EXPECT_EQ('C', LettreMode(CatNumPlus, 14105));
  EXPECT_EQ('4', LettreMode(CatFM, 145500));
  EXPECT_EQ('1', LettreMode(CatTous, 7074));
  // Satellite segments follow the same 10 MHz switch as CatTous, tested here from just below it.
  EXPECT_EQ('1', LettreMode(CatSat, 9999.9));
  EXPECT_EQ('2', LettreMode(CatTous, 10000));
  EXPECT_EQ('2', LettreMode(CatSat, 145900));
}

// The first chip is 104 pixels wide from x 14, so 117 is its last pixel and 118 the first of the
// gap. The second starts 10 pixels later, at 128, and 2000 lies past the last chip.
TEST(PuceSousPointeur, WalksTheChipsAsDrawn) {
  const Bande &b20 = BandePlan[5];
  EXPECT_EQ(-1, PuceSousPointeur(b20, 13));
  EXPECT_EQ(0, PuceSousPointeur(b20, 14));
  EXPECT_EQ(0, PuceSousPointeur(b20, 117));
  EXPECT_EQ(-1, PuceSousPointeur(b20, 118));
  EXPECT_EQ(1, PuceSousPointeur(b20, 128));
  EXPECT_EQ(-1, PuceSousPointeur(b20, 2000));
}

TEST(LigneSoleil, DayGreyLineAndNightVerdicts) {
  char t[200];
  // With no known position the altitude of 40 must not show in the text.
  LigneSoleil(t, sizeof t, BandePlan[5], 0, 12, 0, 40);
  EXPECT_STREQ("Indiquez votre locator dans Paramètres pour savoir s'il fait jour ou nuit chez vous.", t);
  LigneSoleil(t, sizeof t, BandePlan[5], 1, 9, 5, 30.4);
  EXPECT_STREQ("09:05 UTC, chez vous : jour (Soleil +30°) - moment en principe favorable pour cette bande.", t);
  // Same sun as the case before, but 160 m has bonJour 0, so only the verdict changes.
  LigneSoleil(t, sizeof t, BandePlan[0], 1, 9, 5, 30.4);
  EXPECT_STREQ("09:05 UTC, chez vous : jour (Soleil +30°) - bande en principe peu favorable à cette heure.", t);
  // 20 m has bonNuit 0, yet the grey line is favourable whatever the flags say.
  LigneSoleil(t, sizeof t, BandePlan[5], 1, 18, 40, -3);
  EXPECT_STREQ("18:40 UTC, chez vous : ligne grise (lever ou coucher) (Soleil -3°) - moment en principe favorable "
               "pour cette bande.",
               t);
  LigneSoleil(t, sizeof t, BandePlan[5], 1, 23, 0, -30);
  EXPECT_STREQ("23:00 UTC, chez vous : nuit (Soleil -30°) - bande en principe peu favorable à cette heure.", t);
}

TEST(TextePointeur, DescribesTheFrequency) {
  char t[100];
  TextePointeur(t, sizeof t, 7074, CatTous);
  EXPECT_STREQ("Sous le pointeur : 7.074 MHz - Tous modes (phonie SSB). Un clic règle le poste.", t);
  // -1 is what FrequenceSousPointeur gives off the bar.
  TextePointeur(t, sizeof t, -1, CatTous);
  EXPECT_STREQ("", t);
}

}  // namespace
