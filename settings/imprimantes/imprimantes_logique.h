// imprimantes' logic without windows: the printer service's lines, the selection kept by name,
// the test page's geometry, the add command, the network lines and the printer catalogue.
#ifndef QUILOR_IMPRIMANTES_LOGIQUE_H
#define QUILOR_IMPRIMANTES_LOGIQUE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

enum { ImprimantesMax = 8, TravauxMax = 12, LignesImprimantesMax = 63, TravauxVisibles = 5 };

struct ImprimanteInstallee {
  char nom[40], adresse[170], description[130], etat[70];
  int defaut;
};
struct TravailImpression {
  int numero;
  char document[70], imprimante[40], pages[12], etat[24], detail[210];
};
struct ListesImprimantes {
  ImprimanteInstallee imprimantes[ImprimantesMax];
  int nombreImprimantes;
  TravailImpression travaux[TravauxMax];
  int nombreTravaux;
};

// Splits at TABs into at most maximum fields (text after the last TAB kept ignores further TABs).
std::vector<std::string> CouperTab(const char *ligne, size_t maximum);
void AjouterLigneImprimante(ListesImprimantes *l, const char *ligne);
// The printer kept by name, else the (last) default one, else the first; -1 for an empty list.
int ChoisirImprimante(const ListesImprimantes &l, const char *nomGarde);
int ChoisirTravail(const ListesImprimantes &l, int numeroGarde);
int PremierTravail(int nombre);

// The test page for a printable area of PW x PH dots at dpi.
struct PageEssai {
  int u, etiquette;           // dots per mm; 1 for the label layout
  int M, X, CW, RW;           // full page
  int T, R;                   // top of the grey ramp, of the ruler
  int traitTick, traitRampe, traitCadre;
  int t, LW;                  // label layout
};
PageEssai GeometrieEssai(int PW, int PH, int dpi, int avecDescription);

// The console word: 1 for "essai" in any case, with *reste after its spaces.
int MotEssai(const char *ligne, const char **reste);

// ---- Adding a printer ----
struct SupportImpression {
  const char *libelle, *mot;
};
struct SorteImprimante {
  const char *libelle, *prefixe, *modele, *aide;
  const SupportImpression *supports;
  int nombreSupports, couleur;
};
extern const SorteImprimante Sortes[11];
// A name: one word, 1 to 31 characters.
int NomImprimanteValide(const char *nom);
// The add command, built from untranslated pieces; media -1 for none.
std::string CommandeAjout(const char *nom, int sorte, const char *adresse, int support, int couleur);

struct ImprimanteReseau {
  int identifiant, ajoutable;
  char nom[70], modele[70], adresse[30], langages[170], nomPropose[36], nomInstalle[36];
};
// A "trouvee" line with at least 9 fields: 1 and r filled.
int LireImprimanteReseau(const char *ligne, ImprimanteReseau *r);
// The second TAB field of "reseau etat".
std::string ChampEtatReseau(const char *reponse);

// ---- The catalogue ----
enum { CatalogueMax = 4194303, ChampFamilleMax = 240, FamillesMontrees = 60 };
// Case-insensitive comparison of n bytes (CompareStringA with the invariant locale under
// Windows; a portable stand-in elsewhere): 1 when equal.
typedef int (*ComparerFn)(const char *a, const char *b, int n);
int ComparerAscii(const char *a, const char *b, int n);
int ContientMot(const char *texte, int longueur, const char *mot, ComparerFn comparer);
// Splits a catalogue line; any output may be null, each gets at most 239 characters.
void LireFamilleImprimante(const char *ligne, char *famille, char *description, char *langages, char *liaison,
                           char *support);
void JoindreChamps(char *sortie, const std::vector<std::string> &champs, int premier, int dernier);
// Walks the lines of a catalogue buffer (ended by a line feed and a NUL): the start of each
// matching line, all of them counted.
std::vector<size_t> ChercherFamilles(const char *texte, size_t longueur, const char *mot, ComparerFn comparer);
// The kind a family's support text gives, -1 none.
int SorteDepuisSupport(const char *support, ComparerFn comparer);

#endif
