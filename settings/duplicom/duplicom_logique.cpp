/*
 * Turns tab-separated port lines into a fixed-size table, then derives from it the display rows,
 * texts, free numbers, scroll position and command strings that the windows use. AjouterLignePort
 * fills the table line by line. GrouperPorts has to run after the last line, because it rebuilds
 * the rows from the complete list of virtual ports, and the row texts read those rows. The
 * functions keep no state between calls: they work on the table, row or numbers they are given.
 */
#include "duplicom_logique.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "commun.h"

namespace {

// Splits at tabs into at most 8 fields; the eighth keeps the rest of the line, tabs included. An
// empty line still gives one empty field, so callers may read c[0] without checking the size.
std::vector<std::string> Champs(const char *ligne) {
  std::vector<std::string> c;
  const char *p = ligne;
  while (c.size() < 8) {
    const char *tab = strchr(p, '\t');
    if (!tab || c.size() == 7) {
      c.emplace_back(p);
      break;
    }
    c.emplace_back(p, static_cast<size_t>(tab - p));
    p = tab + 1;
  }
  return c;
}

void Copier(char *d, size_t taille, const std::string &s) { snprintf(d, taille, "%s", s.c_str()); }

std::string Format(const char *f, int a) {
  char t[64];
  snprintf(t, sizeof t, f, a);
  return t;
}

}  // namespace

// strtol stops at the first character that is not a digit, so "COM12x" gives 12 and a bare "COM"
// gives 0. Values outside 0..100000 also become 0.
int32_t NumeroCom(const char *champ) {
  if (strncmp(champ, "COM", 3) != 0) return 0;
  long v = strtol(champ + 3, nullptr, 10);
  return v < 0 || v > 100000 ? 0 : static_cast<int32_t>(v);
}

void AjouterLignePort(TablePorts *t, const char *ligne) {
  std::vector<std::string> c = Champs(ligne);
  // The sixth field is optional: without it the description stays as the caller left it, which is
  // empty in a zeroed table. Lines past the capacity are dropped.
  if (c[0] == "reel" && c.size() >= 5 && t->nombreMachines < MachinesMax) {
    PortMachine &m = t->machines[t->nombreMachines++];
    m.numero = NumeroCom(c[1].c_str());
    m.usb = atoi(c[2].c_str());
    m.reserve = atoi(c[3].c_str());
    m.quatrieme = atoi(c[4].c_str());
    if (c.size() >= 6) Copier(m.description, sizeof m.description, c[5]);
  } else if (c[0] == "virtuel" && c.size() >= 7 && t->nombreVirtuels < VirtuelsMax) {
    PortVirtuel &v = t->virtuels[t->nombreVirtuels++];
    v.numero = NumeroCom(c[1].c_str());
    v.partage = c[2] == "partage";
    v.autre = NumeroCom(c[3].c_str());
    v.sansLignes = atoi(c[4].c_str());
    Copier(v.programme, sizeof v.programme, c[5]);
    v.retire = atoi(c[6].c_str());
  }
}

// Needs no bounds check on rangs: a virtual port adds at most one row, and both arrays hold
// VirtuelsMax entries.
void GrouperPorts(TablePorts *t) {
  t->nombreRangs = 0;
  for (int i = 0; i < t->nombreVirtuels; i++) {
    const PortVirtuel &v = t->virtuels[i];
    // A pair is listed once from each end, and the row is made from the lower number. With COM10
    // and COM11 paired, COM11 is skipped because 10 < 11.
    if (!v.partage && v.autre < v.numero) continue;
    GroupePorts &g = t->rangs[t->nombreRangs++];
    g = GroupePorts{};
    g.numero = v.numero;
    g.partage = v.partage;
    g.autre = v.autre;
    g.sansLignes = v.sansLignes;
    g.retire = v.retire;
    memcpy(g.programme, v.programme, sizeof g.programme);
    if (v.partage) continue;
    for (int j = 0; j < t->nombreVirtuels; j++) {
      if (j == i || t->virtuels[j].numero != v.autre) continue;
      memcpy(g.programmeAutre, t->virtuels[j].programme, sizeof g.programmeAutre);
      // One removed end is enough to mark the whole pair as removed.
      g.retire |= t->virtuels[j].retire;
      break;
    }
  }
}

// Compares whole arrays, unused slots included, so both tables must have been zeroed before
// filling. The rows are left out because they derive from virtuels.
int PortsChanges(const TablePorts &a, const TablePorts &b) {
  return a.nombreMachines != b.nombreMachines || a.nombreVirtuels != b.nombreVirtuels ||
         memcmp(a.machines, b.machines, sizeof a.machines) != 0 || memcmp(a.virtuels, b.virtuels, sizeof a.virtuels) != 0;
}

