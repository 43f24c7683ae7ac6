/*
 * Answers the calls of systeme.h with Winsock, the Windows profile functions and critical
 * sections. The functions are thin: what they add to the system call is the conversion of its
 * result to the header's conventions, such as 1 for success or PriseDelaiDepasse for a time-out.
 * ReseauDemarrer must succeed before the socket functions or ResoudreHote are used, and
 * ReseauArreter balances it.
 */
#include "systeme.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstring>

char CheminReglages[272] = "orvalde.ini";

int ReseauDemarrer(void)
{
    WSADATA donnees;
    return WSAStartup(MAKEWORD(2, 2), &donnees) == 0;
}

void ReseauArreter(void)
{
    WSACleanup();
}

int ResoudreHote(const char* hote, uint32_t* adresse)
{
    unsigned long a = inet_addr(hote);
    if (a != INADDR_NONE) {
        *adresse = (uint32_t)a;
        return 1;
    }
    // Winsock takes an empty name for the local host, so it is refused before the lookup.
    if (!*hote) return 0;
    hostent* h = gethostbyname(hote);
    if (!h || h->h_addrtype != AF_INET || !h->h_addr_list[0]) return 0;
    memcpy(adresse, h->h_addr_list[0], 4);
    return 1;
}

Prise PriseOuvrir(void)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    return s == INVALID_SOCKET ? PriseInvalide : (Prise)s;
}

int PriseConnecter(Prise prise, uint32_t adresse, uint16_t port)
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = adresse;
    a.sin_port = htons(port);
    return connect((SOCKET)prise, (sockaddr*)&a, sizeof a) == 0;
}

void PriseSansAttente(Prise prise)
{
    BOOL un = TRUE;
    setsockopt((SOCKET)prise, IPPROTO_TCP, TCP_NODELAY, (const char*)&un, sizeof un);
}

void PriseDelaiReception(Prise prise, uint32_t millisecondes)
{
    // Winsock reads this option as a DWORD of milliseconds, not as a timeval.
    DWORD d = millisecondes;
    setsockopt((SOCKET)prise, SOL_SOCKET, SO_RCVTIMEO, (const char*)&d, sizeof d);
}

int PriseEnvoyer(Prise prise, const void* donnees, int n)
{
    return send((SOCKET)prise, (const char*)donnees, n, 0);
}

int PriseRecevoir(Prise prise, void* tampon, int n)
{
    int r = recv((SOCKET)prise, (char*)tampon, n, 0);
    if (r == SOCKET_ERROR) return WSAGetLastError() == WSAETIMEDOUT ? PriseDelaiDepasse : -1;
    return r;
}

void PriseFermer(Prise prise)
{
    closesocket((SOCKET)prise);
}

void LireReglage(const char* section, const char* cle, const char* defaut, char* sortie, size_t taille)
{
    GetPrivateProfileStringA(section, cle, defaut, sortie, (DWORD)taille, CheminReglages);
}

int EcrireReglage(const char* section, const char* cle, const char* valeur)
{
    // A null valeur passes straight through: the profile function itself then deletes the key.
    return WritePrivateProfileStringA(section, cle, valeur, CheminReglages) != 0;
}

uint32_t Tick(void)
{
    // Milliseconds since Windows started, back to 0 after about 49.7 days.
    return GetTickCount();
}

void Patienter(uint32_t millisecondes)
{
    Sleep(millisecondes);
}

// A critical section must not be copied or moved once initialised, so a Verrou has to stay at its
// address.
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(Verrou), "the lock's storage holds a critical section");

void VerrouInitialiser(Verrou* verrou)
{
    InitializeCriticalSection((CRITICAL_SECTION*)verrou->octets);
}

void VerrouDetruire(Verrou* verrou)
{
    DeleteCriticalSection((CRITICAL_SECTION*)verrou->octets);
}

void VerrouPrendre(Verrou* verrou)
{
    EnterCriticalSection((CRITICAL_SECTION*)verrou->octets);
}

void VerrouRendre(Verrou* verrou)
{
    LeaveCriticalSection((CRITICAL_SECTION*)verrou->octets);
}
