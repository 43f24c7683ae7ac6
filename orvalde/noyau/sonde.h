// The managed-station probe: every 5 s, is the station on, and is its remote access open?
#pragma once

#include <atomic>
#include <cstdint>

enum EtatSonde { SondeRegarde = 0, SondeAllumee = 1, SondeEteinte = 2, SondeAccesFerme = 3 };

// The management window's probe generation; a probe stops as soon as it differs from its own.
extern std::atomic<uint32_t> GenerationSonde;

// One non-blocking TCP connection (address in network order): SondeAllumee when it connects,
// SondeAccesFerme when refused, SondeEteinte when nothing answers within the wait or it fails
// otherwise, SondeRegarde when no socket can be made.
EtatSonde SonderPrise(uint32_t adresse, uint16_t port, uint32_t attenteMs);
enum { AttenteSondeMs = 1500 };

// One probe of "host[:port]" (5959 by default): on during a link without connecting; a
// connection outside a link writes vu.
EtatSonde SonderStation(const char* adresse);

// The probe thread's loop: probe, post AppSonde (state, generation) while the generation
// holds, then 50 waits of 100 ms that end early when it changes.
void BoucleSonde(uint32_t generation, const char* adresse);
