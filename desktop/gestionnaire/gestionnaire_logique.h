// gestionnaire, the task manager: the process table from the platform's lines, the measures and
// their histories, the graph and column arithmetic, and the console words.
#ifndef QUILOR_GESTIONNAIRE_LOGIQUE_H
#define QUILOR_GESTIONNAIRE_LOGIQUE_H

#include <stdint.h>

#include "plateforme.h"

struct LigneTache {
  uint32_t pid, parent, memoireKo, tempsCs, tempsPrecedentCs, fils, descripteurs, ageS;
  char nom[64], genre[40], chemin[260];
};
enum { TachesMax = 64, CoeursMax = 64, EchantillonsMax = 60 };

// The task functions as found in the library; a null one is missing.
struct FonctionsTaches {
  QlrTacheFn tache;
  QlrTacheDetailFn detail;
  QlrDebitFn debit;
  QlrCoeursFn coeurs;
};

// PID TAB PARENT TAB NAME TAB KIND TAB MEMORY_KB TAB CPU_CS: 1, or 0 for a line of fewer fields.
int LireLigneTache(char *ligne, LigneTache *tache);
// THREADS TAB HANDLES TAB AGE TAB PATH: 1, or 0 (the fields then stay as they were).
int LireDetailTache(char *ligne, LigneTache *tache);
// Builds a new table from the library into nouvelle (each process's previous time taken from
// the live table by pid and exact name); the count.
int ConstruireTaches(const FonctionsTaches *f, const LigneTache *vivante, int nombreVivante, LigneTache *nouvelle);

// Processor share of a process over intervalle centiseconds, 0..100 (0 for no interval).
uint32_t PartProcesseur(const LigneTache *tache, uint32_t intervalle);
// "%u Ko" up to 10239 KB, else "%u,%u Mo" with one decimal.
void TexteMemoire(uint32_t ko, char *sortie, int taille);
// "%u s", "%u min %02u" or "%u h %02u".
void FormaterDuree(uint32_t secondes, char *sortie, int taille);
// "%u,%02u s" of centiseconds.
void TexteTempsProcesseur(uint32_t cs, char *sortie, int taille);
// The program (".exe" added when it holds no point and is at most 294 characters) and its
// arguments of a typed line: 0 for an empty line.
int DecouperTache(const char *saisie, char *programme, int tailleProgramme, char *arguments, int tailleArguments);

// ---- Measures ----
struct EtatProcesseur {
  uint64_t inactifPrecedent, totalPrecedent;
};
// The overall load from the system's idle, kernel (idle included) and user times; ok 0 when they
// could not be read.
int ChargeProcesseur(EtatProcesseur *etat, int ok, uint64_t inactif, uint64_t noyau, uint64_t utilisateur);

struct EtatReseau {
  uint32_t recus, envoyes;
  int lu;
};
// KB received and sent since the previous call (0 the first time or without counters).
uint32_t DebitReseau(EtatReseau *etat, const FonctionsTaches *f);

struct EtatCoeurs {
  uint32_t inactif[CoeursMax];
  uint32_t tops;
  int nombre;  // the previous call's core count, also the count shown
};
// Fills charges[0..count-1]; the rounded average, or -1 when nothing could be computed.
int ChargeCoeurs(EtatCoeurs *etat, const FonctionsTaches *f, uint8_t charges[CoeursMax]);

struct HistoriqueMesures {
  int n;
  int processeur[EchantillonsMax], memoire[EchantillonsMax], reseau[EchantillonsMax];
  uint8_t coeurs[CoeursMax][EchantillonsMax];
  uint8_t courant[CoeursMax];
};
// Appends one sample of each measure (the 61st drops the oldest); coeurs counts the cores sampled.
void AjouterEchantillon(HistoriqueMesures *h, int processeur, int memoire, int reseau, int coeurs);
// The graph's top: the fixed one, else the smallest 16 x 2^k not below any sample.
int HautGraphe(const int *echantillons, int n, int fixe);
// Point of sample i of n in a box at (x, y), w x h.
void PointGraphe(int x, int y, int w, int h, int n, int i, int valeur, int haut, int *px, int *py);
// Columns and rows of the per-core view for c cores in an area W x H.
void GrilleCoeurs(int c, int largeur, int hauteur, int *colonnes, int *rangees);
// The score of k columns (smaller is better).
int ScoreGrille(int c, int k, int largeur, int hauteur);

// ---- Console words ----
typedef void (*EcrireConsole)(void *contexte, const char *texte);
// "liste": one line per process and the summary; exit code 0.
int ConsoleListe(const FonctionsTaches *f, EcrireConsole ecrire, void *contexte);
// "charge": two core samples pause milliseconds apart, one line per core and the summary.
int ConsoleCharge(const FonctionsTaches *f, void (*attendre)(int ms), EcrireConsole ecrire, void *contexte);

#endif
