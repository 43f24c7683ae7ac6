/*
 * Turns an address into a station state, once or in a loop that ends when the generation changes.
 */
#include "sonde.h"

#include <cstring>

#include "gestion_distante.h"
#include "liaison.h"
#include "stations.h"

std::atomic<uint32_t> GenerationSonde{0};

EtatSonde SonderStation(const char* adresse)
{
    if (LaLiaison.relie.load()) return SondeAllumee;
    char hote[200];
    uint16_t port;
    uint32_t ip;
    if (!LireAdresse(adresse, hote, &port) || !ResoudreHote(hote, &ip)) return SondeEteinte;
    EtatSonde etat = SonderPrise(ip, port, AttenteSondeMs);
    if (etat == SondeAllumee) EcrireVu(adresse);
    return etat;
}

void BoucleSonde(uint32_t generation, const char* adresse)
{
    // A private copy, cut at 199 bytes, so the loop does not depend on the caller's string staying
    // alive.
    char copie[200];
    size_t n = strlen(adresse);
    if (n > 199) n = 199;
    memcpy(copie, adresse, n);
    copie[n] = 0;
    while (GenerationSonde.load() == generation) {
        EtatSonde etat = SonderStation(copie);
        // Checked again because the probe may have blocked while the generation changed.
        if (GenerationSonde.load() == generation && PosterGestion) PosterGestion(AppSonde, (uintptr_t)etat, (intptr_t)generation);
        for (int i = 0; i < 50 && GenerationSonde.load() == generation; i++) Patienter(100);
    }
}
