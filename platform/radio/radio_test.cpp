#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "radio.h"

namespace {

struct CasLocator {
  const char *texte;
  int valide;
  double latitude, longitude;
};

TEST(Locator, VersPositionDonneLeCentreDuCarre) {
  const CasLocator cas[] = {
      {"JN18du", 1, 48.8541667, 2.2916667},   // Paris
      {"jn18DU", 1, 48.8541667, 2.2916667},   // any case
      {"FN31pr", 1, 41.7291667, -72.7083333},
      {"JN18", 1, 48.5, 3.0},
      {"AA00aa", 1, -89.9791667, -179.9583333},
      {"RR99xx", 1, 89.9791667, 179.9583333},
      {"JS18", 0, 0, 0},     // S past R
      {"JN18dy", 0, 0, 0},   // y past x
      {"JN1", 0, 0, 0},
      {"JN18d", 0, 0, 0},
      {"JN18du1", 0, 0, 0},
      {"", 0, 0, 0},
  };
  for (const CasLocator &c : cas) {
    double lat = 1234, lon = 1234;
    EXPECT_EQ(locator_vers_position(c.texte, &lat, &lon), c.valide) << c.texte;
    if (c.valide) {
      EXPECT_NEAR(lat, c.latitude, 1e-6) << c.texte;
      EXPECT_NEAR(lon, c.longitude, 1e-6) << c.texte;
    } else {
      EXPECT_EQ(lat, 1234) << c.texte;
    }
  }
}

TEST(Locator, PositionVersLocatorEtRetour) {
  char texte[8];
  position_vers_locator(48.8566, 2.3522, texte, 6);
  EXPECT_STREQ(texte, "JN18eu");
  position_vers_locator(-33.8688, 151.2093, texte, 6);   // Sydney
  EXPECT_STREQ(texte, "QF56od");
  position_vers_locator(90.0, 180.0, texte, 6);           // edges stay inside the grid
  EXPECT_STREQ(texte, "AR09ax");
  position_vers_locator(-90.0, -180.0, texte, 4);
  EXPECT_STREQ(texte, "AA00");
  for (double lat = -89.5; lat < 90; lat += 7.3)
    for (double lon = -179.5; lon < 180; lon += 11.1) {
      position_vers_locator(lat, lon, texte, 6);
      double la, lo;
      ASSERT_EQ(locator_vers_position(texte, &la, &lo), 1) << texte;
      EXPECT_LE(std::fabs(la - lat), 1.0 / 48 + 1e-9);
      EXPECT_LE(std::fabs(lo - lon), 1.0 / 24 + 1e-9);
    }
}

TEST(Distance, CasConnusSurLaSphere) {
  const double quart = 40030.17 / 4;
  EXPECT_NEAR(distance_km(0, 0, 0, 90), quart, 0.01);
  EXPECT_NEAR(distance_km(0, 0, 90, 0), quart, 0.01);
  EXPECT_NEAR(distance_km(10, 20, 10, 20), 0, 1e-9);
  EXPECT_NEAR(distance_km(0, 0, 0, 180), 40030.17 / 2, 0.01);
  EXPECT_NEAR(distance_km(45, 10, -45, -170), 40030.17 / 2, 0.01);   // antipodes
  // Paris - New York: 5837 km on this sphere (spherical law of cosines, by hand).
  EXPECT_NEAR(distance_km(48.8566, 2.3522, 40.7128, -74.0060), 5837.2, 1.0);
}

TEST(Azimut, DansLIntervalleEtCasConnus) {
  EXPECT_NEAR(azimut_deg(0, 0, 0, 90), 90, 1e-9);
  EXPECT_NEAR(azimut_deg(0, 0, 0, -90), 270, 1e-9);
  EXPECT_NEAR(azimut_deg(0, 0, 45, 0), 0, 1e-9);
  EXPECT_NEAR(azimut_deg(10, 0, -45, 0), 180, 1e-9);
  EXPECT_NEAR(azimut_deg(48.8566, 2.3522, 40.7128, -74.0060), 291.8, 0.2);
  for (double lon = -180; lon <= 180; lon += 0.5) {
    double a = azimut_deg(0, 0, -1e-13, lon);
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 360);
  }
}

