// Wake-on-LAN: the hardware address, the magic packet, where it goes, and the local journal
// of wake-up signals kept in the station's section.
#pragma once

#include <cstddef>
#include <cstdint>

#include "systeme.h"

enum { TailleMagique = 102, DestinationsReveilMax = 12 };

// 1 with the six bytes when the text is a unicast hardware address.
int LireAdresseMac(const char* texte, uint8_t mac[6]);
void PaquetMagique(const uint8_t mac[6], uint8_t paquet[TailleMagique]);

// Addresses in host order (192.168.1.255 is 0xC0A801FF).
struct DestinationReveil {
    uint32_t adresse;
    uint16_t port;
};
// Three rounds to the limited broadcast, ports 9 then 7, and to the directed broadcast of a
// dotted IPv4 station address (its ":port" dropped). The number of destinations.
int DestinationsReveil(const char* station, DestinationReveil sortie[DestinationsReveilMax]);

// A UDP socket with broadcasting allowed, and one datagram to an address in host order.
Prise PriseDatagrammeOuvrir(void);
int PriseDatagrammeEnvoyer(Prise prise, uint32_t adresse, uint16_t port, const void* donnees, int n);

// Every wake-up datagram passes here; tests point it at a loopback listener.
extern int (*EnvoyerDatagrammeReveil)(Prise prise, uint32_t adresse, uint16_t port, const void* donnees, int n);

// Sends to every destination; the number of sends that put out all 102 bytes (0 when the
// socket cannot be opened).
int EnvoyerReveil(const char* station, const uint8_t mac[6]);

struct DateLocale {
    unsigned annee, mois, jour, heure, minute;
};
// "Gestion " and the address, cut at 199 bytes of address.
void SectionStation(const char* station, char* sortie, size_t taille);
// l8 = l7 ... l2 = l1 (an empty value deletes), then l1 = the date, a blank and the text
// (cut at 150 bytes).
void DecalerJournalLocal(const char* section, const DateLocale& date, const char* texte);
// "réveil envoyé d'ici (AA:BB:...)".
void TexteReveilEnvoye(const uint8_t mac[6], char* sortie, size_t taille);
