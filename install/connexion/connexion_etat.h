// The network state: the platform's label-TAB-value lines and the verdict drawn from them.
#pragma once

constexpr int kLignesReseau = 8;

struct LigneReseau {
  char libelle[96];
  char valeur[96];
};

struct EtatReseau {
  LigneReseau lignes[kLignesReseau];
  int nombre;
  int connecte;  // more than 3 lines
};

// QlrReseau(index, text, 200) as the reader sees it; null when the function is missing.
using LectureReseau = int (*)(int index, char* texte, int taille);
// Reads lines from index 1 until an answer of 0 or less (a negative one too) or 8 lines; an
// answer without a TAB is skipped. Returns the connected flag.
int LireReseau(LectureReseau lire, EtatReseau& etat);

enum VerdictReseau { AucuneCarte, Connecte, SansAdresse };
VerdictReseau Verdict(const EtatReseau& etat);
