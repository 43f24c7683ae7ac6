/*
 * Runs the calculator as a state machine fed one key at a time. Buttons and typed characters are
 * first turned into the same key characters, then AppliquerTouche updates the state and writes the
 * display. Digits gather as text in saisie; an operator or "=" turns that text into a number and
 * applies the operator that was waiting. InitialiserCalculette must run before the first key.
 */
#include "calculette_logique.h"

#include "commun.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

const char TouchesCalculette[17] = "789/456*123-0.=+";

namespace {

void Montrer(double valeur, char *sortie, int taille) { snprintf(sortie, (size_t)taille, Traduire("%g"), valeur); }

void Copier(const char *texte, char *sortie, int taille) {
  snprintf(sortie, (size_t)taille, "%s", texte);
}

}  // namespace

void InitialiserCalculette(EtatCalculette *etat) {
  etat->saisie[0] = 0;
  etat->nouvelleSaisie = 1;
  etat->operateur = 0;
  etat->accumulateur = 0;
}

void AppliquerTouche(EtatCalculette *etat, char touche, char *affichage, int taille) {
  if ((touche >= '0' && touche <= '9') || touche == '.') {
    if (etat->nouvelleSaisie) {
      etat->saisie[0] = 0;
      etat->nouvelleSaisie = 0;
    }
    size_t n = strlen(etat->saisie);
    // At most 15 characters fit before the terminator; further ones are dropped.
    if (n <= 14) {
      etat->saisie[n] = touche;
      etat->saisie[n + 1] = 0;
    }
    Copier(etat->saisie, affichage, taille);
    return;
  }
  if (touche == 'C') {
    InitialiserCalculette(etat);
    Copier("0", affichage, taille);
    return;
  }
  // strchr also finds the terminating zero, hence the separate test for key 0.
  if (!strchr("+-*/=", touche) || touche == 0) return;
  double valeur;
  if (etat->nouvelleSaisie && etat->operateur) {
    valeur = etat->accumulateur;  // an operator right after an operator
  } else {
    // strtod stops at a second point: "1.2.3" reads as 1.2.
    double lu = strtod(etat->saisie[0] ? etat->saisie : "0", nullptr);
    switch (etat->operateur) {
      case '+': valeur = etat->accumulateur + lu; break;
      case '-': valeur = etat->accumulateur - lu; break;
      case '*': valeur = etat->accumulateur * lu; break;
      case '/': valeur = lu == 0 ? 0 : etat->accumulateur / lu; break;
      default: valeur = lu; break;
    }
    etat->accumulateur = valeur;
  }
  if (touche == '=') {
    // The rounded text becomes the next operand: 1/3= then *3= gives 0.999999.
    Montrer(valeur, etat->saisie, sizeof etat->saisie);
    etat->operateur = 0;
  } else {
    etat->operateur = touche;
  }
  etat->nouvelleSaisie = 1;
  Montrer(valeur, affichage, taille);
}

char ToucheDuBouton(int identifiant) {
  if (identifiant >= PremiereTouche && identifiant < PremiereTouche + 16) return TouchesCalculette[identifiant - PremiereTouche];
  return identifiant == ToucheEffacer ? 'C' : 0;
}

char ToucheTapee(unsigned caractere) {
  if (caractere == '\r') return '=';
  if (caractere == 27) return 'C';
  if (caractere != 0 && caractere < 128 && strchr("0123456789.+-*/=", (int)caractere)) return (char)caractere;
  return 0;
}
