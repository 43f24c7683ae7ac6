/* cartelin: installs a network-card driver downloaded from the card maker. */
#include "cartelin.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int) { return ExecuterCartelin(instance, ligne); }
