/*
 * Checks the map at three levels: the outline table, the mask rasterised from it, and the shapes
 * and pictures drawn into memory images. Tests that render do so at a fixed UTC time, and the
 * night tests compare pixels with colours recomputed from the mask, the sun position left by the
 * render and AssombrirNuit. Tests of single drawing functions start from a zeroed image, so a
 * nonzero pixel is one they drew. Expected colours repeat literals from the renderer, so the two
 * must change together.
 */
#include "carte.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>

#include <vector>

#include "radio.h"

namespace {

// Truncates as the station discs do: position 43.5, 34.0 gives column 428, row 93. Latitude -90 or
// longitude 180 would index past the last row or column, so callers must stay inside.
uint8_t Masque(const Carte &c, double lat, double lon) {
  int x = static_cast<int>((lon + 180) * 2), y = static_cast<int>((90 - lat) * 2);
  return c.masque[y * CarteLargeur + x];
}

class CarteTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, CreerCarte(&carte)); }
  void TearDown() override { LibererCarte(&carte); }
  Carte carte;
};

struct Sonde {
  const char *lieu;
  double lat, lon;
  int valeur;
};

// Expected values are land or sea, not coast, so a probe moved onto a shore pixel would fail. The
// Black Sea and Caspian probes depend on the hole polygons being filled after the land around
// them.
TEST_F(CarteTest, MaskTellsSeaFromLand) {
  const Sonde sondes[] = {
      {"mid Black Sea", 43.5, 34.0, MasqueMer},       {"Ukraine north of it", 49.0, 34.0, MasqueTerre},
      {"Turkey south of it", 39.0, 34.0, MasqueTerre}, {"mid Caspian Sea", 42.0, 50.5, MasqueMer},
      {"Kazakhstan east of it", 45.0, 60.0, MasqueTerre}, {"mid Atlantic", 30.0, -40.0, MasqueMer},
      {"central Africa", 5.0, 22.0, MasqueTerre},     {"Brazil", -10.0, -50.0, MasqueTerre},
      {"Siberia", 62.0, 100.0, MasqueTerre},          {"Pacific", 0.0, -140.0, MasqueMer},
      {"central Australia", -25.0, 134.0, MasqueTerre}, {"Antarctica", -85.0, 0.0, MasqueTerre},
      {"Greenland", 75.0, -40.0, MasqueTerre},        {"Mediterranean", 35.0, 18.0, MasqueMer},
  };
  for (const Sonde &s : sondes) EXPECT_EQ(s.valeur, Masque(carte, s.lat, s.lon)) << s.lieu;
}

TEST_F(CarteTest, InlandSeasHaveCoastPixels) {
  // Walking north from the middle of each sea meets its shore before the land.
  const double mers[][2] = {{43.5, 34.0}, {42.0, 50.5}};
  for (const auto &m : mers) {
    int x = static_cast<int>((m[1] + 180) * 2), y = static_cast<int>((90 - m[0]) * 2);
    while (y > 0 && carte.masque[y * CarteLargeur + x] == MasqueMer) y--;
    // If the shore line were missing, the walk would stop on MasqueTerre and fail here; the y > 0
    // guard ends it at the top row.
    EXPECT_EQ(MasqueCote, carte.masque[y * CarteLargeur + x]) << m[0] << " " << m[1];
  }
}

struct Region {
  int sommets, trou;
  double lonMin, lonMax, latMin, latMax;
};

