/*
 * Turns a table of outline polygons into a byte mask, then paints a 720 x 360 picture from that
 * mask, the sun's position and two stations. CreerCarte must come first: it takes both buffers and
 * rasterises the mask, which later renders only read. RendreCarte repaints the whole picture, then
 * lays the sun, the paths and the station discs on top, in that order. Pixels outside the picture
 * are dropped, so shapes may hang over the edge.
 */
#include "carte.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "radio.h"

namespace {

const double Pi = 3.14159265358979323846;
const double TourKm = 40030.17;
const int CroisementsMax = 64;
const int Points = 240;

double Rad(double d) { return d * Pi / 180.0; }

Couleur CouleurMasque(uint8_t valeur) {
  if (valeur == MasqueTerre) return Rgb(192, 212, 164);
  if (valeur == MasqueCote) return Rgb(98, 120, 92);
  return Rgb(180, 208, 236);
}

void Point(Couleur *image, int x, int y, Couleur couleur) {
  if (x >= 0 && x < CarteLargeur && y >= 0 && y < CarteHauteur) image[y * CarteLargeur + x] = couleur;
}

// Both ends must lie on 180 degrees east or west; an outline that only touches the edge at one
// vertex still gets its coast line.
bool SurBord(int16_t a, int16_t b) { return (a == 1800 || a == -1800) && (b == 1800 || b == -1800); }

void RemplirPolygone(uint8_t *masque, const int16_t *sommets, int n, uint8_t valeur) {
  double croisements[CroisementsMax];
  for (int i = 0; i < CarteHauteur; i++) {
    double a = i + 0.5;
    int c = 0;
    for (int k = 0; k < n && c < CroisementsMax; k++) {
      int s = (k + 1) % n;
      double xk = (sommets[2 * k] / 10.0 + 180) * 2, yk = (90 - sommets[2 * k + 1] / 10.0) * 2;
      double xs = (sommets[2 * s] / 10.0 + 180) * 2, ys = (90 - sommets[2 * s + 1] / 10.0) * 2;
      double bas = yk < ys ? yk : ys, haut = yk < ys ? ys : yk;
      // The half-open test counts a vertex once where the outline passes through it, and leaves
      // out level edges, so ys - yk is not zero here.
      if (a >= bas && a < haut) croisements[c++] = xk + (xs - xk) * (a - yk) / (ys - yk);
    }
    if (c < 2) continue;
    for (int p = 1; p < c; p++)
      for (int q = p; q > 0 && croisements[q - 1] > croisements[q]; q--) {
        double t = croisements[q];
        croisements[q] = croisements[q - 1];
        croisements[q - 1] = t;
      }
    for (int p = 0; p + 1 < c; p += 2) {
      // A pixel is filled when its centre falls inside the span: crossings 10.2 and 14.6 fill
      // columns 10 to 14.
      int debut = static_cast<int>(croisements[p] + 0.5);
      int fin = static_cast<int>(croisements[p + 1] + 0.5);
      if (debut < 0) debut = 0;
      if (fin > CarteLargeur) fin = CarteLargeur;
      for (int x = debut; x < fin; x++) masque[i * CarteLargeur + x] = valeur;
    }
  }
}

}  // namespace

void RasteriserMasque(uint8_t *masque, const int16_t *table) {
  memset(masque, MasqueMer, CarteLargeur * CarteHauteur);
  // Fills run in table order, so a hole must follow the land it cuts. Coasts wait for a second
  // pass, since a later fill would erase them. A polygon of 4 vertices takes 2 + 8 = 10 values.
  for (const int16_t *p = table; p[0] > 0; p += 2 + 2 * p[0])
    RemplirPolygone(masque, p + 2, p[0], p[1] ? MasqueMer : MasqueTerre);
  for (const int16_t *p = table; p[0] > 0; p += 2 + 2 * p[0]) {
    int n = p[0];
    const int16_t *s = p + 2;
    for (int k = 0; k < n; k++) {
      int j = (k + 1) % n;
      // Without this skip an edge along longitude -180 would paint column 0 as coast.
      if (SurBord(s[2 * k], s[2 * j])) continue;
      if (s[2 * k + 1] == -900 && s[2 * j + 1] == -900) continue;
      TracerSegment(nullptr, 1, 0, masque, (s[2 * k] / 10.0 + 180) * 2, (90 - s[2 * k + 1] / 10.0) * 2,
                    (s[2 * j] / 10.0 + 180) * 2, (90 - s[2 * j + 1] / 10.0) * 2);
    }
  }
}

