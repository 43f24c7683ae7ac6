/* Copy scoring and the converter of the trainer. */
#include "morse_copie.h"

#include <stdio.h>
#include <string.h>

#include "commun.h"
#include "morse_code.h"

// Stops one byte before the end of the output, so the terminator fits and a longer text is cut.
// The size must be at least 1.
static void MajusculesSansEspaces(const char *texte, char *sortie, int taille) {
  int n = 0;
  for (const char *p = texte; *p && n + 1 < taille; p++) {
    if (*p == ' ') continue;
    sortie[n++] = MajusculeAscii(*p);
  }
  sortie[n] = 0;
}

// After pass i, ligne[j] is the distance between the first i characters of a and the first j of b.
// One row is enough because a cell needs only its left, upper and diagonal neighbours. "KMRSU"
// against "KMSU" ends at 1, the missing R.
int DistanceEdition(const char *a, const char *b) {
  int n = (int)strlen(a), m = (int)strlen(b);
  int ligne[SaisieMax + 2];
  // The row has a fixed size, so b is cut to fit; a may have any length.
  if (m > SaisieMax) m = SaisieMax;
  for (int j = 0; j <= m; j++) ligne[j] = j;
  for (int i = 1; i <= n; i++) {
    int diagonale = ligne[0];
    ligne[0] = i;
    for (int j = 1; j <= m; j++) {
      // Kept before the cell is overwritten, because it is the diagonal of the next column.
      int haut = ligne[j];
      int cout = diagonale + (a[i - 1] == b[j - 1] ? 0 : 1);
      if (haut + 1 < cout) cout = haut + 1;
      if (ligne[j - 1] + 1 < cout) cout = ligne[j - 1] + 1;
      ligne[j] = cout;
      diagonale = haut;
    }
  }
  return ligne[m];
}

int NoterCopie(const char *envoye, const char *saisie, int lecon, TotauxCopie *totaux,
               char lignes[4][LigneResultat]) {
  char copie[SaisieMax + 1];
  snprintf(copie, sizeof copie, "%s", saisie);
  NettoyerAscii(copie);
  MajusculesAscii(copie);

  char a[LigneResultat], b[SaisieMax + 1];
  MajusculesSansEspaces(envoye, a, sizeof a);
  MajusculesSansEspaces(copie, b, sizeof b);
  int n = (int)strlen(a);
  int d = DistanceEdition(a, b);
  // A copy much longer than the text can have more errors than characters sent: "E" against ten T
  // gives 1 - 10, counted as 0.
  int justes = n - d > 0 ? n - d : 0;
  // Division rounds down, so 17 of 19 is 89 and stays under the pass mark of 90. An empty exercise
  // scores 0 instead of dividing by zero.
  int pourcent = n ? justes * 100 / n : 0;
  totaux->exercices++;
  totaux->justes += justes;
  totaux->envoyes += n;

  const char *verdict;
  if (pourcent < 90)
    verdict = "Recommencez cette leçon jusqu'à 90 %.";
  else if (lecon < LeconMax)
    verdict = "Bravo : passez à la leçon suivante.";
  else
    verdict = "Bravo : tous les caractères sont acquis !";
  snprintf(lignes[0], LigneResultat, Traduire("Envoyé : %s"), envoye);
  snprintf(lignes[1], LigneResultat, Traduire("Copié  : %s"), copie[0] ? copie : Traduire("(rien)"));
  // A translation must keep these conversions in the same order, as the arguments are fixed.
  snprintf(lignes[2], LigneResultat, Traduire("%d caractères justes sur %d (%d %%). %s"), justes, n, pourcent,
           Traduire(verdict));
  // Weighted by characters, not by exercises: 5 of 5, 0 of 5 and 9 of 10 give 14 of 20, or 70 %.
  int moyenne = totaux->envoyes ? totaux->justes * 100 / totaux->envoyes : 0;
  snprintf(lignes[3], LigneResultat, Traduire("Moyenne depuis le lancement du programme : %d %% sur %d exercice%s."),
           moyenne, totaux->exercices, totaux->exercices >= 2 ? "s" : "");
  return pourcent;
}

// Needs at least one dot or dash, so a text of separators alone goes the other way. A plain "..."
// counts as Morse and reads as S.
static bool EstMorse(const char *texte) {
  bool signe = false;
  for (const char *p = texte; *p; p++) {
    if (*p == '.' || *p == '-' || *p == '_')
      signe = true;
    else if (*p != ' ' && *p != '/' && *p != '|')
      return false;
  }
  return signe;
}

