// Lent COM ports on Windows: the serial functions behind the port layer, and the ports the
// system announces.
#pragma once

#include <windows.h>

// Points the port layer at the real serial functions.
void BrancherPortsSysteme(void);
// Under the device lock: SERIALCOMM's ports, then COM1..COM32 that QueryDosDeviceA knows.
void ListerPortsCom(void);
