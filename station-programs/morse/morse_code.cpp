/* Morse code (ITU-R M.1677-1 letters, figures and signs), Koch order and Farnsworth timing. */
#include "morse_code.h"

#include <stdio.h>
#include <string.h>

#include "commun.h"

// Letters are in upper case because CodeDe folds its argument before searching. Codes must be
// unique, as CaractereDe returns the first match. The rows must fill NombreSignes, or the spare
// entries would hand strcmp a null code.
const SigneMorse CodeMorse[NombreSignes] = {
    {'A', ".-"},     {'B', "-..."},   {'C', "-.-."},   {'D', "-.."},    {'E', "."},      {'F', "..-."},
    {'G', "--."},    {'H', "...."},   {'I', ".."},     {'J', ".---"},   {'K', "-.-"},    {'L', ".-.."},
    {'M', "--"},     {'N', "-."},     {'O', "---"},    {'P', ".--."},   {'Q', "--.-"},   {'R', ".-."},
    {'S', "..."},    {'T', "-"},      {'U', "..-"},    {'V', "...-"},   {'W', ".--"},    {'X', "-..-"},
    {'Y', "-.--"},   {'Z', "--.."},   {'0', "-----"},  {'1', ".----"},  {'2', "..---"},  {'3', "...--"},
    {'4', "....-"},  {'5', "....."},  {'6', "-...."},  {'7', "--..."},  {'8', "---.."},  {'9', "----."},
    {'.', ".-.-.-"}, {',', "--..--"}, {'?', "..--.."}, {'/', "-..-."},  {'=', "-...-"},  {'+', ".-.-."},
    {'-', "-....-"}, {'(', "-.--."},  {')', "-.--.-"}, {':', "---..."}, {';', "-.-.-."}, {'\'', ".----."},
    {'"', ".-..-."}, {'@', ".--.-."}, {'!', "-.-.--"},
};

// 40 characters and the final zero fill LeconMax + 2. Each one needs a row in CodeMorse, since
// ConstruireElements skips characters without a code.
const char OrdreKoch[LeconMax + 2] = "KMRSUAPTLOWI.NJEF0Y,VG5/Q9ZH38B?427C1D6X";

const char *CodeDe(char caractere) {
  caractere = MajusculeAscii(caractere);
  for (const SigneMorse &s : CodeMorse)
    if (s.caractere == caractere) return s.code;
  return nullptr;
}

char CaractereDe(const char *code) {
  for (const SigneMorse &s : CodeMorse)
    if (strcmp(s.code, code) == 0) return s.caractere;
  return 0;
}

// After the label and unit come the starting value, minimum, maximum and step. Fifteen groups of
// five with 14 spaces make 89 characters, which is ExerciceMax.
void InitialiserParametres(ParametreMorse p[NombreParametres]) {
  p[ParamLecon] = {"Leçon", "", 1, 1, 39, 1, nullptr};
  p[ParamCaracteres] = {"Caractères", " mots/min", 20, 5, 40, 1, nullptr};
  p[ParamEffective] = {"Effective", " mots/min", 12, 3, 40, 1, nullptr};
  p[ParamGroupes] = {"Groupes", "", 10, 5, 15, 5, nullptr};
}

void ChangerParametre(ParametreMorse p[NombreParametres], int indice, int sens) {
  ParametreMorse &q = p[indice];
  q.valeur += sens < 0 ? -q.pas : q.pas;
  if (q.valeur < q.minimum) q.valeur = q.minimum;
  if (q.valeur > q.maximum) q.valeur = q.maximum;
  // The speed just changed wins and pulls the other along: with both at 20, raising the effective
  // speed to 21 also sets the character speed to 21.
  if (p[ParamEffective].valeur > p[ParamCaracteres].valeur) {
    if (indice == ParamCaracteres)
      p[ParamEffective].valeur = p[ParamCaracteres].valeur;
    else
      p[ParamCaracteres].valeur = p[ParamEffective].valeur;
  }
}