std::vector<int> NumerosLibres(const TablePorts &t, int voulu, int *selection) {
  std::vector<int> libres;
  *selection = -1;
  for (int n = 9; n <= 64; n++) {
    bool pris = false;
    for (int i = 0; i < t.nombreVirtuels && !pris; i++) pris = t.virtuels[i].numero == n;
    if (pris) continue;
    // With COM10 and COM11 taken and voulu 10, the list starts 9, 12, 13 and the selection is
    // index 1, COM12.
    if (*selection < 0 && n >= voulu) *selection = static_cast<int>(libres.size());
    libres.push_back(n);
  }
  if (*selection < 0) *selection = 0;
  return libres;
}

int PremiereVisible(int premiere, int rangs) {
  // The last useful start is rangs - 7. With 10 rows, a start of 4 or more becomes 3; with fewer
  // than 7 rows it becomes 0.
  if (premiere >= rangs - 6) premiere = rangs >= RangsVisibles ? rangs - RangsVisibles : 0;
  return premiere < 0 ? 0 : premiere;
}

int Molette(int premiere, int rangs, int delta) {
  if (rangs < 8) return premiere;
  // Just the sign of delta counts, so a fast turn still moves one row per message.
  premiere += delta < 0 ? 1 : -1;
  if (premiere > rangs - RangsVisibles) premiere = rangs - RangsVisibles;
  return premiere < 0 ? 0 : premiere;
}

std::string DroiteMachine(const TablePorts &t, int i, int *genre) {
  const PortMachine &m = t.machines[i];
  if (m.reserve) {
    *genre = 2;
    return Traduire("réservé au journal de dépannage");
  }
  std::string liste;
  for (int k = 0; k < t.nombreVirtuels; k++) {
    const PortVirtuel &v = t.virtuels[k];
    // Ports stop being added once the list passes 149 characters, which bounds the text's length.
    if (!v.partage || v.autre != m.numero || liste.size() > 149) continue;
    if (!liste.empty()) liste += ", ";
    liste += Format("COM%d", v.numero);
  }
  if (!liste.empty()) {
    *genre = 1;
    return Traduire("partagé par ") + liste;
  }
  *genre = 0;
  return Traduire("libre");
}

std::string DescriptionMachine(const PortMachine &m) {
  if (!m.usb) return Traduire("port de l'ordinateur");
  return m.description[0] ? m.description : Traduire("adaptateur série USB");
}

std::string NomRang(const GroupePorts &g) {
  char t[64];
  if (g.partage) snprintf(t, sizeof t, "COM%d", g.numero);
  else snprintf(t, sizeof t, Traduire("COM%d et COM%d"), g.numero, g.autre);
  return t;
}

// Removal takes precedence over use: a removed row shows that text even while a program holds the
// port.
std::string DroiteRang(const GroupePorts &g, int *genre) {
  char t[160];
  if (g.retire) {
    *genre = 2;
    return Traduire("retiré : disparaîtra quand le logiciel sera fermé");
  }
  if (g.partage) {
    if (!g.programme[0]) {
      *genre = 0;
      return Traduire("libre");
    }
    *genre = 1;
    snprintf(t, sizeof t, Traduire("ouvert par %.30s"), g.programme);
    return t;
  }
  std::string texte;
  if (g.programme[0]) {
    snprintf(t, sizeof t, Traduire("COM%d : %.30s"), g.numero, g.programme);
    texte = t;
  }
  if (g.programmeAutre[0]) {
    // The three spaces separate the two ends and are left out when the first end has no program.
    snprintf(t, sizeof t, Traduire("%sCOM%d : %.30s"), texte.empty() ? "" : "   ", g.autre, g.programmeAutre);
    texte += t;
  }
  *genre = texte.empty() ? 0 : 1;
  return texte.empty() ? Traduire("libre") : texte;
}

std::string DescriptionRang(const GroupePorts &g) {
  char t[160];
  if (!g.partage) return Traduire("paire : ce qu'un logiciel envoie sur l'un, l'autre le reçoit");
  snprintf(t, sizeof t, Traduire("donne accès à COM%d%s"), g.autre,
           g.sansLignes ? Traduire(", sans jamais passer en émission") : "");
  return t;
}

std::string CommandePaire(int premier, int second) {
  char t[64];
  snprintf(t, sizeof t, "paire COM%d COM%d", premier, second);
  return t;
}

// The virtual port comes first and the machine port second. These words skip Traduire, so the
// command is the same in whatever language the window shows.
std::string CommandePartage(int virtuel, int machine, int sansLignes) {
  char t[64];
  snprintf(t, sizeof t, "partage COM%d COM%d%s", virtuel, machine, sansLignes ? " sans-lignes" : "");
  return t;
}
