// The suggestion's POST: address checked, boundary drawn per request, answer read.
#pragma once
#include "fiche.h"

// 1 sent (numero: the ticket, may be empty); 0 with raison (240 bytes) saying why.
int EnvoyerParties(const char* adresse, const PartieFormulaire* parties, int nombre, char* numero, char* raison);
