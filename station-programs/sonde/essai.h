// sonde: what the console test of the transceiver link reads from its command line and does.
#ifndef QUILOR_SONDE_ESSAI_H
#define QUILOR_SONDE_ESSAI_H

#include <string>

enum { SondePortTaille = 16 };
enum { SondeRepond = 0, SondePortFerme = 1, SondeMuet = 2, SondeUsage = 3 };
enum : long { SondeHertzMin = 1, SondeHertzMax = 999999999 };

struct ArgumentsSonde {
  int portDonne;
  char port[SondePortTaille];
  int hertzDonne;
  long hertz;
};

// A decimal integer: optional leading blanks and sign, then digits up to the first other
// character; no digits reads as 0. Beyond 999999999 it reads as 1000000000.
long LireEntierSonde(const char *texte);

// 1 and the arguments, or 0 when HERTZ lies outside 1..999999999 (nothing may then be sent).
int LireArgumentsSonde(int argc, const char *const *argv, ArgumentsSonde *a);

extern const char UsageSonde[];

// How sonde reaches the port of the process (CatCommande runs on it once it is open).
struct PortSonde {
  int (*ouvrir)(const char *port, int vitesse);
  void (*fermer)(void);
};

// Runs the test on the port and writes the report; returns the exit code.
int ExecuterSonde(const ArgumentsSonde &a, const char *port, int vitesse, const PortSonde &p, std::string *sortie);

#endif