// Both speeds must be above 0, as they end up in divisors. An effective speed above c is treated
// as c.
TempsMorse CalculerTemps(int c, int e) {
  TempsMorse t;
  t.point = 1200.0 / c;
  t.trait = 3.0 * t.point;
  // ta = 1000 (60 c - 37.2 s) / (c s), kept as one division of integers: with s = c the gaps
  // are then exactly 3 and 7 dots, also in the x87 arithmetic of 32-bit builds.
  int s = e < c ? e : c;
  double numerateur = 600.0 * c - 372.0 * s;
  // For c = 20 and e = 12 the numerator is 7536, giving about 495.8 ms between letters and 1156.8
  // ms between words, against a 60 ms dot.
  t.lettre = 300.0 * numerateur / (19.0 * c * s);
  t.mot = 700.0 * numerateur / (19.0 * c * s);
  return t;
}

// Splits long durations into pieces of 60000 ms, because duree has 16 bits. Rounding leaves at
// most 0.5 ms, which ends the loop. Once the list is full, the rest is dropped.
static void AjouterDuree(ListeElements *liste, double d, int baisse, char caractere) {
  while (d > 0.5 && liste->nombre < ElementsMax) {
    int ms = d > 60000.0 ? 60000 : (int)(d + 0.5);
    liste->elements[liste->nombre++] = {(uint16_t)ms, (uint8_t)baisse, (uint8_t)caractere};
    d -= ms;
  }
}

// A silence is held in attente and written only before the next coded character, so spaces at
// either end add nothing. "E T" gives four elements: lead-in, dot, word gap, dash.
int ConstruireElements(ListeElements *liste, const char *texte, int c, int e) {
  TempsMorse t = CalculerTemps(c, e);
  enum { Aucun, Lettre, Mot } attente = Aucun;
  liste->elements[0] = {AmorceMs, 0, 0};
  liste->nombre = 1;
  for (const char *p = texte; *p; p++) {
    char ch = *p;
    if (ch == ' ') {
      // Replaces the letter gap instead of adding to it, as t.mot is the whole silence; several
      // spaces count as one.
      if (attente != Aucun) attente = Mot;
      continue;
    }
    const char *code = CodeDe(ch);
    if (!code) continue;
    if (attente != Aucun) AjouterDuree(liste, attente == Mot ? t.mot : t.lettre, 0, 0);
    for (const char *q = code; *q; q++) {
      if (q != code) AjouterDuree(liste, t.point, 0, ch);
      AjouterDuree(liste, *q == '-' ? t.trait : t.point, 1, ch);
    }
    attente = Lettre;
  }
  return liste->nombre;
}

int TirerExercice(char *texte, int taille, int lecon, int groupes, int (*tirage)(void *), void *contexte) {
  int n = 0;
  for (int g = 0; g < groupes; g++) {
    for (int i = 0; i < 5; i++) {
      // Keeps room for this character and the final zero, so taille must be at least 1.
      if (n + 2 > taille) break;
      char ch;
      // One draw in four forces the newest character, which can also come up in the general draw:
      // in lesson 1 its share is 1/4 + 3/4 × 1/2, or 5/8.
      if (tirage(contexte) % 4 == 0)
        ch = OrdreKoch[lecon];
      else
        ch = OrdreKoch[tirage(contexte) % (lecon + 1)];
      texte[n++] = ch;
    }
    if (g + 1 < groupes && n + 2 <= taille) texte[n++] = ' ';
  }
  texte[n] = 0;
  return n;
}

void LigneLecon(char *sortie, int taille, int lecon) {
  // Lesson 39 needs 40 characters, 39 spaces and the final zero, 80 bytes of the 81; lecon must
  // not go beyond LeconMax.
  char lettres[2 * (LeconMax + 1) + 1];
  int n = 0;
  for (int i = 0; i <= lecon; i++) {
    if (i) lettres[n++] = ' ';
    lettres[n++] = OrdreKoch[i];
  }
  lettres[n] = 0;
  snprintf(sortie, taille, Traduire("Leçon %d : %s    (nouveau : %c)"), lecon, lettres, OrdreKoch[lecon]);
}

void ResumeTemps(char *sortie, int taille, int c, int e) {
  TempsMorse t = CalculerTemps(c, e);
  // The casts cut the fraction where the element list rounds: 495.8 ms is shown as 495 but timed
  // as 496.
  snprintf(sortie, taille, Traduire("Point %d ms ; silences : %d ms (lettres), %d ms (groupes)%s"), 1200 / c,
           (int)t.lettre, (int)t.mot, "");
}
