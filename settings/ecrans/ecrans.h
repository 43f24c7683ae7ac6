// ecrans: the displays program's window, opened in-process by its tests, and its console words.
#ifndef QUILOR_ECRANS_H
#define QUILOR_ECRANS_H

#include <windows.h>

#include "ecrans_logique.h"

enum { IdEtendre = 10, IdDupliquer = 11, IdIdentifier = 12, IdAppliquer = 13, IdFermer = 14 };

struct Ecrans {
  HWND fenetre;
  InfoEcran ecrans[EcransMax];
  int nombre;
  int mode;
  HWND numeros[EcransMax];
  HFONT titre, normale, chiffres, identification;
};

Ecrans *EtatEcrans(void);
void LireEcrans(void);
void MontrerNumeros(void);
void FermerNumeros(void);
// Registers both classes; 0 when "EcranNumero" cannot be registered.
int EnregistrerClassesEcrans(HINSTANCE instance);
HWND OuvrirEcrans(HINSTANCE instance);
// A console word: its exit code.
int ConsoleEcrans(const char *ligne);

#endif