TEST(PolygoneCarte, HoldsTheFortyTwoRegionsWithTheirCountsAndBounds) {
  const Region regions[] = {
      {118, 0, -168, -56, 7.5, 72},   {61, 0, -81, -35, -56, 12},       {23, 0, -73, -18, 60, 83},
      {265, 0, -9, 180, 1.5, 77.5},   {6, 0, -180, -170, 64.5, 68.5},   {78, 0, -17.5, 51, -34.8, 37.3},
      {40, 0, 113.5, 153.5, -39, -10.7}, {5, 0, 145, 148, -43.5, -41},  {8, 0, 173, 178, -41.5, -34.5},
      {8, 0, 166.5, 174, -46.5, -40.5}, {18, 0, -6, 1.7, 50, 58.6},     {8, 0, -10.3, -5.6, 51.5, 55.3},
      {8, 0, -24, -13.5, 63.4, 66.4}, {18, 0, 129.7, 142, 31.2, 41.4},  {8, 0, 140, 145.5, 41.5, 45.5},
      {8, 0, 142, 144.5, 46, 54},     {9, 0, 43.5, 50.3, -25.5, -12},   {5, 0, 79.8, 81.8, 6, 9.7},
      {11, 0, 95.3, 106, -5.8, 5.6},  {9, 0, 105.2, 114.5, -8.6, -6.5}, {15, 0, 109, 119, -3.8, 7},
      {13, 0, 119.5, 124.5, -5.6, 1.3}, {19, 0, 131, 150.5, -10.3, -0.8}, {9, 0, 120.2, 124, 12.7, 18.5},
      {6, 0, 122, 126.5, 6, 9.8},     {4, 0, 120.2, 122, 22, 25.2},     {4, 0, 108.7, 111, 18.3, 20},
      {8, 0, -85, -74.2, 19.9, 23.2}, {5, 0, -74.4, -68.4, 18, 20},     {6, 0, -59.3, -52.7, 46.7, 51.5},
      {10, 0, -88, -61.5, 62.5, 73.5}, {6, 0, -118, -101, 68.5, 73},    {6, 0, -93, -62, 76.5, 83},
      {5, 0, 11, 27, 76.7, 80.5},     {8, 0, 51.5, 68.5, 70.7, 77},     {4, 0, 12.5, 15.5, 36.7, 38.2},
      {6, 0, 8.2, 9.7, 39, 43},       {4, 0, 23.6, 26.3, 35, 35.6},     {4, 0, 32.4, 34.5, 34.6, 35.6},
      {41, 0, -180, 180, -90, -63.5}, {19, 1, 28, 41.6, 41, 47.2},      {14, 1, 47, 54, 36.7, 46.5},
  };
  const int16_t *p = PolygoneCarte;
  int total = 0;
  for (size_t r = 0; r < sizeof regions / sizeof regions[0]; r++) {
    const Region &g = regions[r];
    // Fatal because the walk depends on the table's own count: with a wrong one, the next header
    // would be read among the vertices.
    ASSERT_EQ(g.sommets, p[0]) << "polygon " << r + 1;
    EXPECT_EQ(g.trou, p[1]) << "polygon " << r + 1;
    int lo0 = 99999, lo1 = -99999, la0 = 99999, la1 = -99999;
    for (int k = 0; k < p[0]; k++) {
      lo0 = std::min<int>(lo0, p[2 + 2 * k]);
      lo1 = std::max<int>(lo1, p[2 + 2 * k]);
      la0 = std::min<int>(la0, p[3 + 2 * k]);
      la1 = std::max<int>(la1, p[3 + 2 * k]);
    }
    // A bound such as 37.3 has no exact binary form, so lround brings 37.3 * 10 back to 373, in
    // the table's tenths of a degree.
    EXPECT_EQ(lround(g.lonMin * 10), lo0) << "polygon " << r + 1;
    EXPECT_EQ(lround(g.lonMax * 10), lo1) << "polygon " << r + 1;
    EXPECT_EQ(lround(g.latMin * 10), la0) << "polygon " << r + 1;
    EXPECT_EQ(lround(g.latMax * 10), la1) << "polygon " << r + 1;
    total += p[0];
    // Skips header and vertices: the first region takes 2 + 2 * 118 = 238 values.
    p += 2 + 2 * p[0];
  }
  EXPECT_EQ(0, p[0]);
  EXPECT_EQ(930, total);
}

