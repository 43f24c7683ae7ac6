// Stations A and B of the locator: reading what the user typed and writing the lines shown.
#ifndef QUILOR_LOCATOR_STATIONS_H
#define QUILOR_LOCATOR_STATIONS_H

#include "carte.h"

enum { StationA = 0, StationB = 1, TexteStation = 32 };
enum { SourceLocator = 0, SourceCoordonnees = 1 };

struct StationLocator {
  int definie;
  int source;
  double latitude, longitude;
  // What the fields held after the last successful computation.
  char dernierLocator[TexteStation], derniereLatitude[TexteStation], derniereLongitude[TexteStation];
};

// A latitude ("33.87 S", "-12,5") or longitude ("74 O", "74 W"): 1 and *valeur, or 0.
int LireCoordonnee(const char *texte, int latitude, double *valeur);

// What a computation takes from the three fields (already cleaned and cut to 31 characters).
enum { EntreeVide = 0, EntreeLocator = 1, EntreeCoordonnees = 2 };
int ChoisirEntree(const StationLocator &s, const char *locator, const char *latitude, const char *longitude);

// Outcome of reading one station from its fields.
enum { StationLue = 0, StationVide, StationLocatorInvalide, StationLatitudeInvalide, StationLongitudeInvalide };
// Reads station s from its fields; locator is normalised in place when it is used. On success the
// station is set (its texts are not yet filled: see RemplirStation).
int LireStation(StationLocator *s, char *locator, const char *latitude, const char *longitude);

// The texts the three fields take after a computation; locator is changed only when the position
// came from latitude and longitude or no locator was typed. Returns 1 when the locator changed.
int RemplirStation(StationLocator *s);

// Swaps A and B: both take source 1, then each takes the other's old locator text.
void EchangerStations(StationLocator stations[2]);

// One of the 16 compass points (N, NNE, ... NNO) of an azimuth in degrees.
const char *PointCardinal(double azimut);

// The five lines under the map, into texts of taille bytes.
void LigneStation(char *texte, int taille, int k, const StationLocator &s, const Carte &carte);
void LignesDistance(char *distance, char *azimuts, int taille, const StationLocator stations[2]);
void LigneLegende(char *texte, int taille, const Carte &carte);

#endif
