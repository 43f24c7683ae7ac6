// The restart schedule's answer line and the time line of the scheduled-restart window.
#pragma once
#include <cstddef>

struct RendezVous {
  int etat;  // 1 ready, 2 planned, 3 imminent; 0 or less: nothing to show
  unsigned secondes;
  int urgent;
  char version[80];
};

// Parses "rendez-vous ETAT SECONDES MOT DRAPEAUX VERSION..."; returns etat, or -1 when fewer than
// five tokens came (rv->etat is then -1 too).
int LireReponseRendezVous(const char* reponse, RendezVous* rv);

// The time text ("%u h %02u (dans %u min)" or "... (dans %u h %02u min)") for s seconds from the
// local clock time heure:minute. The formats come in already translated.
void TexteHeure(unsigned secondes, int heure, int minute, const char* formatMinutes, const char* formatHeures,
                char* sortie, size_t taille);
