// corbeille, the recycle bin: the platform's entry lines, the texts of the list and the console
// sub-commands.
#ifndef QUILOR_CORBEILLE_LOGIQUE_H
#define QUILOR_CORBEILLE_LOGIQUE_H

#include <stdint.h>

#include "plateforme.h"

struct ElementCorbeille {
  char lettre;
  uint32_t numero, taille, supprime;
  int dossier;
  char chemin[260];
};
enum { CorbeilleMax = 256, CorbeilleComptageMax = 257 };

// The bin's functions as found in the library; a null one is missing.
struct FonctionsCorbeille {
  QlrCorbeilleFn liste;
  QlrCorbeilleActionFn restaure, detruit;
  QlrCorbeilleVideFn vide;
  QlrCorbeilleJetteFn jette;
  QlrEffaceFn efface;
};

// One line LETTER TAB NUMBER TAB SIZE TAB DELETED TAB FOLDER TAB PATH: 1, or 0 when a field is missing.
int LireElementCorbeille(char *ligne, ElementCorbeille *element);
// Loads at most CorbeilleMax entries, asking entry 1, 2... until an answer of 0 or less: the count.
int ChargerCorbeille(const FonctionsCorbeille *f, ElementCorbeille *table);
// The entries the library reports, asked with a 40-byte buffer, stopping after CorbeilleComptageMax.
int CompterCorbeille(const FonctionsCorbeille *f);

// "%02u.%02u.%u %02u:%02u" of seconds since 1970 (UTC, no time-zone change).
void DateCorbeille(uint32_t secondes, char *sortie, int taille);
// "%u octets", "%u Ko" or "%u,%u Mo".
void TailleCorbeille(uint32_t octets, char *sortie, int taille);
// The summary line under the list.
void ResumeCorbeille(const ElementCorbeille *table, int nombre, char *sortie, int taille);
// The name after the last backslash, and the folder up to and including it.
const char *NomElement(const char *chemin);
void DossierElement(const char *chemin, char *sortie, int taille);
// The text of an error code of restoring or destroying.
const char *TexteErreurCorbeille(int code);

// A console sub-command: writes its answer through ecrire and gives the exit code.
int CommandeCorbeille(const char *ligne, const FonctionsCorbeille *f,
                      void (*ecrire)(void *contexte, const char *texte), void *contexte);

#endif
