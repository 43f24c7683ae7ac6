/* bluetooth: the Bluetooth adapter and its devices. */
#include "bluetooth.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return ExecuterBluetooth(instance); }
