// The locator's world map: equirectangular, 2 pixels per degree, 720 x 360, rows top down.
// A land/sea/coast mask rasterised once from the built-in outline, and a colour image rendered
// for a given UTC time with the night, the grey line, the sun and the two stations.
#ifndef QUILOR_LOCATOR_CARTE_H
#define QUILOR_LOCATOR_CARTE_H

#include <stdint.h>

enum { CarteLargeur = 720, CarteHauteur = 360 };
enum { MasqueMer = 0, MasqueTerre = 1, MasqueCote = 2 };

// {count, hole (0 land, 1 sea)} then count vertices {longitude x 10, latitude x 10}; count 0 ends it.
extern const int16_t PolygoneCarte[];

// Pixels are 0x00RRGGBB, as a 32-bit top-down DIB reads them.
typedef uint32_t Couleur;
inline Couleur Rgb(int r, int g, int b) {
  return (static_cast<Couleur>(r) << 16) | (static_cast<Couleur>(g) << 8) | static_cast<Couleur>(b);
}
inline int Rouge(Couleur c) { return (c >> 16) & 0xFF; }
inline int Vert(Couleur c) { return (c >> 8) & 0xFF; }
inline int Bleu(Couleur c) { return c & 0xFF; }

struct StationCarte {
  int definie;
  double latitude, longitude;
};

struct InstantUtc {
  int annee, mois, jour, heure, minute, seconde;
};

struct Carte {
  uint8_t *masque;   // CarteLargeur x CarteHauteur bytes
  Couleur *image;    // CarteLargeur x CarteHauteur pixels
  InstantUtc rendu;  // the UTC time of the last render
  double latitudeSoleil, longitudeSoleil;
};

// Takes the memory and rasterises the mask; 0 when the memory cannot be had.
int CreerCarte(Carte *carte);
void LibererCarte(Carte *carte);

// Fills an outline table into a mask (even-odd scan lines, then the coast lines).
void RasteriserMasque(uint8_t *masque, const int16_t *table);

Couleur AssombrirNuit(Couleur couleur, double facteur);
// A line between real pixel coordinates: into the mask (value 2) when masque is given, else into
// the image, one pixel with pen 1 and a 3 x 3 block with any other pen.
void TracerSegment(Couleur *image, int plume, Couleur couleur, uint8_t *masque, double x0, double y0,
                   double x1, double y1);
void DessinerDisque(Couleur *image, int x, int y, int r, Couleur couleur);
// The great circle from A towards B between fractions f0 and f1 of the A-B distance.
void TracerChemin(Couleur *image, const StationCarte &a, const StationCarte &b, int plume, Couleur couleur,
                  int pointille, double f0, double f1);

// The picture at that UTC time; stations[0] is A, stations[1] B.
void RendreCarte(Carte *carte, const InstantUtc &utc, const StationCarte stations[2]);

#endif
