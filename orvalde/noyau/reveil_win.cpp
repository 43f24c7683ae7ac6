/*
 * Does the UDP broadcast work through Winsock, which must already be started; a send returns the
 * byte count or SOCKET_ERROR, and address and port arrive in host order.
 */
#include "reveil.h"

#include <winsock2.h>

Prise PriseDatagrammeOuvrir(void)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) return PriseInvalide;
    BOOL oui = TRUE;
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, (const char*)&oui, sizeof oui);
    return (Prise)s;
}

int PriseDatagrammeEnvoyer(Prise prise, uint32_t adresse, uint16_t port, const void* donnees, int n)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(adresse);
    return sendto((SOCKET)prise, (const char*)donnees, n, 0, (sockaddr*)&a, sizeof a);
}
