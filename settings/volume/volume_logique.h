// volume's logic without windows: the sound service's lines, the four device boxes, the cables,
// the test note and the console argument.
#ifndef QUILOR_VOLUME_LOGIQUE_H
#define QUILOR_VOLUME_LOGIQUE_H

#include <stdint.h>

#include <string>
#include <vector>

enum { PeripheriquesMax = 24, EntreesBoiteMax = 12, CablesMax = 4, InstantaneMax = 3099 };

struct PeripheriqueSon {
  int entree;         // 1: a recording device
  int defaut;         // 0 not a default, 1 chosen by the system, 2 chosen by the user
  char programme[40];
  char nom[100];
  char identifiant[32];
  char utilisateur[32];
};

// One line of QlrSon: kind TAB program TAB display name TAB identifier TAB default TAB user.
PeripheriqueSon LireLigneSon(const char *ligne);

// Everything one reading saw, compared with the last one to decide on a refresh.
struct LectureSon {
  PeripheriqueSon peripheriques[PeripheriquesMax];
  int nombre;
  std::string instantane;
};
// Adds line i to the reading: 0 when it would bring the snapshot past its limit (the reading
// stops there).
int AjouterLigneSon(LectureSon *lecture, const char *ligne);
void TerminerLecture(LectureSon *lecture, int etatEcoute, const char *entree, const char *sortie);

// A box's entries and its selection (-1 none).
struct Boite {
  std::vector<std::string> libelles, identifiants;
  int selection;
};
// Boxes 15 (entree 0) and 16 (entree 1): the automatic entry, then the devices of that direction.
Boite BoiteDefaut(const PeripheriqueSon *p, int n, int entree);
// Boxes 17 (entree 1) and 18 (entree 0): the devices, the target selected (or added as absent).
Boite BoiteEcoute(const PeripheriqueSon *p, int n, int entree, const char *cible);

// Cable numbers from the output devices "cable:N", in device order, at most four.
std::vector<int> Cables(const PeripheriqueSon *p, int n);
// "sert à ..." or "libre", and the programs line, for cable numero.
std::string UsageCable(const PeripheriqueSon *p, int n, int numero, bool *utilise);
std::string ProgrammesCable(const PeripheriqueSon *p, int n, int numero);

int MemeTexte(const char *a, const char *b);  // without regard to ASCII case
// The pending choice stays when a device of that direction has it.
int ChoixPresent(const PeripheriqueSon *p, int n, int entree, const char *identifiant);

// The test note: 12000 stereo frames of a 700 Hz triangle at 48 kHz with 600-frame fades.
enum { NoteTrames = 12000 };
void EchantillonsNote(int16_t *echantillons);

// The console argument: 1 and *volume (0..100) when it begins with a digit.
int VolumeDemande(const char *ligne, int *volume);

#endif
