/*
 * Makes one bounded TCP connection attempt with POSIX sockets and sorts the outcome into a probe
 * state.
 */
#include "sonde.h"

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

EtatSonde SonderPrise(uint32_t adresse, uint16_t port, uint32_t attenteMs)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return SondeRegarde;
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = adresse;
    a.sin_port = htons(port);
    // Stays as it is on a timeout or an unlisted error.
    EtatSonde etat = SondeEteinte;
    if (connect(s, (sockaddr*)&a, sizeof a) == 0) {
        etat = SondeAllumee;
    } else if (errno == ECONNREFUSED) {
        etat = SondeAccesFerme;
    } else if (errno == EINPROGRESS) {
        fd_set ecriture, erreur;
        FD_ZERO(&ecriture);
        FD_ZERO(&erreur);
        FD_SET(s, &ecriture);
        FD_SET(s, &erreur);
        // 1500 ms becomes 1 s and 500000 µs.
        timeval t = {(time_t)(attenteMs / 1000), (suseconds_t)((attenteMs % 1000) * 1000)};
        if (select(s + 1, nullptr, &ecriture, &erreur, &t) > 0) {
            int e = 0;
            socklen_t l = sizeof e;
            // A socket turns writable when the connection fails as well as when it succeeds, so
            // SO_ERROR has to tell the two apart.
            getsockopt(s, SOL_SOCKET, SO_ERROR, &e, &l);
            etat = e == 0 ? SondeAllumee : e == ECONNREFUSED ? SondeAccesFerme : SondeEteinte;
        }
    }
    close(s);
    return etat;
}
