// duplicom's logic without windows: the port lines, the display rows, the free numbers, the
// scrolling and the texts of each row.
#ifndef QUILOR_DUPLICOM_LOGIQUE_H
#define QUILOR_DUPLICOM_LOGIQUE_H

#include <stdint.h>

#include <string>
#include <vector>

enum { MachinesMax = 8, VirtuelsMax = 24, LignesPortsMax = 63, RangsVisibles = 7 };

struct PortMachine {
  int32_t numero, usb, reserve, quatrieme;
  char description[96];
};
struct PortVirtuel {
  int32_t numero, partage, autre, sansLignes;
  char programme[32];
  int32_t retire;
};
struct GroupePorts {
  int32_t numero, partage, autre, sansLignes, retire;
  char programme[32], programmeAutre[32];
};

struct TablePorts {
  PortMachine machines[MachinesMax];
  int nombreMachines;
  PortVirtuel virtuels[VirtuelsMax];
  int nombreVirtuels;
  GroupePorts rangs[VirtuelsMax];
  int nombreRangs;
};

// "COM12" -> 12; 0 when the field does not begin with "COM" in capitals.
int32_t NumeroCom(const char *champ);
// One QlrPorts line ("reel" or "virtuel"); other lines and short ones are ignored.
void AjouterLignePort(TablePorts *t, const char *ligne);
// The display rows from the virtual ports.
void GrouperPorts(TablePorts *t);
// 1 when the tables differ from the previous ones.
int PortsChanges(const TablePorts &avant, const TablePorts &apres);

// Numbers 9..64 that no virtual port uses; *selection the index of the first at least voulu (0).
std::vector<int> NumerosLibres(const TablePorts &t, int voulu, int *selection);
// The first visible row kept so that the last rows fill the area.
int PremiereVisible(int premiere, int rangs);
// A wheel turn: one row down for a negative delta, up otherwise, only with 8 rows or more.
int Molette(int premiere, int rangs, int delta);

// Right-hand texts and their kind: 0 grey ("libre"), 1 blue (in use), 2 orange (reserved or removed).
std::string DroiteMachine(const TablePorts &t, int i, int *genre);
std::string DescriptionMachine(const PortMachine &m);
std::string NomRang(const GroupePorts &g);
std::string DroiteRang(const GroupePorts &g, int *genre);
std::string DescriptionRang(const GroupePorts &g);
// Commands.
std::string CommandePaire(int premier, int second);
std::string CommandePartage(int virtuel, int machine, int sansLignes);

#endif