TEST(PolygoneCarte, OutlinesMeetTheMapEdgesWhereTheyMust) {
  const int16_t *p = PolygoneCarte;
  const int16_t debut[] = {-1680, 660, -1640, 680, -1570, 710, -1480, 700};
  for (int k = 0; k < 8; k++) EXPECT_EQ(debut[k], p[2 + k]);
  std::vector<const int16_t *> polygones;
  for (; p[0] > 0; p += 2 + 2 * p[0]) polygones.push_back(p);
  const int16_t *pointe = polygones[4];
  EXPECT_EQ(-1800, pointe[2]);
  // First and last vertices on -1800 put the closing edge on the map's edge, where the rasteriser
  // draws no coast.
  EXPECT_EQ(-1800, pointe[2 + 2 * (pointe[0] - 1)]);
  const int16_t *antarctique = polygones[39];
  int n = antarctique[0];
  const int16_t *s = antarctique + 2;
  EXPECT_EQ(-1800, s[0]);
  EXPECT_EQ(-780, s[1]);
  // These last three vertices go down the right side, along the bottom and, through the closing
  // edge back to s, up the left side. Those edges join vertices at 180 degrees east or west, so
  // none becomes coast.
  const int16_t fin[] = {1800, -780, 1800, -900, -1800, -900};
  for (int k = 0; k < 6; k++) EXPECT_EQ(fin[k], s[2 * (n - 3) + k]);
  const int16_t *eurasie = polygones[3];
  int sur180 = 0;
  for (int k = 0; k < eurasie[0]; k++) sur180 += eurasie[2 + 2 * k] == 1800;
  EXPECT_GE(sur180, 2);
}

TEST_F(CarteTest, MapEdgesAreNoCoast) {
  // The edges along 180 degrees and the bottom of the map close outlines; they are not shores.
  for (int y = 342; y < 356; y++) {
    // Rows 342 to 355 lie between 81 and 88 degrees south, below the outline's corners at 78
    // degrees, so land must reach both edge columns.
    EXPECT_EQ(MasqueTerre, carte.masque[y * CarteLargeur + CarteLargeur - 1]) << y;
    EXPECT_EQ(MasqueTerre, carte.masque[y * CarteLargeur]) << y;
  }
  for (int x = 0; x < CarteLargeur; x += 7) EXPECT_EQ(MasqueTerre, carte.masque[(CarteHauteur - 1) * CarteLargeur + x]);
}

TEST(AssombrirNuit, TurnsDarkenedColoursBluish) {
  // 180 * 0.42 = 75.6 and 208 * 0.42 = 87.36 are truncated to 75 and 87; blue is scaled by 0.623
  // and gives 147. A factor of 1 must change nothing.
  Couleur c = AssombrirNuit(Rgb(180, 208, 236), 0.42);
  EXPECT_EQ(75, Rouge(c));
  EXPECT_EQ(87, Vert(c));
  EXPECT_EQ(static_cast<int>(236 * (0.42 + 0.58 * 0.35)), Bleu(c));
  EXPECT_EQ(Rgb(180, 208, 236), AssombrirNuit(Rgb(180, 208, 236), 1.0));
}

// Sine of the sun's altitude at a pixel, as the render computes it.
double SinusHauteur(const Carte &c, int i, int j) {
  const double r = 3.14159265358979323846 / 180;
  // Uses pixel centres and the sun position stored by the last RendreCarte, so a render must come
  // first. A negative result means night.
  double phi = (90 - (i + 0.5) * 0.5) * r, lon = (j + 0.5) * 0.5 - 180;
  return sin(phi) * sin(c.latitudeSoleil * r) + cos(phi) * cos(c.latitudeSoleil * r) * cos((lon - c.longitudeSoleil) * r);
}

