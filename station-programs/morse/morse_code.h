/* Morse code, Koch lessons, the four training parameters and the timed element list. */
#ifndef QUILOR_MORSE_CODE_H
#define QUILOR_MORSE_CODE_H

#include <stdint.h>

struct SigneMorse {
  char caractere;
  const char *code;  /* dots and dashes */
};

enum { NombreSignes = 51 };
extern const SigneMorse CodeMorse[NombreSignes];
/* The code of a character (a-z folded to upper case), or null. */
const char *CodeDe(char caractere);
/* The character whose code is exactly code, or 0. */
char CaractereDe(const char *code);

/* Lesson L (1..39) uses the first L + 1 characters; OrdreKoch[L] is its new one. */
enum { LeconMax = 39 };
extern const char OrdreKoch[LeconMax + 2];

struct ParametreMorse {
  const char *libelle;
  const char *unite;
  int valeur;
  int minimum;
  int maximum;
  int pas;
  void *controle;  /* the label that shows the value */
};

enum { ParamLecon, ParamCaracteres, ParamEffective, ParamGroupes, NombreParametres };

void InitialiserParametres(ParametreMorse parametres[NombreParametres]);
/* One step down (sens < 0) or up, clamped, then "Effective" kept at most "Caractères". */
void ChangerParametre(ParametreMorse parametres[NombreParametres], int indice, int sens);

struct TempsMorse {
  double point;
  double trait;
  double lettre;  /* the whole silence between two characters */
  double mot;     /* the whole silence between groups or words */
};

/* Farnsworth timing for character speed c and effective speed e (words per minute). */
TempsMorse CalculerTemps(int c, int e);

struct ElementMorse {
  uint16_t duree;     /* ms */
  uint8_t baisse;     /* 1 key down */
  uint8_t caractere;  /* as typed; 0 for the lead-in and the gaps between characters */
};

enum { ElementsMax = 4096, AmorceMs = 600 };

struct ListeElements {
  ElementMorse elements[ElementsMax];
  int nombre;
};

/* Replaces the list with the timed form of the text; returns the count (1: the lead-in alone). */
int ConstruireElements(ListeElements *liste, const char *texte, int c, int e);

/* Groups of five characters of the lesson separated by one space; tirage is the program's
   uniform generator of non-negative integers. Returns the length. */
enum { ExerciceMax = 89 };
int TirerExercice(char *texte, int taille, int lecon, int groupes, int (*tirage)(void *), void *contexte);

/* "Leçon %d : %s    (nouveau : %c)" and the timing summary, formats translated. */
void LigneLecon(char *sortie, int taille, int lecon);
void ResumeTemps(char *sortie, int taille, int c, int e);

#endif
