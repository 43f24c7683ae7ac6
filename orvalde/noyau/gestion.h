// Remote management messages inside a link: the restart or shutdown request, the challenge
// that confirms it, and the remote computer's answers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

enum { GenreRedemarrer = 1, GenreEteindre = 2 };
enum ReponseGestionLue { GestionIgnoree, GestionInfos, GestionDefi, GestionAcceptee, GestionRefusee };

// The kind of the request sent and not yet confirmed; 0 none. The main thread sets it, the
// receiver takes it when a challenge arrives.
extern std::atomic<uint8_t> GenreEnAttente;

// {14, 2, kind}, and the kind left pending.
void DemanderGestion(uint8_t genre, uint8_t sortie[3]);

// A type-11 message received in a link. reponse/nReponse: what to send back ({14, 3, kind,
// c0..c7} or {14, 4}), nothing otherwise; texte: what to show, or null. Other lengths or
// sub-types are ignored.
ReponseGestionLue TraiterGestion(const uint8_t* message, size_t n, uint8_t reponse[11], size_t* nReponse,
                                 const char16_t** texte);
