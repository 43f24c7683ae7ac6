/* wifi: the Wi-Fi radio, its networks and the connection. */
#include "wifi.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int) { return ExecuterWifi(instance, ligne); }
