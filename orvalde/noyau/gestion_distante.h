// Remote management around the window: the station it shows, what it shows of it (last seen,
// journal), the receiver's handling of the remote computer's answers in a link, and a restart
// or shutdown asked over a connection opened for that one request.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reveil.h"

// WM_APP + n posted to the management window.
enum { AppSonde = 20, AppTexteGestion = 21, AppInfosRangees = 22 };

// The management window's station address: UTF-8, at most 199 bytes, empty when none. The
// receiver and the probe read it from their threads.
void DefinirAdresseGestion(const char* adresse);
void CopierAdresseGestion(char sortie[200]);

// Posts WM_APP + n to the management window; 0 when it is closed (the caller keeps what it
// passed). Unset: nothing is posted.
extern int (*PosterGestion)(uint32_t n, uintptr_t wParam, intptr_t lParam);
// Posts a heap copy of at most 299 units as AppTexteGestion, or frees it.
void PosterTexteGestion(const char16_t* texte);

// "répondait il y a ..." for a station last seen at vu (minutes since 1601).
void TexteVu(uint64_t maintenant, uint64_t vu, char16_t* sortie, size_t capacite);

enum { LignesJournalMax = 16, TailleLigneJournal = 200 };
// The station's non-empty j1..j8 and l1..l8 (199 bytes each), newest first: descending byte
// order, since each line begins with its date.
int LireJournalStation(const char* adresse, char lignes[LignesJournalMax][TailleLigneJournal]);
// A dated line gets a label, "HH:MM" when it is of today, else "JJ.MM HH:MM", and its body
// from the 18th byte; any other line has no label and is its own body.
int EtiquetteJournal(const char* ligne, const DateLocale& aujourdhui, char etiquette[16], const char** corps);

// The receiver's handling of a type-11 message in a link: station information stored for the
// window's station, challenges answered only for the pending kind, results posted as texts.
void TraiterReponseGestion(const uint8_t* message, size_t n);

// Restart or shutdown outside a link, over a connection of its own: login, request, then the
// answers. Each read waits at most 15 s and the whole wait at most DelaiGestionTotalMs, so a
// peer that keeps sending other records cannot hold the caller. The password is wiped right
// after the login, the keys when the connection ends. montrer gets each progress or result.
enum { DelaiLectureGestionMs = 15000, LecturesGestionMax = 400 };
extern uint32_t DelaiGestionTotalMs;
enum ResultatGestion { GestionLiaisonRatee, GestionSansReponse, GestionInconnue, GestionAccord, GestionRefus };
ResultatGestion GererParLiaisonPropre(const char* adresse, const char* compte, char* motDePasse, size_t tailleMotDePasse,
                                      uint8_t genre, void (*montrer)(const char16_t* texte));
