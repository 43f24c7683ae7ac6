/*
 * Checks the exit codes and texts of ExecuterQth, then its figures. A table runs the argument and
 * settings combinations. The distances and bearings are recomputed by Independant from the
 * positions printed in the report, so that step tests the formulas and not the locator conversion.
 * One complete report is compared literally at the end, which also pins the conversion and the
 * layout.
 */
#include "calcul.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vector>

namespace {

// debut is the expected start of the report; for a refusal it is the whole text.
struct CasQth {
  std::vector<const char *> argv;
  const char *reglages;
  int code;
  const char *debut;
};

TEST(Qth, ArgumentsSettingsAndRefusals) {
  // With two bad locators only the first, XX00, is reported. The 19-character locator comes back
  // cut to its first 15, JN36bm012345678.
  const CasQth cas[] = {
      {{"qth"}, "JN36", QthRefus, UsageQth},
      {{"qth", "FN31"}, "", QthRefus, UsageQth},
      {{"qth", "FN31"}, "JN36", QthReussi, "De JN36 ("},
      {{"qth", "JN36", "FN31"}, "", QthReussi, "De JN36 ("},
      {{"qth", "JN36bm", "FN31pr", "en trop"}, "", QthReussi, "De JN36bm ("},
      {{"qth", "JN36", "ZZ99"}, "", QthRefus, "Locator invalide : ZZ99\n"},
      {{"qth", "XX00", "ZZ99"}, "", QthRefus, "Locator invalide : XX00\n"},
      {{"qth", "ZZ99"}, "JN36", QthRefus, "Locator invalide : ZZ99\n"},
      {{"qth", "JN36bm0123456789xyz", "FN31"}, "", QthRefus, "Locator invalide : JN36bm012345678\n"},
  };
  for (const CasQth &c : cas) {
    std::string sortie;
    EXPECT_EQ(c.code, ExecuterQth(static_cast<int>(c.argv.size()), c.argv.data(), c.reglages, &sortie)) << c.debut;
    EXPECT_EQ(0u, sortie.find(c.debut)) << sortie;
    if (c.code != QthReussi) {
      EXPECT_EQ(std::string(c.debut), sortie);
    }
  }
}

TEST(Qth, UsageTextIsThePlainAsciiOne) {
  EXPECT_STREQ("Usage : qth LOCATOR_DISTANT            (utilise votre locator des Parametres)\n"
               "        qth VOTRE_LOCATOR LOCATOR_DISTANT\nExemple : qth JN36 FN31\n",
               UsageQth);
}

// Great-circle distance and initial bearing worked out here, on the 6371 km sphere.
void Independant(double lat1, double lon1, double lat2, double lon2, double *km, double *azimut) {
  const double r = 3.14159265358979323846 / 180;
  double p1 = lat1 * r, p2 = lat2 * r, dl = (lon2 - lon1) * r;
  // Haversine formula: h is the squared sine of half the central angle, which stays accurate for
  // close points.
  double h = sin((p2 - p1) / 2) * sin((p2 - p1) / 2) + cos(p1) * cos(p2) * sin(dl / 2) * sin(dl / 2);
  *km = 2 * 6371 * asin(sqrt(h));
  // atan2 gives -180 to 180 degrees; negative results are moved up by 360, so -64 becomes 296.
  double a = atan2(sin(dl) * cos(p2), cos(p1) * sin(p2) - sin(p1) * cos(p2) * cos(dl)) / r;
  *azimut = a < 0 ? a + 360 : a;
}

TEST(Qth, DistanceAndBearingAgreeWithAnIndependentComputation) {
  const char *paires[][2] = {{"JN36", "FN31"}, {"JN18du", "PM95vq"}, {"IO91wm", "QF56od"}, {"KP20", "KP20le"}};
  for (const auto &p : paires) {
    const char *argv[] = {"qth", p[0], p[1]};
    std::string sortie;
    ASSERT_EQ(QthReussi, ExecuterQth(3, argv, "", &sortie));
    char a[16], b[16];
    double lat1, lon1, lat2, lon2, km, azimut;
    // The width 15 leaves room for the terminator in the 16-byte buffers.
    ASSERT_EQ(6, sscanf(sortie.c_str(), "De %15s (%lf, %lf) vers %15s (%lf, %lf)", a, &lat1, &lon1, b, &lat2, &lon2))
        << sortie;
    ASSERT_EQ(2, sscanf(strchr(sortie.c_str(), '\n') + 1, "Distance : %lf km    Azimut : %lf degres", &km, &azimut))
        << sortie;
    double attenduKm, attenduAzimut;
    Independant(lat1, lon1, lat2, lon2, &attenduKm, &attenduAzimut);
    // The printed positions are rounded to 0.01 degree.
    EXPECT_NEAR(attenduKm, km, 2.5) << sortie;
    // Rounding can shift each position by about half a kilometre, enough to swing the bearing by
    // several degrees when the points are close.
    if (attenduKm > 10) {
      EXPECT_NEAR(attenduAzimut, azimut, 1.0) << sortie;
    }
  }
  const char *argv[] = {"qth", "JN36", "FN31"};
  std::string sortie;
  ExecuterQth(3, argv, "", &sortie);
  EXPECT_EQ("De JN36 (46.50, 7.00) vers FN31 (41.50, -73.00)\nDistance : 6142 km    Azimut : 296 degres\n", sortie);
}

}  // namespace
