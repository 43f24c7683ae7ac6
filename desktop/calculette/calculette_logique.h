// calculette: four operations left to right with one pending operator, in double precision.
#ifndef QUILOR_CALCULETTE_LOGIQUE_H
#define QUILOR_CALCULETTE_LOGIQUE_H

struct EtatCalculette {
  char saisie[16];  // the number being typed, or after "=" the shown result
  int nouvelleSaisie;
  char operateur;   // '+', '-', '*', '/' or 0
  double accumulateur;
};

// Identifiers of the keys: 100 + index in TouchesCalculette, and the clear key.
enum { PremiereTouche = 100, ToucheEffacer = 200 };
extern const char TouchesCalculette[17];  // "789/456*123-0.=+"

void InitialiserCalculette(EtatCalculette *etat);
// Applies one key ("0".."9", ".", "+", "-", "*", "/", "=", "C") and writes what the display shows.
void AppliquerTouche(EtatCalculette *etat, char touche, char *affichage, int taille);
// The key of a button identifier, or 0.
char ToucheDuBouton(int identifiant);
// The key of a typed character (Enter "=", Escape "C"), or 0 for a character that is ignored.
char ToucheTapee(unsigned caractere);

#endif
