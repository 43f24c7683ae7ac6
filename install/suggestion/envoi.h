// The suggestion's POST: address checked, boundary drawn per request, answer read.
#pragma once
#include "echange_http.h"
#include "fiche.h"

// 1 sent (numero: the ticket, may be empty); 0 with raison (240 bytes) saying why. pomper handles
// the window's messages while the request waits (null: no window).
int EnvoyerParties(const char* adresse, const PartieFormulaire* parties, int nombre, char* numero, char* raison,
                   PompeAttente pomper);
