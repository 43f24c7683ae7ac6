/*
 * Checks the station code without opening a window. Tables of typed texts go through
 * LireCoordonnee and ChoisirEntree, then LireStation and RemplirStation are run in the order a
 * computation uses them, and the swap, the compass points and the displayed lines follow. Station
 * builds the starting state that several tests share. The expected lines are the French texts, so
 * the tests need Traduire to give those back unchanged.
 */
#include "stations.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

namespace {

// valeur counts only when valide is 1; the refused rows carry a 0 that is not compared.
struct CasCoordonnee {
  const char *texte;
  int latitude;
  int valide;
  double valeur;
};

// Limits come in pairs: 90 and 180 are accepted, 90.5 and 180.1 refused. A letter of the wrong
// axis is tried both ways, "10 E" as a latitude and "10 N" as a longitude.
TEST(LireCoordonnee, ReadsHemispheresCommasAndLimits) {
  const CasCoordonnee cas[] = {
      {"33.87 S", 1, 1, -33.87}, {"33.87 s", 1, 1, -33.87}, {"46.52", 1, 1, 46.52}, {"46.52N", 1, 1, 46.52},
      {"74 O", 0, 1, -74},       {"74 W", 0, 1, -74},       {"74 w", 0, 1, -74},    {"6.63 E", 0, 1, 6.63},
      {"12,5", 1, 1, 12.5},      {" +12.5  ", 1, 1, 12.5},  {"-10", 1, 1, -10},     {"180", 0, 1, 180},
      {"-180", 0, 1, -180},      {"90", 1, 1, 90},          {"-10 S", 1, 0, 0},     {"10 E", 1, 0, 0},
      {"10 N", 0, 0, 0},         {"90.5", 1, 0, 0},         {"180.1", 0, 0, 0},     {"", 1, 0, 0},
      {"S", 1, 0, 0},            {"-", 1, 0, 0},            {".", 1, 0, 0},         {"1.2.3", 1, 0, 0},
      {"12 5", 1, 0, 0},         {"12a", 1, 0, 0},          {"- 12", 1, 0, 0},      {"12 S S", 1, 0, 0},
  };
  for (const CasCoordonnee &c : cas) {
    // 999 lies outside both ranges, so an accepted text that left v unwritten would fail the
    // comparison below.
    double v = 999;
    EXPECT_EQ(c.valide, LireCoordonnee(c.texte, c.latitude, &v)) << c.texte;
    if (c.valide) {
      EXPECT_DOUBLE_EQ(c.valeur, v) << c.texte;
    }
  }
}

// A station as it stands after a computation that left these three texts. Latitude and longitude
// stay 0, so a test that needs a position sets it afterwards.
StationLocator Station(int source, const char *locator, const char *lat, const char *lon) {
  StationLocator s = {};
  s.definie = 1;
  s.source = source;
  snprintf(s.dernierLocator, TexteStation, "%s", locator);
  snprintf(s.derniereLatitude, TexteStation, "%s", lat);
  snprintf(s.derniereLongitude, TexteStation, "%s", lon);
  return s;
}

struct CasEntree {
  const char *quoi;
  int source;
  // In the order locator, latitude, longitude, as ChoisirEntree takes them.
  const char *champs[3];
  int attendu;
};

TEST(ChoisirEntree, EditedFieldsWinThenTheSourceDecides) {
  const CasEntree cas[] = {
      {"latitude edited after a locator", SourceLocator, {"JN36", "47.0000", "6.0000"}, EntreeCoordonnees},
      {"longitude emptied, latitude kept", SourceLocator, {"JN36", "46.5000", ""}, EntreeCoordonnees},
      {"both coordinates emptied, locator kept", SourceLocator, {"JN36", "", ""}, EntreeLocator},
      {"locator edited", SourceCoordonnees, {"FN31", "46.5000", "7.0000"}, EntreeLocator},
      {"locator emptied, coordinates kept", SourceLocator, {"", "46.5000", "7.0000"}, EntreeCoordonnees},
      {"nothing edited, from a locator", SourceLocator, {"JN36", "46.5000", "7.0000"}, EntreeLocator},
      {"nothing edited, from coordinates", SourceCoordonnees, {"JN36", "46.5000", "7.0000"}, EntreeCoordonnees},
      {"everything emptied", SourceLocator, {"", "", ""}, EntreeVide},
  };
  for (const CasEntree &c : cas) {
    // The last texts are the same for each row, so a field counts as edited when it differs from
    // "JN36", "46.5000" or "7.0000".
    StationLocator s = Station(c.source, "JN36", "46.5000", "7.0000");
    EXPECT_EQ(c.attendu, ChoisirEntree(s, c.champs[0], c.champs[1], c.champs[2])) << c.quoi;
  }
  // A zeroed station has empty last texts and SourceLocator, which is 0. Empty fields are
  // therefore unedited and give EntreeVide, while any typed locator differs from the last one.
  StationLocator neuve = {};
  EXPECT_EQ(EntreeVide, ChoisirEntree(neuve, "", "", ""));
  EXPECT_EQ(EntreeLocator, ChoisirEntree(neuve, "JN36", "", ""));
}

TEST(LireStation, TypedLocatorStaysAsTypedWithFourDecimals) {
  StationLocator s = {};
  // An array and not a literal, because LireStation changes the locator in place.
  char locator[TexteStation] = "jn36";
  ASSERT_EQ(StationLue, LireStation(&s, locator, "", ""));
  EXPECT_STREQ("JN36", locator);
  EXPECT_EQ(SourceLocator, s.source);
  RemplirStation(&s);
  EXPECT_STREQ("JN36", s.dernierLocator);
  EXPECT_NE(nullptr, strchr(s.derniereLatitude, '.'));
  // Only the number of decimals is checked, so the test does not depend on which point of the JN36
  // square is returned.
  EXPECT_EQ(4u, strlen(strchr(s.derniereLatitude, '.') + 1));
  EXPECT_EQ(4u, strlen(strchr(s.derniereLongitude, '.') + 1));
}

// The locator field still holds the old JN36, as it does when a user edits only the coordinates;
// the changed texts must win over it.
TEST(LireStation, CoordinatesGiveASixCharacterLocator) {
  StationLocator s = Station(SourceLocator, "JN36", "46.5000", "7.0000");
  char locator[TexteStation] = "JN36";
  ASSERT_EQ(StationLue, LireStation(&s, locator, "40.7 N", "74 W"));
  EXPECT_EQ(SourceCoordonnees, s.source);
  EXPECT_DOUBLE_EQ(40.7, s.latitude);
  EXPECT_DOUBLE_EQ(-74, s.longitude);
  EXPECT_EQ(1, RemplirStation(&s));
  EXPECT_EQ(6u, strlen(s.dernierLocator));
  // Fields are 20° by 10° counted from 180° W and 90° S: (-74 + 180) / 20 is 5, F, and (40.7 + 90)
  // / 10 is 13, N.
  EXPECT_EQ(0, strncmp(s.dernierLocator, "FN", 2));
  EXPECT_STREQ("40.7000", s.derniereLatitude);
  EXPECT_STREQ("-74.0000", s.derniereLongitude);
}

// Each row has one fault. JS36 fails because field letters stop at R, JN3 because of its length,
// and "74 N" because N cannot end a longitude, the latitude 45 having passed first.
TEST(LireStation, NamesTheFaultyField) {
  struct {
    const char *champs[3];
    int attendu;
  } cas[] = {
      {{"JS36", "", ""}, StationLocatorInvalide}, {{"JN3", "", ""}, StationLocatorInvalide},
      {{"", "91", "0"}, StationLatitudeInvalide}, {{"", "45", "74 N"}, StationLongitudeInvalide},
      {{"", "", ""}, StationVide},
  };
  for (const auto &c : cas) {
    StationLocator s = {};
    char locator[TexteStation];
    snprintf(locator, sizeof locator, "%s", c.champs[0]);
    EXPECT_EQ(c.attendu, LireStation(&s, locator, c.champs[1], c.champs[2])) << c.champs[0] << c.champs[1];
    // A station that was never set must stay unset after a refusal, and after empty fields too.
    EXPECT_EQ(0, s.definie);
  }
}

TEST(EchangerStations, SwapsPositionsAndLocatorTexts) {
  StationLocator s[2] = {Station(SourceLocator, "JN36", "46.5000", "7.0000"),
                         Station(SourceLocator, "FN31", "41.5000", "-73.0000")};
  // Set by hand to match the texts, since Station does not derive a position from them.
  s[0].latitude = 46.5;
  s[0].longitude = 7;
  s[1].latitude = 41.5;
  s[1].longitude = -73;
  EchangerStations(s);
  EXPECT_DOUBLE_EQ(41.5, s[0].latitude);
  EXPECT_DOUBLE_EQ(7, s[1].longitude);
  // Four characters here show that the typed texts were exchanged and not recomputed, which would
  // give six.
  EXPECT_STREQ("FN31", s[0].dernierLocator);
  EXPECT_STREQ("JN36", s[1].dernierLocator);
  EXPECT_STREQ("41.5000", s[0].derniereLatitude);
  EXPECT_EQ(SourceCoordonnees, s[0].source);
  EXPECT_EQ(SourceCoordonnees, s[1].source);
}

TEST(PointCardinal, NamesSixteenPoints) {
  const char *noms[] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE", "S", "SSO", "SO", "OSO", "O", "ONO", "NO", "NNO"};
  for (int k = 0; k < 16; k++) {
    EXPECT_STREQ(noms[k], PointCardinal(k * 22.5)) << k;
    // A sector reaches 11.25° on either side of its point, so 11.2 more must still give the same
    // name.
    EXPECT_STREQ(noms[k], PointCardinal(k * 22.5 + 11.2)) << k;
  }
  EXPECT_STREQ("NNO", PointCardinal(348.74));
  // The exact edge belongs to the next sector, and here that means going round from NNO to N.
  EXPECT_STREQ("N", PointCardinal(348.75));
  EXPECT_STREQ("N", PointCardinal(359.9));
}

TEST(LignesDistance, SamePlaceHasNoAzimuth) {
  StationLocator s[2] = {Station(SourceCoordonnees, "", "", ""), Station(SourceCoordonnees, "", "", "")};
  s[0].latitude = s[1].latitude = 46.5;
  s[0].longitude = 7;
  // 0.005° of longitude at this latitude is about 0.4 km, under the 1 km below which no azimuth is
  // given. The short path prints as 0, the long one as 40030.
  s[1].longitude = 7.005;
  char distance[256], azimuts[256];
  LignesDistance(distance, azimuts, sizeof distance, s);
  EXPECT_STREQ("Distance : 0 km par le chemin court, 40030 km par le chemin long", distance);
  EXPECT_STREQ("Les deux stations sont au même endroit : pas d'azimut.", azimuts);
  s[1].latitude = 0;
  s[1].longitude = 97;
  LignesDistance(distance, azimuts, sizeof distance, s);
  EXPECT_EQ(0, strncmp(azimuts, "Azimut de A vers B : ", 21)) << azimuts;
  // The azimuth buffer still holds the line of the previous call, so finding it empty proves that
  // LignesDistance clears it.
  s[1].definie = 0;
  LignesDistance(distance, azimuts, sizeof distance, s);
  EXPECT_STREQ("", azimuts);
  EXPECT_EQ(0, strncmp(distance, "Entrez le locator", 17));
}

// With the sun overhead at 0, 0, the station sees it at about 16°, hence "jour" and a plus sign;
// the figure itself is left unchecked.
TEST(LigneStation, ShowsLocatorPositionAndSun) {
  Carte carte = {};
  carte.latitudeSoleil = 0;
  carte.longitudeSoleil = 0;
  StationLocator s = Station(SourceCoordonnees, "", "", "");
  s.latitude = -33.87;
  s.longitude = -70.5;
  char ligne[256];
  LigneStation(ligne, sizeof ligne, StationB, s, carte);
  // From 180° W, 109.5 is field 5 (F) and square 4; from 90° S, 56.13 is field 5 (F) and square 6.
  EXPECT_EQ(std::string("B  FF46"), std::string(ligne).substr(0, 7)) << ligne;
  EXPECT_NE(nullptr, strstr(ligne, "33.8700° S  70.5000° O   Soleil : jour (hauteur +"));
  s.definie = 0;
  LigneStation(ligne, sizeof ligne, StationA, s, carte);
  EXPECT_STREQ("A  (position inconnue)", ligne);
}

}  // namespace
