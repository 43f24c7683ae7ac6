// The server's single answer to the login, and the option agreement.
#pragma once

#include <cstddef>
#include <cstdint>

struct Accueil {
    uint32_t largeur, hauteur;
    int ancien;        // 5..7 bytes: a server older than the option agreement
    uint8_t offertes;  // option bits the server offers
    int gestion;       // bit 0 of byte 8: remote management offered
};

// 1 for an AccueilLiaison; 0 for a refusal or an unexpected answer, with its text composed.
int LireAccueil(const uint8_t* reponse, size_t n, Accueil* accueil, char16_t* texte, size_t capacite);

struct MoyensLocaux {
    int pretCoche, microCoche, manettes;
    uint32_t sorties, entrees;  // waveform devices
};
uint8_t OptionsLocales(const MoyensLocaux& moyens, uint8_t offertes);
