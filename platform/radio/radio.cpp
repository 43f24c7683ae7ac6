// Geodesy and sun positions for the station programs.
// Sphere of radius 6371 km; the sun after the low-precision solar coordinates of Meeus
// (Astronomical Algorithms, ch. 25) with the equation of time, as NOAA's solar calculator uses them.
#define RADIO_CONSTRUCTION
#include "radio.h"

#include <cmath>

namespace {

const double Pi = 3.14159265358979323846;
const double RayonKm = 6371.0;

double Rad(double d) { return d * Pi / 180.0; }
double Deg(double r) { return r * 180.0 / Pi; }

// Longitude folded into [-180, 180].
double Replier180(double lon) {
  // fmod keeps the sign of its argument, so a negative remainder is moved up one turn. 190 gives
  // 370, then 10, then -170; 180 itself comes back as -180.
  double l = std::fmod(lon + 180.0, 360.0);
  if (l < 0) l += 360.0;
  return l - 180.0;
}

double Normaliser360(double a) {
  double r = std::fmod(a, 360.0);
  if (r < 0) r += 360.0;
  // Adding 360 to a tiny negative remainder can round to exactly 360, which this brings back to 0.
  if (r >= 360.0) r -= 360.0;
  return r;
}

// Angular distance in radians (Vincenty's form: well conditioned for near and antipodal points).
double Angle(double lat1, double lon1, double lat2, double lon2) {
  double p1 = Rad(lat1), p2 = Rad(lat2), dl = Rad(lon2 - lon1);
  double a = std::cos(p2) * std::sin(dl);
  double b = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
  double c = std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(dl);
  // The root is not negative, so the angle runs from 0 for equal points to Pi for antipodes.
  return std::atan2(std::sqrt(a * a + b * b), c);
}

double JourJulien(int annee, int mois, int jour, double heures) {
  if (mois <= 2) {
    annee -= 1;
    mois += 12;
  }
  int a = annee / 100;
  int b = 2 - a + a / 4;
  return std::floor(365.25 * (annee + 4716)) + std::floor(30.6001 * (mois + 1)) + jour + b - 1524.5 + heures / 24.0;
}

struct Soleil {
  double declinaison;     // degrees
  double equationTemps;   // minutes
};

Soleil CalculerSoleil(double jj) {
  // Julian centuries since 1 January 2000, 12 h; the polynomials below are in this unit.
  double t = (jj - 2451545.0) / 36525.0;
  double l0 = Normaliser360(280.46646 + t * (36000.76983 + t * 0.0003032));
  double m = 357.52911 + t * (35999.05029 - 0.0001537 * t);
  double e = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
  double mr = Rad(m);
  // Equation of the centre in degrees: the gap between the sun's mean and true longitude.
  double c = std::sin(mr) * (1.914602 - t * (0.004817 + 0.000014 * t)) + std::sin(2 * mr) * (0.019993 - 0.000101 * t) +
             std::sin(3 * mr) * 0.000289;
  double omega = 125.04 - 1934.136 * t;
  double lambda = l0 + c - 0.00569 - 0.00478 * std::sin(Rad(omega));
  // Mean obliquity, 23 degrees 26 minutes 21.448 seconds at t = 0, nested so that each division by
  // 60 moves up one unit.
  double eps0 = 23.0 + (26.0 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60.0) / 60.0;
  double eps = eps0 + 0.00256 * std::cos(Rad(omega));
  Soleil s;
  s.declinaison = Deg(std::asin(std::sin(Rad(eps)) * std::sin(Rad(lambda))));
  double y = std::tan(Rad(eps) / 2) * std::tan(Rad(eps) / 2);
  double l0r = Rad(l0);
  // The series is in radians; once in degrees, the factor 4 gives minutes, as the Earth turns one
  // degree in four minutes.
  s.equationTemps = 4.0 * Deg(y * std::sin(2 * l0r) - 2 * e * std::sin(mr) + 4 * e * y * std::sin(mr) * std::cos(2 * l0r) -
                              0.5 * y * y * std::sin(4 * l0r) - 1.25 * e * e * std::sin(2 * mr));
  return s;
}

int LettreOuChiffre(char c, char bas, char haut) {
  if (c >= bas && c <= haut) return c - bas;
  return -1;
}

// Index of a letter in either case, or -1 past derniere: 17 stops at R, 23 at X.
int Lettre(char c, int derniere) {
  if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  int v = LettreOuChiffre(c, 'A', 'Z');
  return v >= 0 && v <= derniere ? v : -1;
}

}  // namespace

