// sonde [PORT] [HERTZ]: identifies the transceiver, can tune it, reads back frequency and mode.
#include <windows.h>

#include <stdio.h>

#include <string>

#include "cat.h"
#include "essai.h"

namespace {

int Ouvrir(const char *port, int vitesse) { return OuvrirPortCat(port, vitesse, 800, 0); }

}  // namespace

int main(int argc, char **argv) {
  ArgumentsSonde a;
  if (!LireArgumentsSonde(argc, argv, &a)) {
    fputs(UsageSonde, stdout);
    return SondeUsage;
  }
  char port[CatLongueurPort];
  int vitesse;
  LireReglagesCat(port, &vitesse);
  if (a.portDonne) snprintf(port, sizeof port, "%s", a.port);
  std::string sortie;
  PortSonde p = {Ouvrir, FermerPortCat};
  int code = ExecuterSonde(a, port, vitesse, p, &sortie);
  fputs(sortie.c_str(), stdout);
  return code;
}
