// Seams between the protocol core and the system: sockets, the settings file, the tick, locks,
// and the few questions and notices that the front end answers. Winsock and the profile
// functions on Windows (systeme_win.cpp), BSD sockets and a small INI file on Linux.
#pragma once

#include <cstddef>
#include <cstdint>

// As wide as SOCKET: 64 bits on win64.
typedef uintptr_t Prise;
const Prise PriseInvalide = ~(Prise)0;

enum { PriseDelaiDepasse = -2 };

int ReseauDemarrer(void);
void ReseauArreter(void);
// 1 with the IPv4 address in network order; dotted addresses are taken as they are.
int ResoudreHote(const char* hote, uint32_t* adresse);
Prise PriseOuvrir(void);
int PriseConnecter(Prise prise, uint32_t adresse, uint16_t port);
// TCP_NODELAY on.
void PriseSansAttente(Prise prise);
// SO_RCVTIMEO in milliseconds, 0 for none.
void PriseDelaiReception(Prise prise, uint32_t millisecondes);
// Bytes sent, 0 or less on failure.
int PriseEnvoyer(Prise prise, const void* donnees, int n);
// Bytes read, 0 when the peer closed, -1 on failure, PriseDelaiDepasse on a time-out.
int PriseRecevoir(Prise prise, void* tampon, int n);
// Also wakes a thread blocked in a read on it.
void PriseFermer(Prise prise);

// orvalde.ini, read and written key by key; UTF-8 values.
extern char CheminReglages[272];
void LireReglage(const char* section, const char* cle, const char* defaut, char* sortie, size_t taille);
// A null value deletes the key.
int EcrireReglage(const char* section, const char* cle, const char* valeur);

uint32_t Tick(void);
void Patienter(uint32_t millisecondes);

// A critical section, storage kept here so that no header needs windows.h.
struct Verrou {
    alignas(16) unsigned char octets[64];
};
void VerrouInitialiser(Verrou* verrou);
void VerrouDetruire(Verrou* verrou);
void VerrouPrendre(Verrou* verrou);
void VerrouRendre(Verrou* verrou);

// Application messages posted to the main window (WM_APP + n).
enum { AppEcranChange = 1, AppFinLiaison = 2, AppPressePapiers = 3, AppMicro = 4, AppFichierOffert = 5, AppEtat = 6 };

// What the front end answers or is told. Unset entries answer no or nothing.
enum GenreQuestion { QuestionPremiere = 1, QuestionMiseANiveau = 2, AvertissementChange = 3 };
struct AppelsClient {
    // 1 only when the user answered yes; the warning only informs.
    int (*QuestionEmpreinte)(int genre, const char16_t* texte);
    // The local means behind the option bits 3 to 5.
    int (*ManettesPresentes)(void);
    uint32_t (*SortiesSon)(void);
    uint32_t (*EntreesSon)(void);
    // Posts WM_APP + n to the main window; 1 when posted.
    int (*Poster)(uint32_t n, uintptr_t wParam, intptr_t lParam);
};
extern AppelsClient Appels;

// Posts a copy of a non-empty text as AppEtat through Appels.Poster; the window frees it.
// Any thread may call it.
void AfficherEtat(const char16_t* texte);
