/*
 * Builds the restart or shutdown request and decides what each type-11 message calls for, but
 * sends nothing: replies go back to the caller through its buffer. The two halves share one atomic
 * kind, set by the request and taken by the next challenge of the right length, so the request
 * must come first.
 */
#include "gestion.h"

#include <cstring>

std::atomic<uint8_t> GenreEnAttente{0};

void DemanderGestion(uint8_t genre, uint8_t sortie[3])
{
    // Stored before the caller gets the bytes to send, so even an immediate challenge finds the
    // kind pending.
    GenreEnAttente.store(genre);
    sortie[0] = 14;
    sortie[1] = 2;
    sortie[2] = genre;
}

ReponseGestionLue TraiterGestion(const uint8_t* m, size_t n, uint8_t reponse[11], size_t* nReponse,
                                 const char16_t** texte)
{
    *nReponse = 0;
    *texte = nullptr;
    if (n < 2 || m[0] != 11) return GestionIgnoree;
    switch (m[1]) {
    case 1:
        return GestionInfos;
    case 2: {
        if (n != 12) return GestionIgnoree;
        // The exchange clears the kind even on a mismatch: one request confirms at most one
        // challenge, and a repeat finds 0 and gets {14, 4}.
        uint8_t attendu = GenreEnAttente.exchange(0);
        if (!attendu || attendu != m[2]) {
            reponse[0] = 14, reponse[1] = 4;
            *nReponse = 2;
            *texte = u"Un défi sans demande d'ici : laissé sans réponse.";
        } else {
            reponse[0] = 14, reponse[1] = 3;
            memcpy(reponse + 2, m + 2, 9);  // the kind and the eight challenge bytes
            *nReponse = 11;
            *texte = u"Confirmation envoyée...";
        }
        return GestionDefi;
    }
    case 3:
        if (n != 3) return GestionIgnoree;
        *texte = m[2] == 1 ? u"Accepté : l'ordinateur distant redémarre (ses programmes se ferment d'abord)."
                           : u"Accepté : l'ordinateur distant s'éteint (ses programmes se ferment d'abord).";
        return GestionAcceptee;
    case 4:
        if (n != 3) return GestionIgnoree;
        *texte = m[2] == 2   ? u"Refusé : la confirmation est arrivée trop tard."
                 : m[2] == 4 ? u"Refusé : la gestion à distance est coupée sur cet ordinateur (« distant gestion oui » l'ouvre)."
                             : u"Refusé par l'ordinateur distant.";
        return GestionRefusee;
    }
    return GestionIgnoree;
}
