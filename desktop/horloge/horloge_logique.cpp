/*
 * Turns a client area and a time into pixel geometry: the face's radius scales the hands, and each
 * hand's angle and length give its end point.
 */
#include "horloge_logique.h"

#include <math.h>

namespace {
const double Pi = 3.14159265358979323846;
}

Cadran CalculerCadran(int largeur, int hauteur) {
  Cadran c;
  c.centreX = largeur / 2;
  c.centreY = (hauteur - 24) / 2;
  c.rayon = c.centreY - 8;
  return c;
}

void CalculerAiguilles(const Cadran *cadran, int heure, int minute, int seconde, Aiguille aiguilles[3]) {
  int r = cadran->rayon;
  // At 15:30, (3 + 0.5) x Pi / 6 is 105 degrees.
  aiguilles[0] = {(heure % 12 + minute / 60.0) * Pi / 6, r * 55 / 100, 3, 0x000000};
  aiguilles[1] = {minute * Pi / 30, r * 80 / 100, 2, 0x800000};
  aiguilles[2] = {seconde * Pi / 30, r * 88 / 100, 1, 0x0000C8};
}

void BoutAiguille(int centreX, int centreY, double angle, int longueur, int *x, int *y) {
  *x = centreX + (int)(longueur * sin(angle));
  *y = centreY - (int)(longueur * cos(angle));
}
