// The FT-891 panel: the modes and FT8 frequencies it offers, and what its commands send and show.
#ifndef QUILOR_PUPITRE_PANNEAU_H
#define QUILOR_PUPITRE_PANNEAU_H

enum { NombreModesPupitre = 6, NombrePresets = 10, NombrePorts = 6, PupitrePort = 16, PupitreEtat = 160 };

struct ModePupitreEntree {
  const char *nom;
  char lettre;
};
struct PresetPupitreEntree {
  const char *etiquette;
  long hertz;
};

extern const ModePupitreEntree ModePupitre[NombreModesPupitre];
extern const PresetPupitreEntree PresetPupitre[NombrePresets];

// The entry of the port list (COM1 to COM6) equal to the setting ignoring case, else 0.
int IndexPort(const char *reglage);

struct Pupitre {
  int ouvert;
  char port[PupitrePort];
  char etat[PupitreEtat];
  char affichage[32];  // the frequency display
  int modeLu;          // row of the mode list the last read selected, -1 for none
  int (*ouvrir)(const char *port);
  void (*fermer)(void);
};

void InitialiserPupitre(Pupitre *p, int (*ouvrir)(const char *port), void (*fermer)(void));
// 0 the port cannot be opened, 1 open but silent (the port stays open), 2 a transceiver answers:
// the caller then stores the port in the settings and reads the transceiver.
int ConnecterPupitre(Pupitre *p, const char *port);
void FermerPupitre(Pupitre *p);
// Frequency and mode of the transceiver.
void ActualiserPupitre(Pupitre *p);
// A preset chosen in the list.
void RegleurPreset(Pupitre *p, int preset);
// A mode chosen in the list: sent as a setting, nothing read back.
void ChoisirModePupitre(Pupitre *p, int mode);

#endif
