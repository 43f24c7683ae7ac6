/*
 * Turns what is typed for stations A and B into positions, and positions back into the texts
 * shown. A computation runs LireStation, which asks ChoisirEntree which fields count and sets the
 * position, then RemplirStation, which rewrites the three last texts. ChoisirEntree compares the
 * fields with those texts next time, so skipping RemplirStation would make old input look freshly
 * edited. The functions that write the lines under the map only read the stations and the Carte.
 */
#include "stations.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "commun.h"
#include "radio.h"

namespace {

// Length of the full circle in km: LignesDistance gets the long path by taking the short one from
// it.
const double TourKm = 40030.17;

bool Vide(const char *t) { return t[0] == 0; }

// Cuts the text to 31 characters plus the final zero. The two buffers must not overlap, as
// snprintf does not allow it.
void Copier(char *destination, const char *source) {
  snprintf(destination, TexteStation, "%s", source);
}

}  // namespace

// Works from both ends of a copy: trailing spaces and one hemisphere letter come off the end, then
// sign and digits are read from the start. *valeur is written only on success.
int LireCoordonnee(const char *texte, int latitude, double *valeur) {
  char t[TexteStation];
  snprintf(t, sizeof t, "%s", texte);
  int n = static_cast<int>(strlen(t));
  while (n > 0 && t[n - 1] == ' ') t[--n] = 0;
  int signe = 1;
  if (n > 0) {
    char h = MajusculeAscii(t[n - 1]);
    if (h == 'N' || h == 'S' || h == 'E' || h == 'O' || h == 'W') {
      bool nordSud = h == 'N' || h == 'S';
      // The flag is compared with a bool, so latitude must be exactly 1 or 0. "10 E" read as a
      // latitude gives 1 against 0 and is refused.
      if (latitude != nordSud) return 0;
      signe = (h == 'S' || h == 'O' || h == 'W') ? -1 : 1;
      t[--n] = 0;
    }
  }
  const char *p = t;
  while (*p == ' ') p++;
  char nombre[TexteStation];
  int k = 0;
  // The sign must touch the number: in "- 12" the digit loop stops at the space with no digit
  // seen, and the text is refused.
  if (*p == '+' || *p == '-') nombre[k++] = *p++;
  bool chiffre = false, separateur = false;
  for (; (*p >= '0' && *p <= '9') || *p == '.' || *p == ','; p++) {
    if (*p == '.' || *p == ',') {
      if (separateur) return 0;
      separateur = true;
      // A comma becomes a dot for sscanf, so "12,5" is read as 12.5.
      nombre[k++] = '.';
    } else {
      chiffre = true;
      nombre[k++] = *p;
    }
  }
  while (*p == ' ') p++;
  // Refuses leftovers such as the second number in "12 5", and texts without a digit such as "S"
  // or ".".
  if (*p || !chiffre) return 0;
  nombre[k] = 0;
  double v = 0;
  sscanf(nombre, "%lf", &v);
  // A minus and a south or west letter would cancel out, so "-10 S" is refused instead of becoming
  // 10 north.
  if (v < 0 && signe < 0) return 0;
  v *= signe;
  double limite = latitude ? 90 : 180;
  if (v < -limite || v > limite) return 0;
  *valeur = v;
  return 1;
}

// Edited coordinates win over an edited locator, unless both coordinates are empty. Texts are
// compared, not values: "46.5" against a last "46.5000" counts as an edit.
int ChoisirEntree(const StationLocator &s, const char *locator, const char *latitude, const char *longitude) {
  bool coordonnees = !Vide(latitude) || !Vide(longitude);
  if ((strcmp(latitude, s.derniereLatitude) != 0 || strcmp(longitude, s.derniereLongitude) != 0) && coordonnees)
    return EntreeCoordonnees;
  if (strcmp(locator, s.dernierLocator) != 0) {
    if (!Vide(locator)) return EntreeLocator;
    return coordonnees ? EntreeCoordonnees : EntreeVide;
  }
  // With no edit to decide, the previous source is used again, so a typed FN31 is not replaced by
  // a locator computed from its own position.
  if (s.source == SourceCoordonnees) {
    if (coordonnees) return EntreeCoordonnees;
    if (!Vide(locator)) return EntreeLocator;
  } else {
    if (!Vide(locator)) return EntreeLocator;
    if (coordonnees) return EntreeCoordonnees;
  }
  return EntreeVide;
}

// The station is changed only once the chosen input has been read in full, so a refused entry
// leaves the earlier position in place. Latitude is read first and is the one reported when both
// are bad.
int LireStation(StationLocator *s, char *locator, const char *latitude, const char *longitude) {
  int entree = ChoisirEntree(*s, locator, latitude, longitude);
  if (entree == EntreeVide) return StationVide;
  double lat, lon;
  if (entree == EntreeLocator) {
    if (!LocatorValide(locator) || !locator_vers_position(locator, &lat, &lon)) return StationLocatorInvalide;
    Copier(s->dernierLocator, locator);
    s->source = SourceLocator;
  } else {
    if (!LireCoordonnee(latitude, 1, &lat)) return StationLatitudeInvalide;
    if (!LireCoordonnee(longitude, 0, &lon)) return StationLongitudeInvalide;
    s->source = SourceCoordonnees;
  }
  s->definie = 1;
  s->latitude = lat;
  s->longitude = lon;
  return StationLue;
}

