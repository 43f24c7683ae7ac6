/*
 * Holds the panel's state and turns its actions into CAT commands, apart from any window. The
 * opening and closing callbacks given to InitialiserPupitre must be in place before a connection;
 * ConnecterPupitre then opens the port and asks for the transceiver's identity. Presets and modes
 * are looked up by row and sent, and a preset is followed by a read through ActualiserPupitre.
 * Results are left in Pupitre as texts and a row number for the caller to display.
 */
#include "panneau.h"

#include <stdio.h>
#include <string.h>

#include "cat.h"
#include "commun.h"

namespace {

const int Capacite = 32;

}  // namespace

const ModePupitreEntree ModePupitre[NombreModesPupitre] = {{"LSB", '1'}, {"USB", '2'}, {"CW", '3'},
                                                           {"FM", '4'},  {"AM", '5'},  {"DATA-USB", 'C'}};

const PresetPupitreEntree PresetPupitre[NombrePresets] = {
    {"160 m  -  1.840 MHz (FT8)", 1840000},   {"80 m  -  3.573 MHz (FT8)", 3573000},
    {"40 m  -  7.074 MHz (FT8)", 7074000},    {"30 m  -  10.136 MHz (FT8)", 10136000},
    {"20 m  -  14.074 MHz (FT8)", 14074000},  {"17 m  -  18.100 MHz (FT8)", 18100000},
    {"15 m  -  21.074 MHz (FT8)", 21074000},  {"12 m  -  24.915 MHz (FT8)", 24915000},
    {"10 m  -  28.074 MHz (FT8)", 28074000},  {"6 m  -  50.313 MHz (FT8)", 50313000},
};

int IndexPort(const char *reglage) {
  for (int k = 0; k < NombrePorts; k++) {
    char nom[8];
    snprintf(nom, sizeof nom, "COM%d", k + 1);
    int i = 0;
    while (nom[i] && MajusculeAscii(reglage[i]) == nom[i]) i++;
    // Both strings must end together: "COM31" agrees with "COM3" for four characters but has a 1
    // left over, so it falls back to row 0.
    if (!nom[i] && !reglage[i]) return k;
  }
  return 0;
}

void InitialiserPupitre(Pupitre *p, int (*ouvrir)(const char *port), void (*fermer)(void)) {
  memset(p, 0, sizeof *p);
  p->ouvrir = ouvrir;
  p->fermer = fermer;
  p->modeLu = -1;
  snprintf(p->etat, sizeof p->etat, "%s", "Non connecté.");
  snprintf(p->affichage, sizeof p->affichage, "%s", "--.---.--- Hz");
}

void FermerPupitre(Pupitre *p) {
  // The flag keeps fermer from being called for a port that did not open or is already closed.
  if (p->ouvert) p->fermer();
  p->ouvert = 0;
}

int ConnecterPupitre(Pupitre *p, const char *port) {
  FermerPupitre(p);
  snprintf(p->port, sizeof p->port, "%s", port);
  if (!p->ouvrir(p->port)) {
    snprintf(p->etat, sizeof p->etat, Traduire("Impossible d'ouvrir %s."), p->port);
    return 0;
  }
  p->ouvert = 1;
  char reponse[Capacite];
  if (!CatCommande("ID;", reponse, sizeof reponse)) {
    snprintf(p->etat, sizeof p->etat, Traduire("%s ouvert, mais le poste ne repond pas."), p->port);
    return 1;
  }
  snprintf(p->etat, sizeof p->etat, Traduire("Connecte sur %s : %s"), p->port,
           strcmp(reponse, "ID0650;") == 0 ? Traduire("Yaesu FT-891") : reponse);
  return 2;
}

void ActualiserPupitre(Pupitre *p) {
  char reponse[Capacite] = "";
  long hertz;
  p->modeLu = -1;
  if (!CatCommande("FA;", reponse, sizeof reponse) || !FrequenceReponseCat(reponse, &hertz)) {
    snprintf(p->etat, sizeof p->etat, "%s", "Le poste ne repond pas.");
    return;
  }
  snprintf(p->affichage, sizeof p->affichage, Traduire("%ld.%03ld.%03ld Hz"), hertz / 1000000, (hertz / 1000) % 1000,
           hertz % 1000);
  // Emptied so that the frequency answer cannot be taken for a mode if the next command fails.
  reponse[0] = 0;
  CatCommande("MD0;", reponse, sizeof reponse);
  // The mode letter is the fourth character: "MD0C;" has five characters and gives 'C', row 5. A
  // letter outside the table leaves modeLu at -1.
  if (strlen(reponse) > 4)
    for (int k = 0; k < NombreModesPupitre; k++)
      if (ModePupitre[k].lettre == reponse[3]) p->modeLu = k;
}

void RegleurPreset(Pupitre *p, int preset) {
  if (!p->ouvert) {
    snprintf(p->etat, sizeof p->etat, "%s", "Connectez d'abord le poste.");
    return;
  }
  if (preset < 0 || preset >= NombrePresets) return;
  char commande[16];
  CommandeFrequenceCat(PresetPupitre[preset].hertz, commande, sizeof commande);
  CatCommande(commande, nullptr, 0);
  ActualiserPupitre(p);
}

void ChoisirModePupitre(Pupitre *p, int mode) {
  if (mode < 0 || mode >= NombreModesPupitre || !p->ouvert) return;
  char commande[16];
  CommandeModeCat(ModePupitre[mode].lettre, commande, sizeof commande);
  CatCommande(commande, nullptr, 0);
}
