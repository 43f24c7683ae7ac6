/* parametres: the system's settings program. */
#include "parametres.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int affichage) {
  return ExecuterParametres(instance, ligne, affichage);
}