int CreerCarte(Carte *carte) {
  memset(carte, 0, sizeof *carte);
  carte->masque = static_cast<uint8_t *>(malloc(CarteLargeur * CarteHauteur));
  carte->image = static_cast<Couleur *>(malloc(sizeof(Couleur) * CarteLargeur * CarteHauteur));
  if (!carte->masque || !carte->image) {
    LibererCarte(carte);
    return 0;
  }
  RasteriserMasque(carte->masque, PolygoneCarte);
  memset(carte->image, 0, sizeof(Couleur) * CarteLargeur * CarteHauteur);
  return 1;
}

void LibererCarte(Carte *carte) {
  free(carte->masque);
  free(carte->image);
  carte->masque = nullptr;
  carte->image = nullptr;
}

// Blue keeps 35 % of what the factor takes away: at 0.42 red and green fall to 0.42, but blue to
// 0.623.
Couleur AssombrirNuit(Couleur couleur, double f) {
  return Rgb(static_cast<int>(Rouge(couleur) * f), static_cast<int>(Vert(couleur) * f),
             static_cast<int>(Bleu(couleur) * (f + (1 - f) * 0.35)));
}

void TracerSegment(Couleur *image, int plume, Couleur couleur, uint8_t *masque, double x0, double y0, double x1,
                   double y1) {
  double dx = fabs(x1 - x0), dy = fabs(y1 - y0);
  int n = static_cast<int>(dx > dy ? dx : dy);
  // n + 1 steps over the longer extent keep each step under one pixel, so the line has no holes,
  // and the divisor stays at least 1 for a zero-length segment.
  for (int t = 0; t <= n + 1; t++) {
    int x = static_cast<int>(x0 + (x1 - x0) * t / (n + 1));
    int y = static_cast<int>(y0 + (y1 - y0) * t / (n + 1));
    if (masque) {
      if (x >= 0 && x < CarteLargeur && y >= 0 && y < CarteHauteur) masque[y * CarteLargeur + x] = MasqueCote;
    } else if (plume == 1) {
      Point(image, x, y, couleur);
    } else {
      for (int v = -1; v <= 1; v++)
        for (int u = -1; u <= 1; u++) Point(image, x + u, y + v, couleur);
    }
  }
}

void DessinerDisque(Couleur *image, int x, int y, int r, Couleur couleur) {
  for (int dy = -r; dy <= r; dy++)
    for (int dx = -r; dx <= r; dx++)
      if (dx * dx + dy * dy <= r * r + r / 2) Point(image, x + dx, y + dy, couleur);
}

void TracerChemin(Couleur *image, const StationCarte &a, const StationCarte &b, int plume, Couleur couleur,
                  int pointille, double f0, double f1) {
  double latPrec = 0, lonPrec = 0;
  for (int i = 0; i <= Points; i++) {
    double lat, lon;
    point_grand_cercle(a.latitude, a.longitude, b.latitude, b.longitude, f0 + i * (f1 - f0) / Points, &lat, &lon);
    // Points whose longitudes are 180 degrees apart or more stand on both sides of the map's edge.
    if (i > 0 && fabs(lon - lonPrec) < 180 && !(pointille && (i / 3) % 2 == 1))
      TracerSegment(image, plume, couleur, nullptr, (lonPrec + 180) * 2, (90 - latPrec) * 2, (lon + 180) * 2,
                    (90 - lat) * 2);
    // Kept even when the segment is skipped, so the next dash starts at its own point. Dashes drop
    // i = 3 to 5, 9 to 11 and so on.
    latPrec = lat;
    lonPrec = lon;
  }
}

