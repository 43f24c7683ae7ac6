// echo [PORT]: sends back every byte received over TCP and UDP on one port, one select loop.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "echo_port.h"

namespace {

// A seventh simultaneous TCP client finds no slot and is closed as soon as it is accepted.
constexpr int kCreneaux = 6;
constexpr int kTailleTampon = 1024;

void Ligne(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fflush(stdout);  // each line reaches a pipe at once
}

// Sends the whole block; 0 when the connection fails on the way.
int EnvoyerTout(SOCKET s, const char* octets, int taille) {
  while (taille > 0) {
    // send may take only part of the block: if 600 of 1024 bytes go, the next turn sends the
    // remaining 424.
    int n = send(s, octets, taille, 0);
    if (n <= 0) return 0;
    octets += n;
    taille -= n;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // LF line ends: the C runtime's text mode would write CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  int port = 0;
  int valide = LirePortEcho(argc > 1 ? argv[1] : nullptr, &port);
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
    Ligne("Winsock indisponible.\n");
    return 1;
  }
  if (!valide) {
    Ligne("Impossible d'ouvrir le port %d (erreur %d).\n", port, WSAEINVAL);
    return 1;
  }
  SOCKET ecoute = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // TCP and UDP have separate port spaces, so both sockets can bind the same number.
  SOCKET udp = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_addr.s_addr = htonl(INADDR_ANY);
  adresse.sin_port = htons(static_cast<u_short>(port));
  if (ecoute == INVALID_SOCKET || udp == INVALID_SOCKET ||
      bind(ecoute, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0 ||
      bind(udp, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0 || listen(ecoute, 4) != 0) {
    Ligne("Impossible d'ouvrir le port %d (erreur %d).\n", port, WSAGetLastError());
    return 1;
  }
  SOCKET clients[kCreneaux];
  for (SOCKET& c : clients) c = INVALID_SOCKET;
  static char tampon[kTailleTampon];
  Ligne("Serveur d'echo en ecoute sur le port %d (TCP et UDP). Ctrl+C pour arreter.\n", port);
  for (;;) {
    // select overwrites the set with the sockets that are ready, so it is rebuilt from the live
    // ones on each pass.
    fd_set lecture;
    FD_ZERO(&lecture);
    FD_SET(ecoute, &lecture);
    FD_SET(udp, &lecture);
    for (SOCKET c : clients)
      if (c != INVALID_SOCKET) FD_SET(c, &lecture);
    // Winsock ignores the first argument; the null time-out blocks until a socket is readable.
    if (select(0, &lecture, nullptr, nullptr, nullptr) < 1) continue;
    if (FD_ISSET(udp, &lecture)) {
      sockaddr_in de{};
      int longueur = sizeof de;
      int n = recvfrom(udp, tampon, sizeof tampon, 0, reinterpret_cast<sockaddr*>(&de), &longueur);
      // 0 is an empty datagram, still echoed; a datagram over 1024 bytes makes recvfrom fail and
      // gets no answer.
      if (n >= 0) {
        Ligne("UDP : %d octet(s) de %s:%d\n", n, inet_ntoa(de.sin_addr), ntohs(de.sin_port));
        sendto(udp, tampon, n, 0, reinterpret_cast<sockaddr*>(&de), longueur);
      }
    }
    if (FD_ISSET(ecoute, &lecture)) {
      sockaddr_in de{};
      int longueur = sizeof de;
      SOCKET s = accept(ecoute, reinterpret_cast<sockaddr*>(&de), &longueur);
      if (s != INVALID_SOCKET) {
        int libre = -1;
        for (int i = 0; i < kCreneaux && libre < 0; i++)
          if (clients[i] == INVALID_SOCKET) libre = i;
        if (libre < 0) {
          // Accepting before refusing takes the connection off the queue; left there, it would
          // keep ecoute readable and the loop would spin.
          closesocket(s);
        } else {
          clients[libre] = s;
          Ligne("TCP : connexion de %s:%d\n", inet_ntoa(de.sin_addr), ntohs(de.sin_port));
        }
      }
    }
    for (SOCKET& c : clients) {
      // A client accepted during this pass is not in lecture, so its first read waits for the next
      // select.
      if (c == INVALID_SOCKET || !FD_ISSET(c, &lecture)) continue;
      int n = recv(c, tampon, sizeof tampon, 0);
      if (n > 0 && EnvoyerTout(c, tampon, n)) {
        Ligne("TCP : %d octet(s) renvoye(s)\n", n);
        continue;
      }
      // Reached on an orderly close (n is 0), a receive error or a failed send; c is a reference,
      // so the reset below frees the slot for a new client.
      Ligne("TCP : connexion terminee\n");
      closesocket(c);
      c = INVALID_SOCKET;
    }
  }
}