TEST_F(CarteTest, NightAtTheEquinoxCoversTheFarSideAndDeepensToAFloor) {
  StationCarte aucune[2] = {{0, 0, 0}, {0, 0, 0}};
  // Noon at the equinox puts the sun near latitude 0, longitude 0, which is about column 360.
  // Starting the walk at column 380 clears its disc of radius 6.
  RendreCarte(&carte, InstantUtc{2026, 3, 20, 12, 0, 0}, aucune);
  EXPECT_NEAR(0, carte.latitudeSoleil, 0.5);
  EXPECT_NEAR(0, carte.longitudeSoleil, 3);
  const Couleur mer = Rgb(180, 208, 236);
  int nuit = 0, jour = 0, penombre = 0;
  double precedent = 1;
  // Along the Pacific row at 0.25 N (row 179): full day near the sun, then the twilight ramp,
  // then the 0.42 floor beyond 90 degrees from the sub-solar point.
  for (int j = 380; j < CarteLargeur; j++) {  // east of the sun disc
    int i = 179;
    // Land, coast and meridian columns have other base colours. Row 179 is just above the equator
    // line at row 180, so it is not dimmed by it.
    if (carte.masque[i * CarteLargeur + j] != MasqueMer || j % 60 == 0) continue;
    double l = SinusHauteur(carte, i, j);
    Couleur c = carte.image[i * CarteLargeur + j];
    if (c == Rgb(140, 140, 140)) continue;
    if (l >= 0.02) {
      EXPECT_EQ(mer, c) << j;
      jour++;
    } else if (l <= -0.1) {
      EXPECT_EQ(AssombrirNuit(mer, 0.42), c) << j;
      double lon = (j + 0.5) * 0.5 - 180;
      EXPECT_GT(fabs(lon - carte.longitudeSoleil), 90) << j;
      nuit++;
    } else {
      double f = 0.42 + (l + 0.1) * 0.58 / 0.12;
      EXPECT_EQ(AssombrirNuit(mer, f), c) << j;
      EXPECT_LE(f, precedent);
      precedent = f;
      penombre++;
    }
  }
  EXPECT_GT(jour, 50);
  EXPECT_GT(nuit, 100);
  EXPECT_GT(penombre, 3);
}

TEST_F(CarteTest, GreyLineFollowsTheTerminator) {
  StationCarte aucune[2] = {{0, 0, 0}, {0, 0, 0}};
  RendreCarte(&carte, InstantUtc{2026, 3, 20, 12, 0, 0}, aucune);
  for (int i = 100; i < 260; i += 20) {
    int gris = 0;
    for (int j = 1; j < CarteLargeur; j++) {
      // A change against the left pixel must be grey. Further grey pixels can come from a change
      // against the row above, so the count below is a minimum: one crossing on each side of the
      // sun.
      bool change = (SinusHauteur(carte, i, j) < 0) != (SinusHauteur(carte, i, j - 1) < 0);
      if (change) {
        EXPECT_EQ(Rgb(140, 140, 140), carte.image[i * CarteLargeur + j]) << i << " " << j;
      }
      gris += carte.image[i * CarteLargeur + j] == Rgb(140, 140, 140);
    }
    EXPECT_GE(gris, 2);
  }
}

TEST_F(CarteTest, GraticuleSparesCoastButNightDoesNot) {
  StationCarte aucune[2] = {{0, 0, 0}, {0, 0, 0}};
  RendreCarte(&carte, InstantUtc{2026, 6, 21, 0, 0, 0}, aucune);
  int vus = 0;
  for (int i = 0; i < CarteHauteur; i++)
    for (int j = 0; j < CarteLargeur; j += 60) {
      if (carte.masque[i * CarteLargeur + j] != MasqueCote) continue;
      Couleur c = carte.image[i * CarteLargeur + j];
      if (c == Rgb(140, 140, 140)) continue;
      double l = SinusHauteur(carte, i, j);
      // Starts from the undimmed coast colour: if the 0.93 or 0.86 graticule factor were applied
      // to coast, the comparison would fail.
      Couleur attendu = Rgb(98, 120, 92);
      if (l < 0.02) attendu = AssombrirNuit(attendu, l <= -0.1 ? 0.42 : 0.42 + (l + 0.1) * 0.58 / 0.12);
      EXPECT_EQ(attendu, c) << i << " " << j;
      vus++;
    }
  EXPECT_GT(vus, 10);
}