TEST(GrandCercle, CourtEtLongChemin) {
  const double lat1 = 48.8566, lon1 = 2.3522, lat2 = 40.7128, lon2 = -74.0060;
  double lat, lon;
  point_grand_cercle(lat1, lon1, lat2, lon2, 0, &lat, &lon);
  EXPECT_NEAR(lat, lat1, 1e-9);
  EXPECT_NEAR(lon, lon1, 1e-9);
  point_grand_cercle(lat1, lon1, lat2, lon2, 1, &lat, &lon);
  EXPECT_NEAR(lat, lat2, 1e-6);
  EXPECT_NEAR(lon, lon2, 1e-6);
  point_grand_cercle(lat1, lon1, lat2, lon2, 0.5, &lat, &lon);
  EXPECT_NEAR(distance_km(lat1, lon1, lat, lon), distance_km(lat, lon, lat2, lon2), 1e-6);
  const double d = distance_km(lat1, lon1, lat2, lon2);
  point_grand_cercle(lat1, lon1, lat2, lon2, 40030.17 / d, &lat, &lon);   // all the way round
  EXPECT_NEAR(distance_km(lat, lon, lat1, lon1), 0, 0.01);
  // Halfway along the long path is the antipode of the short path's middle.
  double mlat, mlon;
  point_grand_cercle(lat1, lon1, lat2, lon2, 0.5, &mlat, &mlon);
  point_grand_cercle(lat1, lon1, lat2, lon2, (40030.17 / d + 1) / 2, &lat, &lon);
  EXPECT_NEAR(distance_km(lat, lon, mlat, mlon), 40030.17 / 2, 0.01);
  for (double f = 0; f < 40030.17 / d; f += 0.37) {
    point_grand_cercle(lat1, lon1, lat2, lon2, f, &lat, &lon);
    EXPECT_GE(lon, -180);
    EXPECT_LE(lon, 180);
  }
  point_grand_cercle(10, 20, 10, 20, 0.5, &lat, &lon);   // one point: stays there
  EXPECT_NEAR(lat, 10, 1e-12);
  EXPECT_NEAR(lon, 20, 1e-12);
}

TEST(Soleil, PointSubsolaireAuxEquinoxesEtSolstices) {
  double lat, lon;
  position_soleil(2024, 3, 20, 3.1, &lat, &lon);     // March equinox, 03:06 UTC
  EXPECT_NEAR(lat, 0, 0.02);
  position_soleil(2024, 6, 20, 20.85, &lat, &lon);   // June solstice, 20:51 UTC
  EXPECT_NEAR(lat, 23.44, 0.02);
  position_soleil(2024, 12, 21, 9.33, &lat, &lon);   // December solstice, 09:20 UTC
  EXPECT_NEAR(lat, -23.44, 0.02);
  // 11 February: equation of time about -14.2 min, so noon falls 3.55 degrees east of Greenwich.
  position_soleil(2024, 2, 11, 12.0, &lat, &lon);
  EXPECT_NEAR(lon, 14.2 / 4, 0.1);
  // 3 November: about +16.4 min.
  position_soleil(2024, 11, 3, 12.0, &lat, &lon);
  EXPECT_NEAR(lon, -16.4 / 4, 0.1);
  position_soleil(2024, 11, 3, 0.0, &lat, &lon);
  EXPECT_GE(lon, -180);
  EXPECT_LE(lon, 180);
}

TEST(Soleil, HauteurAuPointSubsolaireEtAuxAntipodes) {
  EXPECT_NEAR(hauteur_soleil(10, 20, 10, 20), 90, 1e-9);
  EXPECT_NEAR(hauteur_soleil(-10, -160, 10, 20), -90, 1e-9);
  EXPECT_NEAR(hauteur_soleil(0, 110, 0, 20), 0, 1e-9);
}

TEST(Soleil, LeverEtCoucherEtCasPolaires) {
  double lever = -1, coucher = -1;
  // Paris, 21 June 2024: 03:47 and 19:58 UTC (published almanac times, to the minute).
  ASSERT_EQ(lever_coucher_soleil(2024, 6, 21, 48.8566, 2.3522, &lever, &coucher), 1);
  EXPECT_NEAR(lever, 3 + 47 / 60.0, 2 / 60.0);
  EXPECT_NEAR(coucher, 19 + 58 / 60.0, 2 / 60.0);
  // Equator at Greenwich, March equinox: about 06:04 and 18:10 UTC.
  ASSERT_EQ(lever_coucher_soleil(2024, 3, 20, 0, 0, &lever, &coucher), 1);
  EXPECT_NEAR(lever, 6 + 4 / 60.0, 3 / 60.0);
  EXPECT_NEAR(coucher, 18 + 10 / 60.0, 3 / 60.0);
  // Tromso: midnight sun in June, polar night in December.
  EXPECT_EQ(lever_coucher_soleil(2024, 6, 21, 69.65, 18.96, &lever, &coucher), 2);
  EXPECT_EQ(lever_coucher_soleil(2024, 12, 21, 69.65, 18.96, &lever, &coucher), 0);
  // Sydney (east of Greenwich: rise falls the previous UTC day), results in [0, 24).
  ASSERT_EQ(lever_coucher_soleil(2024, 12, 21, -33.8688, 151.2093, &lever, &coucher), 1);
  EXPECT_NEAR(lever, 18 + 41 / 60.0, 3 / 60.0);   // 05:41 AEDT
  EXPECT_NEAR(coucher, 9 + 5 / 60.0, 3 / 60.0);   // 20:05 AEDT
}

}  // namespace
