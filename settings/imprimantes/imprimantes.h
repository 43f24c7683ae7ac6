// imprimantes: the printers window, its add window, the test page and the console, opened
// in-process by the tests.
#ifndef QUILOR_IMPRIMANTES_H
#define QUILOR_IMPRIMANTES_H

#include <windows.h>

#include <string>
#include <vector>

#include "fenetres.h"
#include "imprimantes_logique.h"

enum {
  IdAjouter = 10, IdRetirer = 11, IdDefaut = 12, IdEssai = 13, IdActualiser = 14, IdAnnulerTravail = 15,
  IdRelancer = 16, IdFermer = 17
};
enum {
  IdNom = 30, IdSorte = 31, IdAdresse = 32, IdSupport = 33, IdCouleur = 34, IdMot = 35, IdChercher = 36,
  IdFamilles = 37, IdResultat = 38, IdAjout = 39, IdAnnulerAjout = 40, IdAide = 41, IdReseau = 42,
  IdALaMain = 43, IdChercherReseau = 44, IdNomReseau = 45, IdExemple = 46
};

struct Imprimantes {
  HWND fenetre, ajout;
  ListesImprimantes listes, avant;
  int imprimante, travail, premierTravail;
  char etat[EtatMessageTaille];
  RECT zoneImprimantes, zoneFile, zoneEtat;
  HFONT titre, normale, noms, petite;
  // The add window.
  int vueReseau, recherche, sondages;
  ImprimanteReseau trouvees[32], trouveesAvant[32];
  int nombreTrouvees, premiereTrouvee, trouvee;
  char etatReseau[EtatMessageTaille];
  RECT zoneReseau;
  std::vector<size_t> familles;
};

// The document calls of the test page, which tests stand in for (null puts back GDI's).
struct DocumentGdi {
  HDC (*creer)(const char *nom);
  int (*debutDocument)(HDC, const DOCINFOA *);
  int (*debutPage)(HDC);
  int (*finPage)(HDC);
  int (*finDocument)(HDC);
  int (*abandon)(HDC);
};
void DefinirDocumentGdi(const DocumentGdi *document);

Imprimantes *EtatImprimantes(void);
int EnregistrerClassesImprimantes(HINSTANCE instance);
HWND OuvrirImprimantes(HINSTANCE instance);
int LireImprimantes(void);
// Reload, buttons and repaint of the main window (after the add window closes).
void ActualiserImprimantes(void);
// The test page on printer nom: its job number, or 0 with the message in erreur (420 bytes).
int ImprimerPageEssai(const char *nom, char *erreur);
void DessinerPageEssai(HDC dc, int PW, int PH, int dpi, const char *nom, const char *description,
                       const SYSTEMTIME &heure);
int ConsoleImprimantes(const char *ligne);
// The 28 x 27 printer glyph, its body blue for the default printer.
void IconeImprimante(HDC dc, int x, int y, int defaut);
// The add window.
void OuvrirAjout(void);
void ChercherCatalogue(void);
void SonderReseau(void);
// The catalogue text, loaded by the first search that needs it.
const std::string *Catalogue(void);
// ContientMot's comparison under Windows: CompareStringA, invariant locale, NORM_IGNORECASE.
int ComparerLocale(const char *a, const char *b, int n);

#endif
