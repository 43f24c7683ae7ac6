// fichiers, the file explorer: the listing, its filters and sort, the command line, the texts of
// sizes and names, the clipboard file list, and the copy of a file's bytes in blocks.
#ifndef QUILOR_FICHIERS_LOGIQUE_H
#define QUILOR_FICHIERS_LOGIQUE_H

#include <stddef.h>
#include <stdint.h>

enum { FichiersMax = 256, NomMax = 63, GenreDossier = 7 };

struct EntreeFichier {
  char nom[NomMax + 1];
  uint64_t taille;  // 0 for a folder
  int origine;      // 0..4
  int genre;        // 0..7
};

// The kind of a name by the text after its last point, without regard to case (0..6).
int GenreSelonExtension(const char *nom);
const char *NomDuGenre(int genre);
unsigned CouleurDuGenre(int genre);  // 0x00BBGGRR
// "Système", "Disque externe"... or "" for class 0; an answer above 4 reads as 0.
int OrigineValide(int reponse);
const char *NomOrigine(int origine);
// The six texts of the filter list.
extern const char *const TextesFiltres[6];

// Whether an entry found by the enumeration is left out before anything is asked about it:
// a name over 63 bytes, a folder beginning with "." or "$", every folder under a filter.
int EntreeEcartee(const char *nom, int dossier, int filtre);
// Whether the filter keeps an entry of this kind and origin.
int FiltreGarde(int filtre, int genre, int origine, int dossier);

// Name comparison without regard to case (lstrcmpiA in the program).
typedef int (*ComparerNoms)(const char *a, const char *b);
struct ListeFichiers {
  EntreeFichier entrees[FichiersMax];
  int nombre;
};
// Puts an entry in sorted place (folders first, then by name, equal names in arrival order);
// 0 once the table is full, when the enumeration stops.
int InsererEntree(ListeFichiers *liste, const EntreeFichier *entree, ComparerNoms comparer);
// The row of the last entry whose name equals nom without regard to case; -1 for none.
int ChercherEntree(const ListeFichiers *liste, const char *nom, ComparerNoms comparer);
// The sum of the sizes, 64-bit.
uint64_t SommeTailles(const ListeFichiers *liste);

// Rows that fit: (client height - 142) / 24, at least 1.
int LignesVisibles(int hauteurClient);
// The top row after selecting ligne (already clamped) with the given top row.
int HautPourSelection(int ligne, int haut, int visibles);
// Top row clamped to 0 .. nombre - visibles.
int BornerHaut(int haut, int nombre, int visibles);
// Scroll thumb height and top (nombre > visibles).
void Ascenseur(int visibles, int nombre, int haut, int *hauteur, int *dessus);

// "/travail", "/systeme", "/externe" and the start folder of the command line.
void AnalyserCommandeFichiers(const char *ligne, int *filtre, char *dossier, int taille);

// "%u Mo", "%u o" or "%u Ko" of a size, 64-bit.
void TexteTaille(uint64_t taille, char *sortie, int tailleSortie);
// A format whose "%u" become "%s", so that a 64-bit number is passed as its decimal text.
void FormatNombres64(const char *format, char *sortie, int taille);
// The decimal text of a 64-bit number (a buffer of 24 bytes).
const char *Decimal64(uint64_t n, char tampon[24]);

// 1 when a name typed for a rename or a copy is valid; refused, it gets string 16 when NomReserve
// says so, else string 12.
int NomValable(const char *nom);
// 1 when a name free of the forbidden characters is still refused: a device name (CON, NUL, COM1...
// with any extension), "." or "..", or a name ending in a point or a space.
int NomReserve(const char *nom);
// Candidate k of a copy's name: k 1 "%s - Copie%s", k 2..99 "%s - Copie (%d)%s".
void NomDeCopie(const char *nom, int k, char *sortie, int taille);
// The first copy name whose path does not exist; 0 when all 99 exist.
int ChoisirNomCopie(const char *nom, int (*existe)(void *contexte, const char *nom), void *contexte, char *sortie,
                    int taille);
// "Nouveau dossier", then "(2)".. "(99)", the last one used without testing it.
void ChoisirNouveauDossier(int (*existe)(void *contexte, const char *nom), void *contexte, char *sortie, int taille);
// 1 when the folder cible lies inside source (paths compared without regard to case).
int DossierDansLuiMeme(const char *source, const char *cible, ComparerNoms comparerDebut);
// 1 for a protected folder name ("Program Files"...) at a drive root.
int NomProtege(const char *nom, int dossier, size_t longueurDossierCourant);
// The text added to a failure by the system error code.
const char *SuffixeErreur(unsigned long code);

// Viewer: 1 when none of the first 2048 bytes is a control below 27 other than TAB, LF, CR.
int EstTexte(const char *octets, size_t longueur);
// 0 for an empty text, 1 plus the line feeds among all bytes but the last.
uint64_t CompterLignes(const char *octets, size_t longueur);

// The clipboard file list fichiers writes: 20-byte header, the path, two zeros. Its size.
size_t TailleListeFichiers(const char *chemin);
void ConstruireListeFichiers(const char *chemin, unsigned char *bloc, size_t taille);
// Converts a UTF-16 path to the ANSI code page: the bytes written before the terminator, or 0.
typedef int (*ConvertirLarge)(const uint16_t *large, size_t unites, char *sortie, int taille);
// The first path of a file-list block of taille bytes (a block from any program): 1, else 0
// when the offset is outside 20..4095 or the block, or the path has no terminator inside it.
int LireListeFichiers(const unsigned char *bloc, size_t taille, ConvertirLarge convertir, char *chemin, int tailleChemin);
// 1 when the effect block asks a move (value with bit 2), 0 for a copy or a block under 4 bytes.
int EffetDeplacer(const unsigned char *bloc, size_t taille);

// ---- Files copied in blocks through a file layer the tests can replace ----
struct CoucheFichiers {
  void *(*ouvrir)(void *contexte, const char *nom);  // for reading; null when it cannot
  void *(*creer)(void *contexte, const char *nom);   // created or replaced, normal attributes
  int (*taille)(void *contexte, void *f, uint64_t *taille);
  long (*lire)(void *contexte, void *f, void *tampon, unsigned long n);  // bytes read, -1 on failure
  int (*ecrire)(void *contexte, void *f, const void *octets, unsigned long n);  // 1 when all written
  int (*fermer)(void *contexte, void *f);            // 1 when closed cleanly
  int (*supprimer)(void *contexte, const char *nom);
  void *contexte;
  unsigned long erreur;  // the system error code of the last failure, for the message suffix
};
// Copies the bytes of source into cible (created or replaced) in blocks; 1 when the target holds
// every byte; else 0 and the incomplete target removed.
int CopierParBlocs(CoucheFichiers *couche, const char *source, const char *cible);
// The whole file in a new buffer with a zero after it: null when it cannot be opened, read whole
// or held in memory.
char *LireEntier(CoucheFichiers *couche, const char *nom, size_t *longueur);

#endif