static void MorseVersTexte(Convertisseur *c) {
  const int max = ConvResultat - 1;
  int n = 0;
  const char *p = c->source;
  while (*p) {
    if (*p == ' ') {
      p++;
      continue;
    }
    if (*p == '/' || *p == '|') {
      // A break adds a space only after a character, so leading or repeated bars add none; a
      // trailing one stays.
      if (n > 0 && c->resultat[n - 1] != ' ' && n < max) c->resultat[n++] = ' ';
      p++;
      continue;
    }
    char signe[11];
    int longueur = 0;
    // Characters past the tenth are consumed but not stored, so an overlong sign gives one unknown
    // mark instead of several.
    for (; *p && *p != ' ' && *p != '/' && *p != '|'; p++)
      if (longueur < 10) signe[longueur++] = *p == '_' ? '-' : *p;
    signe[longueur] = 0;
    char ch = CaractereDe(signe);
    if (!ch) {
      ch = '#';
      c->ignores++;
    }
    if (n < max) c->resultat[n++] = ch;
  }
  c->resultat[n] = 0;
  snprintf(c->lignes[0], ConvLigne, Traduire("Morse -> texte%s"),
           c->ignores ? Traduire(" (# = signe inconnu)") : "");
  int garde = n < ConvSource - 1 ? n : ConvSource - 1;
  memcpy(c->source, c->resultat, garde);
  c->source[garde] = 0;
}

static void TexteVersMorse(Convertisseur *c) {
  int n = 0;
  bool coupure = false;
  for (const char *p = c->source; *p; p++) {
    if (*p == ' ') {
      // Only remembered here and written before the next character with a code, so leading and
      // trailing spaces leave no separator.
      if (n > 0) coupure = true;
      continue;
    }
    const char *code = CodeDe(*p);
    if (!code) {
      c->ignores++;
      continue;
    }
    int longueur = (int)strlen(code);
    // The separator is not counted in the test: 695 plus its 3 characters makes 698, which with
    // the terminator just fills the 699 bytes.
    if (longueur + n > 695) break;
    const char *separateur = coupure ? " / " : (n > 0 ? " " : "");
    n += snprintf(c->resultat + n, ConvResultat - n, "%s%s", separateur, code);
    coupure = false;
  }
  c->resultat[n] = 0;
  snprintf(c->lignes[0], ConvLigne, Traduire("Texte -> Morse%s"),
           c->ignores ? Traduire(" (caractères sans code ignorés)") : "");
}

static void CouperLignes(Convertisseur *c) {
  const char *reste = c->resultat;
  for (int ligne = 1; ligne <= 3; ligne++) {
    int longueur = (int)strlen(reste);
    int coupe = longueur, saut = longueur;
    if (longueur > ConvLargeur) {
      // Used when no space lies between positions 53 and 104: the line is then cut hard and no
      // character is skipped.
      coupe = 52;
      saut = 52;
      // Searches backwards for the longest line that fits. Thirty zeros have spaces at 5, 11 and
      // so on up to 101, so the first line gets 101 characters.
      for (int p = ConvLargeur; p >= 53; p--) {
        if (reste[p] == ' ') {
          coupe = p;
          saut = p + 1;
          break;
        }
      }
    }
    memcpy(c->lignes[ligne], reste, coupe);
    c->lignes[ligne][coupe] = 0;
    reste += saut;
    while (*reste == ' ') reste++;
  }
  // Text remains after the third line, so its last three characters give way to dots and the line
  // grows no longer.
  if (*reste) {
    char *l = c->lignes[3];
    int longueur = (int)strlen(l);
    if (longueur <= 3)
      strcpy(l, "...");
    else
      memcpy(l + longueur - 3, "...", 3);
  }
}

int ConvertirSource(Convertisseur *c, const char *saisie) {
  snprintf(c->source, ConvSource, "%s", saisie);
  NettoyerAscii(c->source);
  for (char *l : c->lignes) l[0] = 0;
  c->resultat[0] = 0;
  c->ignores = 0;
  // The lines and the result are already cleared here, so empty input leaves nothing of the
  // previous conversion on show.
  if (!c->source[0]) return ConversionVide;
  if (EstMorse(c->source))
    MorseVersTexte(c);
  else
    TexteVersMorse(c);
  CouperLignes(c);
  return ConversionFaite;
}

const char *EtatConversion(const Convertisseur *c, int resultat) {
  if (resultat == ConversionVide) return "Tapez un texte (ou du Morse avec . et -) dans le champ du convertisseur.";
  return c->ignores ? "Conversion faite ; certains signes n'ont pas pu être convertis." : "Conversion faite.";
}

void PreparerEnvoi(Convertisseur *c) {
  for (char *p = c->source; *p; p++)
    if (*p == '#') *p = ' ';
}