void RendreCarte(Carte *carte, const InstantUtc &utc, const StationCarte stations[2]) {
  carte->rendu = utc;
  double heures = utc.minute / 60.0 + utc.heure + utc.seconde / 3600.0;
  double delta, lambda;
  position_soleil(utc.annee, utc.mois, utc.jour, heures, &delta, &lambda);
  carte->latitudeSoleil = delta;
  carte->longitudeSoleil = lambda;

  double cosH[CarteLargeur];
  for (int j = 0; j < CarteLargeur; j++) cosH[j] = cos(Rad((j + 0.5) * 0.5 - 180 - lambda));
  double sd = sin(Rad(delta)), cd = cos(Rad(delta));
  bool nuitPrec[CarteLargeur];
  for (int i = 0; i < CarteHauteur; i++) {
    double phi = Rad(90 - (i + 0.5) * 0.5);
    double a = sin(phi) * sd, b = cos(phi) * cd;
    bool gauche = false;
    for (int j = 0; j < CarteLargeur; j++) {
      double l = a + b * cosH[j];
      uint8_t m = carte->masque[i * CarteLargeur + j];
      Couleur c = CouleurMasque(m);
      if ((j % 60 == 0 || i % 60 == 0) && m != MasqueCote) c = AssombrirNuit(c, j == 360 || i == 180 ? 0.86 : 0.93);
      // The factor climbs from 0.42 at l = -0.1 to 1 at 0.02; l = -0.04 gives 0.42 + 0.06 * 0.58 /
      // 0.12 = 0.71.
      if (l < 0.02) c = AssombrirNuit(c, l <= -0.1 ? 0.42 : 0.42 + (l + 0.1) * 0.58 / 0.12);
      bool nuit = l < 0;
      // Comparing with the left and upper neighbours closes the grey line in both directions. Row
      // 0 must not read nuitPrec, which is still unset.
      if ((j > 0 && nuit != gauche) || (i > 0 && nuit != nuitPrec[j])) c = Rgb(140, 140, 140);
      gauche = nuit;
      nuitPrec[j] = nuit;
      carte->image[i * CarteLargeur + j] = c;
    }
  }

  DessinerDisque(carte->image, static_cast<int>((lambda + 180) * 2), static_cast<int>((90 - delta) * 2), 6,
                 Rgb(224, 138, 0));
  DessinerDisque(carte->image, static_cast<int>((lambda + 180) * 2), static_cast<int>((90 - delta) * 2), 4,
                 Rgb(255, 216, 58));

  const StationCarte &sa = stations[0], &sb = stations[1];
  if (sa.definie && sb.definie) {
    double d = distance_km(sa.latitude, sa.longitude, sb.latitude, sb.longitude);
    if (d > 1 && d < TourKm / 2) {
      // When d is a quarter turn, TourKm / d is 4, so the dashes cover fractions 1 to 4, the long
      // way round from B. The direct path follows and covers any overlap.
      TracerChemin(carte->image, sa, sb, 3, Rgb(176, 96, 0), 1, 1, TourKm / d);
      TracerChemin(carte->image, sa, sb, 3, Rgb(208, 32, 32), 0, 0, 1);
    }
  }
  static const Couleur interieur[2] = {Rgb(0, 88, 192), Rgb(200, 30, 30)};
  // A is drawn last and stays visible when the discs overlap.
  for (int k = 1; k >= 0; k--) {
    if (!stations[k].definie) continue;
    int x = static_cast<int>((stations[k].longitude + 180) * 2);
    int y = static_cast<int>((90 - stations[k].latitude) * 2);
    DessinerDisque(carte->image, x, y, 6, Rgb(255, 255, 255));
    DessinerDisque(carte->image, x, y, 4, interieur[k]);
  }
}
