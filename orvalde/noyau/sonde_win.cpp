/*
 * Makes one bounded TCP connection attempt with Winsock and sorts the outcome into a probe state.
 */
#include "sonde.h"

#include <winsock2.h>

#include <cstring>

EtatSonde SonderPrise(uint32_t adresse, uint16_t port, uint32_t attenteMs)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return SondeRegarde;
    u_long oui = 1;
    ioctlsocket(s, FIONBIO, &oui);
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = adresse;
    a.sin_port = htons(port);
    EtatSonde etat = SondeEteinte;
    if (connect(s, (sockaddr*)&a, sizeof a) == 0) {
        etat = SondeAllumee;
    } else {
        // Read straight after connect, before another Winsock call can replace the error.
        int erreur = WSAGetLastError();
        if (erreur == WSAECONNREFUSED) {
            etat = SondeAccesFerme;
        } else if (erreur == WSAEWOULDBLOCK) {
            fd_set ecriture, echec;
            FD_ZERO(&ecriture);
            FD_ZERO(&echec);
            FD_SET(s, &ecriture);
            FD_SET(s, &echec);
            timeval t = {(long)(attenteMs / 1000), (long)((attenteMs % 1000) * 1000)};
            // Winsock ignores the first argument. It reports a failed connection in the exception
            // set, not the write set, so both are watched; with the write set alone a refusal
            // would look like a timeout.
            if (select(0, nullptr, &ecriture, &echec, &t) > 0) {
                if (FD_ISSET(s, &ecriture)) {
                    etat = SondeAllumee;
                } else {
                    int e = 0, l = sizeof e;
                    // Tells a refusal from the other failures.
                    getsockopt(s, SOL_SOCKET, SO_ERROR, (char*)&e, &l);
                    etat = e == WSAECONNREFUSED ? SondeAccesFerme : SondeEteinte;
                }
            }
        }
    }
    closesocket(s);
    return etat;
}
