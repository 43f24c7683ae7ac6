// The what's-new file: its parser, the word wrap of its entries and their pages.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kRevisionsMax = 24;
constexpr int kEntreesMax = 240;
constexpr int kPagesMax = 80;
constexpr int kEntreesParPage = 14;
constexpr int kLignesMax = 8;
constexpr int kLargeurTexte = 544;
constexpr int kHauteurPage = 218;

struct RevisionNouveautes {
  uint32_t numero;
  int annee, mois, jour;  // annee 0: no date
};

struct EntreeNouveaute {
  int revision;  // index into the revisions
  int sorte;     // 0 new, 1 fix, 2 failure
  int longueurTitre;
  int lignes;
  int debuts[kLignesMax - 1];  // byte offsets of lines 2 to 8
  const char* texte;           // NUL-ended, inside the loaded file
};

struct PageNouveautes {
  int revision;
  int suite;
  int nombre;
  uint16_t entrees[kEntreesParPage];
};

struct Nouveautes {
  RevisionNouveautes revisions[kRevisionsMax];
  int nombreRevisions;
  EntreeNouveaute entrees[kEntreesMax];
  int nombreEntrees;
  PageNouveautes pages[kPagesMax];
  int nombrePages;
};

struct ChoixRevisions {
  uint32_t enService;  // R, 0 when unknown
  uint32_t vue;        // RevisionVue
  int modeAuto;
  int anglais;  // the interface is not French: "en:" lines replace the text
};

// Parses the file in place (its lines are ended with NUL; it must end with LF and NUL).
void LireNouveautes(char* texte, const ChoixRevisions& choix, Nouveautes& n);

// Width of n bytes of s in the normal (gras 0) or semibold (1) font.
using MesureTexte = int (*)(void* contexte, const char* s, int n, int gras);
void CouperEntree(EntreeNouveaute& e, MesureTexte mesurer, void* contexte);
// Pages in revision order (highest first), kinds in order, 14 entries and 218 pixels a page.
void PaginerNouveautes(Nouveautes& n);