bool EstChemin(Couleur c) { return c == Rgb(208, 32, 32) || c == Rgb(176, 96, 0); }

TEST(TracerChemin, NeverCrossesTheMapAcrossTheSeam) {
  std::vector<Couleur> image(CarteLargeur * CarteHauteur, 0);
  // Tokyo falls on column 639 and Hawaii on column 44, so the short way crosses 180 degrees. A
  // segment joining the two sides would mark columns between 60 and 600.
  StationCarte tokyo = {1, 35.7, 139.7}, hawaii = {1, 21.3, -157.8};
  TracerChemin(image.data(), tokyo, hawaii, 3, Rgb(208, 32, 32), 0, 0, 1);
  int traces = 0;
  for (int y = 0; y < CarteHauteur; y++)
    for (int x = 0; x < CarteLargeur; x++) {
      if (!image[y * CarteLargeur + x]) continue;
      traces++;
      EXPECT_TRUE(x < 60 || x > 600) << x << " " << y;
    }
  EXPECT_GT(traces, 100);
}

TEST(TracerChemin, DashedPathLeavesGaps) {
  std::vector<Couleur> plein(CarteLargeur * CarteHauteur, 0), tirets(CarteLargeur * CarteHauteur, 0);
  // On the equator 120 degrees span 240 pixels, one for each of the 240 steps. Three steps out of
  // six are drawn, but each dash can touch four pixels, so about two thirds remain; hence the wide
  // bounds.
  StationCarte a = {1, 0, -60}, b = {1, 0, 60};
  TracerChemin(plein.data(), a, b, 1, 1, 0, 0, 1);
  TracerChemin(tirets.data(), a, b, 1, 1, 1, 0, 1);
  int p = 0, t = 0;
  for (int k = 0; k < CarteLargeur * CarteHauteur; k++) {
    p += plein[k] != 0;
    t += tirets[k] != 0;
  }
  EXPECT_GT(t, p / 3);
  EXPECT_LT(t, p * 3 / 4);
}

int PixelsDeChemin(const Carte &c) {
  int n = 0;
  for (int k = 0; k < CarteLargeur * CarteHauteur; k++) n += EstChemin(c.image[k]);
  return n;
}

TEST_F(CarteTest, PathsOnlyBetweenDistinctNonAntipodalStations) {
  // The pairs that must show no path are the same place twice, whose distance is under 1 km, exact
  // antipodes, and an undefined B.
  struct Cas {
    StationCarte a, b;
    bool chemin;
  } cas[] = {
      {{1, 48.85, 2.35}, {1, 40.7, -74.0}, true},
      {{1, 48.85, 2.35}, {1, 48.85, 2.35}, false},
      {{1, 30.0, 20.0}, {1, -30.0, -160.0}, false},
      {{1, 48.85, 2.35}, {0, 40.7, -74.0}, false},
  };
  for (const Cas &k : cas) {
    StationCarte s[2] = {k.a, k.b};
    RendreCarte(&carte, InstantUtc{2026, 3, 20, 12, 0, 0}, s);
    EXPECT_EQ(k.chemin, PixelsDeChemin(carte) > 100) << k.b.latitude << " " << k.b.longitude;
  }
}

TEST(DessinerDisque, FillsARoundedDisc) {
  std::vector<Couleur> image(CarteLargeur * CarteHauteur, 0);
  DessinerDisque(image.data(), 100, 100, 6, 7);
  int n = 0;
  for (Couleur c : image) n += c == 7;
  int attendu = 0;
  // 39 is r * r + r / 2 for r = 6, with integer division.
  for (int dy = -6; dy <= 6; dy++)
    for (int dx = -6; dx <= 6; dx++) attendu += dx * dx + dy * dy <= 39;
  EXPECT_EQ(attendu, n);
  // Clipped at the corner rather than wrapped round.
  DessinerDisque(image.data(), 0, 0, 6, 9);
  EXPECT_EQ(0u, image[CarteLargeur * CarteHauteur - 1]);
  EXPECT_EQ(9u, image[0]);
}

}  // namespace
