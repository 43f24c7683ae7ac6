// The welcome page's keyboard table and the row it proposes.
#pragma once

struct DispositionClavier {
  const char* code;
  const char* libelle;
};
constexpr int kClaviers = 9;
extern const DispositionClavier kDispositions[kClaviers];

// The row whose code equals the answer (ASCII case ignored), or 0.
int RangClavier(const char* code);
// 1 when a key list (NUL-separated names, ended by an empty name) holds "Clavier".
int ClavierDefini(const char* cles);

struct ChoixClavier {
  int premierePage;
  int clavierDefini, clavierChange;
  int anglais;
  int correspondance;  // the system's keyboard row (first page)
  int selectionGardee; // the list's selection before a rebuild
  int choixGarde;      // the pick kept from the first page
};
int ProposerClavier(const ChoixClavier& c);
