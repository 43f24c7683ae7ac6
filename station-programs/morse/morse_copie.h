/* Scoring a copy against the sent exercise, and the text / Morse converter. */
#ifndef QUILOR_MORSE_COPIE_H
#define QUILOR_MORSE_COPIE_H

enum { LigneResultat = 200, SaisieMax = 199 };

struct TotauxCopie {
  int exercices;
  int justes;
  int envoyes;
};

/* Edit distance (insertion, deletion, substitution each 1) in one row of m + 1 integers. */
int DistanceEdition(const char *a, const char *b);

/* Scores the copy typed (already read from its field) against the sent text, adds to the totals
   and writes the four result lines; returns the percentage. */
int NoterCopie(const char *envoye, const char *saisie, int lecon, TotauxCopie *totaux,
               char lignes[4][LigneResultat]);

enum { ConvSource = 200, ConvResultat = 699, ConvLigne = 120, ConvLargeur = 104 };

struct Convertisseur {
  char source[ConvSource];
  char resultat[ConvResultat];
  char lignes[4][ConvLigne];
  int ignores;  /* signs without a character, or characters without a code */
};

enum { ConversionVide, ConversionFaite };

/* Reads the converter text, cleans it and converts it either way, with the header and the
   three wrapped lines. */
int ConvertirSource(Convertisseur *c, const char *saisie);
/* The status line of a conversion without sending. */
const char *EtatConversion(const Convertisseur *c, int resultat);
/* Before sending the source: unknown signs ("#") become spaces. */
void PreparerEnvoi(Convertisseur *c);

#endif
