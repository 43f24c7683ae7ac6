// qth [OWN_LOCATOR] DISTANT_LOCATOR: distance and initial bearing on standard output.
#include <windows.h>

#include <stdio.h>

#include <string>

#include "calcul.h"

int main(int argc, char **argv) {
  char locator[QthLocatorTaille] = "";
  if (argc == 2) GetPrivateProfileStringA("Radio", "Locator", "", locator, sizeof locator, "quilor.ini");
  std::string sortie;
  int code = ExecuterQth(argc, argv, locator, &sortie);
  fputs(sortie.c_str(), stdout);
  return code;
}
