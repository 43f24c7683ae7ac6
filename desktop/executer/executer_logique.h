// executer, the run dialog: what a typed line opens.
#ifndef QUILOR_EXECUTER_LOGIQUE_H
#define QUILOR_EXECUTER_LOGIQUE_H

// The line as it is stored and run: leading spaces skipped, at most 299 characters.
struct LigneExecuter {
  char ligne[300];
  char cible[305];     // before the first space, ".exe" added without "." and "://"
  char parametres[300];  // after it, leading spaces skipped; empty for none
};
// 0 for a line of spaces only (nothing stored, nothing run), else 1.
int DecouperExecuter(const char *saisie, LigneExecuter *sortie);

#endif
