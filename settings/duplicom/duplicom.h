// duplicom: the virtual serial ports' windows, opened in-process by its tests.
#ifndef QUILOR_DUPLICOM_H
#define QUILOR_DUPLICOM_H

#include <windows.h>

#include <vector>

#include "duplicom_logique.h"
#include "fenetres.h"

enum { IdPaire = 10, IdPartage = 11, IdRetirer = 12, IdFermer = 13, IdCreer = 33, IdAnnuler = 34 };

struct Duplicom {
  HWND fenetre, boite;
  TablePorts ports;
  int selection;  // -1 none
  int premiere;   // first visible row
  LigneEtat ligne;
  RECT zoneMachines, zoneVirtuels;
  int mode;       // of the box: 0 pair, 1 share
  std::vector<int> numeros30, numeros31;
  HFONT polices[4];  // title, labels and buttons, port names, small texts
};

HWND OuvrirDuplicom(HINSTANCE instance);
Duplicom *EtatDuplicom(void);
// Reads the ports again: 1 when they changed.
int LirePorts(void);
void OuvrirBoitePorts(int mode);

#endif