extern "C" {

int RADIO_CC locator_vers_position(const char *locator, double *latitude, double *longitude) {
  if (!locator) return 0;
  int n = 0;
  while (n < 7 && locator[n]) n++;
  if (n != 4 && n != 6) return 0;
  int c1 = Lettre(locator[0], 17), c2 = Lettre(locator[1], 17);
  int c3 = LettreOuChiffre(locator[2], '0', '9'), c4 = LettreOuChiffre(locator[3], '0', '9');
  if (c1 < 0 || c2 < 0 || c3 < 0 || c4 < 0) return 0;
  // The sums start at the square's south-west corner. For JN18du, J = 9 and 1 give longitude 2, N
  // = 13 and 8 give latitude 48; d = 3 adds 3.5/12 and u = 20 adds 20.5/24, so the centre is
  // 48.8542, 2.2917.
  double lon = -180.0 + c1 * 20.0 + c3 * 2.0;
  double lat = -90.0 + c2 * 10.0 + c4 * 1.0;
  if (n == 6) {
    int c5 = Lettre(locator[4], 23), c6 = Lettre(locator[5], 23);
    if (c5 < 0 || c6 < 0) return 0;
    lon += (c5 + 0.5) * (2.0 / 24.0);
    lat += (c6 + 0.5) * (1.0 / 24.0);
  } else {
    // Without the last pair the square is 2 degrees by 1, so its centre lies half of each further
    // on.
    lon += 1.0;
    lat += 0.5;
  }
  // Outputs are written after the last check, so a refused text leaves them untouched; either
  // pointer may be null.
  if (latitude) *latitude = lat;
  if (longitude) *longitude = lon;
  return 1;
}

void RADIO_CC position_vers_locator(double latitude, double longitude, char *sortie, int precision) {
  if (!sortie) return;
  double lon = Replier180(longitude) + 180.0;
  // Folding can round up to +180, which is the same meridian as -180 and belongs in the first
  // column.
  if (lon >= 360.0) lon = 0.0;
  double lat = latitude + 90.0;
  if (lat < 0) lat = 0;
  // The pole would fall in an eleventh-degree step past the last row, so it is pulled just inside
  // R9x.
  if (lat >= 180.0) lat = 180.0 - 1e-9;
  int c1 = (int)(lon / 20.0), c2 = (int)(lat / 10.0);
  double rlon = lon - c1 * 20.0, rlat = lat - c2 * 10.0;
  int c3 = (int)(rlon / 2.0), c4 = (int)rlat;
  rlon -= c3 * 2.0;
  rlat -= c4;
  // A small square is 1/12 degree wide and 1/24 high. For 48.8566, 2.3522 the remainders 0.3522
  // and 0.8566 give 4 and 20, hence "eu".
  int c5 = (int)(rlon * 12.0), c6 = (int)(rlat * 24.0);
  if (c1 > 17) c1 = 17;
  if (c2 > 17) c2 = 17;
  if (c3 > 9) c3 = 9;
  if (c4 > 9) c4 = 9;
  if (c5 > 23) c5 = 23;
  if (c6 > 23) c6 = 23;
  sortie[0] = (char)('A' + c1);
  sortie[1] = (char)('A' + c2);
  sortie[2] = (char)('0' + c3);
  sortie[3] = (char)('0' + c4);
  // The buffer needs 7 bytes from precision 6 up, and 5 for any lower value.
  if (precision >= 6) {
    sortie[4] = (char)('a' + c5);
    sortie[5] = (char)('a' + c6);
    sortie[6] = 0;
  } else {
    sortie[4] = 0;
  }
}

double RADIO_CC distance_km(double lat1, double lon1, double lat2, double lon2) {
  return RayonKm * Angle(lat1, lon1, lat2, lon2);
}

double RADIO_CC azimut_deg(double lat1, double lon1, double lat2, double lon2) {
  double p1 = Rad(lat1), p2 = Rad(lat2), dl = Rad(lon2 - lon1);
  double y = std::sin(dl) * std::cos(p2);
  double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
  // Equal or antipodal points have no single direction; 0 is returned instead of an angle made of
  // rounding noise.
  if (std::fabs(x) < 1e-15 && std::fabs(y) < 1e-15) return 0.0;
  return Normaliser360(Deg(std::atan2(y, x)));
}

void RADIO_CC point_grand_cercle(double lat1, double lon1, double lat2, double lon2, double fraction, double *latitude,
                                 double *longitude) {
  double delta = Angle(lat1, lon1, lat2, lon2);
  double lat = lat1, lon = lon1;
  // Points that coincide define no circle, so the first one is returned whatever the fraction.
  if (delta > 1e-12) {
    double theta = Rad(azimut_deg(lat1, lon1, lat2, lon2));
    // 0 is the first point and 1 the second; larger fractions carry on round the same circle,
    // which is how the long path is reached.
    double d = fraction * delta;
    double p1 = Rad(lat1);
    double sp = std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(theta);
    // Rounding can push the sine just past 1, where asin would give NaN.
    if (sp > 1) sp = 1;
    if (sp < -1) sp = -1;
    double p = std::asin(sp);
    double l = Rad(lon1) + std::atan2(std::sin(theta) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * sp);
    lat = Deg(p);
    lon = Deg(l);
  }
  if (latitude) *latitude = lat;
  if (longitude) *longitude = Replier180(lon);
}

void RADIO_CC position_soleil(int annee, int mois, int jour, double heures_utc, double *latitude, double *longitude) {
  Soleil s = CalculerSoleil(JourJulien(annee, mois, jour, heures_utc));
  if (latitude) *latitude = s.declinaison;
  // Local apparent noon where 12 = UTC + longitude / 15 + equation of time.
  if (longitude) *longitude = Replier180(15.0 * (12.0 - heures_utc - s.equationTemps / 60.0));
}

double RADIO_CC hauteur_soleil(double latitude, double longitude, double latitude_soleil, double longitude_soleil) {
  // The sun stands at 90 degrees over its subsolar point and loses one degree per degree of arc
  // away from it; negative means below the horizon.
  return 90.0 - Deg(Angle(latitude, longitude, latitude_soleil, longitude_soleil));
}

int RADIO_CC lever_coucher_soleil(int annee, int mois, int jour, double latitude, double longitude, double *lever,
                                  double *coucher) {
  // Sun's upper limb on the horizon, refraction included: zenith 90.833 degrees.
  const double cosZenith = std::cos(Rad(90.833));
  // Starts from approximate local noon in UTC: at longitude 151.2 that is 12 - 10.08 = 1.92 h.
  double jjMidi = JourJulien(annee, mois, jour, 12.0 - longitude / 15.0);
  double heures[2];
  for (int sens = 0; sens < 2; sens++) {
    double jj = jjMidi;
    double h = 0;
    // The sun's position shifts during the day, so each pass recomputes it for the hour found by
    // the previous one.
    for (int iteration = 0; iteration < 3; iteration++) {
      Soleil s = CalculerSoleil(jj);
      double p = Rad(latitude), d = Rad(s.declinaison);
      double cosH = (cosZenith - std::sin(p) * std::sin(d)) / (std::cos(p) * std::cos(d));
      // Out of range means the sun never crosses that zenith this day: above 1 it stays below,
      // under -1 it stays above. Both return before the outputs are written.
      if (cosH > 1) return 0;
      if (cosH < -1) return 2;
      double angle = Deg(std::acos(cosH)) / 15.0;
      h = 12.0 - longitude / 15.0 - s.equationTemps / 60.0 + (sens == 0 ? -angle : angle);
      jj = JourJulien(annee, mois, jour, h);
    }
    // The hour may fall outside the UTC day, as with a Sydney sunrise near -5.3, which becomes
    // 18.7.
    double r = std::fmod(h, 24.0);
    if (r < 0) r += 24.0;
    heures[sens] = r;
  }
  if (lever) *lever = heures[0];
  if (coucher) *coucher = heures[1];
  return 1;
}

}  // extern "C"
