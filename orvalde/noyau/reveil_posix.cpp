/*
 * Opens a broadcast-enabled IPv4 UDP socket and sends single datagrams on it, converting
 * host-order address and port to network order; sendto's result comes back unchanged, -1 on
 * failure.
 */
#include "reveil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

Prise PriseDatagrammeOuvrir(void)
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return PriseInvalide;
    int oui = 1;
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &oui, sizeof oui);
    return (Prise)s;
}

int PriseDatagrammeEnvoyer(Prise prise, uint32_t adresse, uint16_t port, const void* donnees, int n)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(adresse);
    return (int)sendto((int)prise, donnees, (size_t)n, 0, (sockaddr*)&a, sizeof a);
}
