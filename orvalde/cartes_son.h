// The lent sound cards' Windows side: device enumeration, the card thread with its waveOut and
// waveIn devices, and the list refresher.
#pragma once

#include <cstdint>

#include "carte_son.h"
#include "flux_son.h"

// Once in WinMain, before any thread: the enumeration lock, SonTampons, the tunnel's thread
// starter and clock.
void DemarrerCartesSon(Verrou* verrouAppareils);
// PartagerSON read back into the table, then an enumeration.
void LireCartesPretees(void);
int ListerCartesSon(void);
// The devices as names; tests and the benchmark give their own (Wine has none).
typedef char16_t NomSon[NomCarteMax + 1];
extern void (*EnumererAppareilsSon)(NomSon sorties[NomsSonMax], int* nSorties, NomSon entrees[NomsSonMax], int* nEntrees);
// The performance counter in microseconds.
uint64_t HorlogeMicro(void);
// Started by the device list; at most one runs.
void DemarrerThreadListeSon(void);
extern const AppareilsSon AppareilsWave;
