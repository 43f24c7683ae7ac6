// parefeu's logic without windows: the records the platform fills, the rule lines and their
// columns, the rule commands and the state lines.
#ifndef QUILOR_PAREFEU_LOGIQUE_H
#define QUILOR_PAREFEU_LOGIQUE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// One rule as PareFeuRegle fills it, 80 bytes, little-endian.
struct RegleFiltrage {
  uint8_t active;
  uint8_t autoriser;
  uint8_t sortant;
  uint8_t protocole;         // 1 ICMP, 6 TCP, 17 UDP, other: all
  uint16_t portLocalBas;
  uint16_t portLocalHaut;    // 0: all ports
  uint16_t portDistantBas;
  uint16_t portDistantHaut;  // 0: all ports
  uint8_t adresse[4];        // first byte first
  uint8_t prefixe;           // 0: any address
  uint8_t inutilise[3];
  uint32_t decisions;
  char programme[24];        // empty: all programs; need not end in NUL
  char note[32];
};
static_assert(sizeof(RegleFiltrage) == 80, "RegleFiltrage is 80 bytes");
static_assert(offsetof(RegleFiltrage, portLocalBas) == 4, "RegleFiltrage layout");
static_assert(offsetof(RegleFiltrage, portDistantHaut) == 10, "RegleFiltrage layout");
static_assert(offsetof(RegleFiltrage, adresse) == 12, "RegleFiltrage layout");
static_assert(offsetof(RegleFiltrage, prefixe) == 16, "RegleFiltrage layout");
static_assert(offsetof(RegleFiltrage, decisions) == 20, "RegleFiltrage layout");
static_assert(offsetof(RegleFiltrage, programme) == 24, "RegleFiltrage layout");
static_assert(offsetof(RegleFiltrage, note) == 48, "RegleFiltrage layout");

// The filter's state as PareFeuInfo fills it, 140 bytes of 32-bit numbers.
struct EtatFiltrage {
  uint32_t taille;  // 140
  uint32_t entrantAutorise, sortantAutorise, demander, ping, inutilise20, fichierJournal, regles, echangesSuivis,
      lignesJournal, versionJournal, entrantsExamines, entrantsSuivis, entrantsNouveaux, inutilise56, entrantsBloques,
      horsConnexion, malFormes, sourcesImpossibles, malFormes2, synLimites, synLimites2, pings, pings2, arp;
  uint32_t inutilises100[3];
  uint32_t sortants, sortantsBloques;
  uint32_t inutilises120[5];
};
static_assert(sizeof(EtatFiltrage) == 140, "EtatFiltrage is 140 bytes");
static_assert(offsetof(EtatFiltrage, regles) == 28, "EtatFiltrage layout");
static_assert(offsetof(EtatFiltrage, versionJournal) == 40, "EtatFiltrage layout");
static_assert(offsetof(EtatFiltrage, entrantsBloques) == 60, "EtatFiltrage layout");
static_assert(offsetof(EtatFiltrage, arp) == 96, "EtatFiltrage layout");
static_assert(offsetof(EtatFiltrage, sortants) == 112, "EtatFiltrage layout");
static_assert(offsetof(EtatFiltrage, sortantsBloques) == 116, "EtatFiltrage layout");

enum { LigneRegleMax = 190 };

// Width of a text in pixels (the interface font).
typedef int (*LargeurFn)(const char *texte);

std::string TextePorts(unsigned bas, unsigned haut);
std::string TexteAdresse(const RegleFiltrage &regle);
// A field of the record, read within its width.
std::string ChampRegle(const char *champ, size_t largeur);
const char *LibelleProtocole(unsigned protocole);

// Pads with spaces while the line is shorter than 180 bytes and narrower than stop - 2 pixels,
// with one space at least (while shorter than 180 bytes).
void CalerColonne(std::string &ligne, int stop, LargeurFn largeur);
// Appends the translated text while the line stays within 190 bytes, else what fits up to 188
// bytes and "..".
void AjouterBorne(std::string &ligne, const char *texte);
// The list line of rule n.
std::string LigneRegle(int n, const RegleFiltrage &regle, LargeurFn largeur);
// The column heads "N°", "Action", "Sens", "Proto", "Port", "Programme" at their stops.
std::string LigneTitres(LargeurFn largeur);

// The form as the window read it (each field at most 23 characters, the note 31).
struct FormulaireRegle {
  int action;       // 1: block
  int sens;         // 1: outgoing
  int protocole;    // row of the protocol table, -1 none chosen
  std::string portLocal, adresse, portDistant, programme, note;
  int active;
};
// The rule command: 1 and commande set, or 0 and refus set to the message naming the field that
// holds a space or a control character (nothing may be sent then).
int ConstruireCommandeRegle(const char *verbe, const FormulaireRegle &f, std::string *commande, std::string *refus);
extern const char *const ProtocolesAffiches[4];
extern const char *const ProtocolesMots[4];
extern const unsigned ProtocolesNumeros[4];

// The three state lines (translated).
std::string LigneEtat(const EtatFiltrage &e);
std::string LigneEntrants(const EtatFiltrage &e);
std::string LigneRefus(const EtatFiltrage &e);
// The first log line shown for a count of lines: the last 40.
uint32_t PremiereLigneJournal(uint32_t lignes);

#endif
