// depannage's portable logic: the mode its command line asks for, the report window's layout,
// the consent text and the test mode's result line.
#pragma once
#include <cstddef>

enum ModeDepannage { ModeRapport, ModeEssaiEnvoi, ModeQuestion, ModeVoir };
// The options are searched anywhere in the command line, "--essai-envoi" first.
ModeDepannage LireModeDepannage(const char* ligne);

struct Place {
  int x, y, largeur, hauteur;
};
// The report window's children for a client area of largeur x hauteur: the report view, the
// status line, then the buttons 11 to 16.
struct DispositionRapport {
  Place vue, statut, boutons[6];
};
DispositionRapport DisposerRapport(int largeur, int hauteur);

// The send window's status line before the state text: the consent as QlrReleve("accord") gives it.
const char* TexteAccord(int accord);

// "DEPANNAGE-ENVOI ..." with its CR LF; etat 2 is "RECU", anything else "RATE".
void LigneEssaiEnvoi(int etat, int rapport, int accord, const char* message, char* sortie, size_t taille);