int RemplirStation(StationLocator *s) {
  int change = 0;
  // A typed locator is kept, so four characters stay four; otherwise six are computed from the
  // position.
  if (s->source == SourceCoordonnees || Vide(s->dernierLocator)) {
    char locator[8] = "";
    position_vers_locator(s->latitude, s->longitude, locator, 6);
    Copier(s->dernierLocator, locator);
    change = 1;
  }
  snprintf(s->derniereLatitude, TexteStation, "%.4f", s->latitude);
  snprintf(s->derniereLongitude, TexteStation, "%.4f", s->longitude);
  return change;
}

// Both stations must already have a position, since definie becomes 1 for each without a check.
void EchangerStations(StationLocator stations[2]) {
  StationLocator &a = stations[StationA], &b = stations[StationB];
  char locatorA[TexteStation], locatorB[TexteStation];
  Copier(locatorA, a.dernierLocator);
  Copier(locatorB, b.dernierLocator);
  double lat = a.latitude, lon = a.longitude;
  a.latitude = b.latitude;
  a.longitude = b.longitude;
  b.latitude = lat;
  b.longitude = lon;
  a.definie = b.definie = 1;
  a.source = b.source = SourceCoordonnees;
  RemplirStation(&a);
  RemplirStation(&b);
  // RemplirStation has just written computed six-character locators. Putting the saved texts back
  // after it lets a typed FN31 cross over unchanged.
  Copier(a.dernierLocator, locatorB);
  Copier(b.dernierLocator, locatorA);
}

const char *PointCardinal(double azimut) {
  static const char *const points[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                          "S", "SSO", "SO", "OSO", "O", "ONO", "NO", "NNO"};
  return points[static_cast<int>(azimut / 22.5 + 0.5) % 16];
}

void LigneStation(char *texte, int taille, int k, const StationLocator &s, const Carte &carte) {
  char lettre = k == StationA ? 'A' : 'B';
  if (!s.definie) {
    snprintf(texte, taille, Traduire("%c  (position inconnue)"), lettre);
    return;
  }
  char locator[8] = "";
  position_vers_locator(s.latitude, s.longitude, locator, 6);
  char position[64];
  snprintf(position, sizeof position, Traduire("%.4f° %c  %.4f° %c"), fabs(s.latitude), s.latitude < 0 ? 'S' : 'N',
           fabs(s.longitude), s.longitude < 0 ? 'O' : 'E');
  double hauteur = hauteur_soleil(s.latitude, s.longitude, carte.latitudeSoleil, carte.longitudeSoleil);
  // A height of exactly 0 is twilight and exactly -6 is night.
  const char *etat = hauteur > 0 ? "jour" : hauteur > -6 ? "crépuscule" : "nuit";
  snprintf(texte, taille, Traduire("%c  %s   %s   Soleil : %s (hauteur %+.0f°)"), lettre, locator, position,
           Traduire(etat), hauteur);
}

void LignesDistance(char *distance, char *azimuts, int taille, const StationLocator stations[2]) {
  const StationLocator &a = stations[StationA], &b = stations[StationB];
  // Emptied first, so the caller has a valid text even when the function returns early.
  azimuts[0] = 0;
  if (!a.definie || !b.definie) {
    snprintf(distance, taille, "%s",
             Traduire("Entrez le locator (ou la latitude et la longitude) de la station B, ou cliquez sur la carte."));
    return;
  }
  double d = distance_km(a.latitude, a.longitude, b.latitude, b.longitude);
  snprintf(distance, taille, Traduire("Distance : %.0f km par le chemin court, %.0f km par le chemin long"), d,
           TourKm - d);
  if (d < 1) {
    snprintf(azimuts, taille, "%s", Traduire("Les deux stations sont au même endroit : pas d'azimut."));
    return;
  }
  double az = azimut_deg(a.latitude, a.longitude, b.latitude, b.longitude);
  // Keeps the opposite direction within 0 to 360: 200 gives 20, 70 gives 250.
  double longChemin = az >= 180 ? az - 180 : az + 180;
  // Computed afresh, because on a sphere the way back is generally not the first azimuth turned by
  // 180°.
  double retour = azimut_deg(b.latitude, b.longitude, a.latitude, a.longitude);
  snprintf(azimuts, taille,
           Traduire("Azimut de A vers B : %.0f° (%s) chemin court, %.0f° (%s) chemin long   -   "
                    "retour de B vers A : %.0f° (%s)"),
           az, PointCardinal(az), longChemin, PointCardinal(longChemin), retour, PointCardinal(retour));
}

void LigneLegende(char *texte, int taille, const Carte &carte) {
  const InstantUtc &t = carte.rendu;
  // The letter comes from the unrounded value, so -0.04 is shown as 0.0° S. A translated format
  // must keep these conversions in the same order.
  snprintf(texte, taille,
           Traduire("%02d.%02d.%04d %02d:%02d UTC  Soleil au zénith : %.1f° %c, %.1f° %c  -  rouge : chemin court, "
                    "pointillé : chemin long, gris : nuit"),
           t.jour, t.mois, t.annee, t.heure, t.minute, fabs(carte.latitudeSoleil), carte.latitudeSoleil < 0 ? 'S' : 'N',
           fabs(carte.longitudeSoleil), carte.longitudeSoleil < 0 ? 'O' : 'E');
}
