// horloge: the geometry of the analogue face.
#ifndef QUILOR_HORLOGE_LOGIQUE_H
#define QUILOR_HORLOGE_LOGIQUE_H

struct Cadran {
  int centreX, centreY, rayon;
};
// The face in a client area of largeur x hauteur (24 pixels kept under it for the digits).
Cadran CalculerCadran(int largeur, int hauteur);

// A hand: angle in radians clockwise from twelve, length and pen.
struct Aiguille {
  double angle;
  int longueur, epaisseur;
  unsigned couleur;  // 0x00BBGGRR
};
// Hour, minute and second hands at the time given, in drawing order.
void CalculerAiguilles(const Cadran *cadran, int heure, int minute, int seconde, Aiguille aiguilles[3]);
// The end of a line from the centre at angle, length pixels long (products truncated to zero).
void BoutAiguille(int centreX, int centreY, double angle, int longueur, int *x, int *y);

#endif
