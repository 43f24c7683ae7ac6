/*
 * Wakes a sleeping computer by sending the Wake-on-LAN magic packet as broadcast datagrams, and
 * keeps a short local journal of such actions in the settings. The typed hardware address is
 * parsed first; EnvoyerReveil then builds the packet, works out the destinations from the
 * station's address and sends one datagram to each. The journal functions are separate: the caller
 * makes the section name and the text, then passes them to DecalerJournalLocal.
 */
#include "reveil.h"

#include <cstdio>
#include <cstring>

namespace {

int Hexa(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Blanc(char c) { return c == ' ' || c == '\t'; }

// Four decimal parts of 0 to 255, nothing else.
bool LireIpv4(const char* texte, size_t n, uint32_t* adresse)
{
    uint32_t a = 0;
    size_t i = 0;
    for (int part = 0; part < 4; part++) {
        if (part) {
            if (i >= n || texte[i] != '.') return false;
            i++;
        }
        unsigned v = 0, chiffres = 0;
        // Reads up to four digits so that a part like "1234" is seen as too long and refused
        // below, while v stays under 10000 and cannot overflow.
        while (i < n && texte[i] >= '0' && texte[i] <= '9' && chiffres < 4) {
            v = v * 10 + (unsigned)(texte[i] - '0');
            i++;
            chiffres++;
        }
        if (!chiffres || chiffres > 3 || v > 255) return false;
        a = (a << 8) | v;
    }
    if (i != n) return false;
    *adresse = a;
    return true;
}

}  // namespace

// Accepts six pairs of hex digits, with colons, with dashes or with nothing between them, and
// blanks around. mac is written only when the whole text is valid.
int LireAdresseMac(const char* texte, uint8_t mac[6])
{
    if (!texte) return 0;
    const char* p = texte;
    while (Blanc(*p)) p++;
    uint8_t octets[6];
    char separateur = 0;
    // The third character decides the separator for the whole address, so mixed forms such as
    // 00:11-22 are refused.
    if (p[0] && p[1] && (p[2] == ':' || p[2] == '-')) separateur = p[2];
    for (int k = 0; k < 6; k++) {
        if (k && separateur) {
            if (*p != separateur) return 0;
            p++;
        }
        // The second digit is read only if the first is valid, so a text that ends early is never
        // read past its closing zero.
        int h = Hexa(p[0]), l = h < 0 ? -1 : Hexa(p[1]);
        if (h < 0 || l < 0) return 0;
        octets[k] = (uint8_t)(h * 16 + l);
        p += 2;
    }
    while (Blanc(*p)) p++;
    if (*p) return 0;
    // The lowest bit of the first byte marks a group address, which cannot belong to a single
    // network card.
    if (octets[0] & 1) return 0;
    bool zero = true;
    for (int k = 0; k < 6; k++) zero = zero && !octets[k];
    if (zero) return 0;
    memcpy(mac, octets, 6);
    return 1;
}

void PaquetMagique(const uint8_t mac[6], uint8_t paquet[TailleMagique])
{
    memset(paquet, 0xFF, 6);
    // Six bytes of FF and sixteen copies of the address: 6 + 16 * 6 = 102 bytes.
    for (int i = 0; i < 16; i++) memcpy(paquet + 6 + 6 * i, mac, 6);
}

int DestinationsReveil(const char* station, DestinationReveil sortie[DestinationsReveilMax])
{
    size_t n = station ? strlen(station) : 0;
    const char* deuxPoints = n ? strrchr(station, ':') : nullptr;
    if (deuxPoints) n = (size_t)(deuxPoints - station);
    uint32_t a = 0;
    bool dirigee = n && LireIpv4(station, n, &a);
    uint32_t diffusion = (a & 0xFFFFFF00u) | 0xFFu;
    int k = 0;
    // Three rounds, since datagrams can be lost: 12 entries with a numeric address, 6 otherwise.
    for (int tour = 0; tour < 3; tour++) {
        sortie[k++] = {0xFFFFFFFFu, 9};
        sortie[k++] = {0xFFFFFFFFu, 7};
        if (dirigee) {
            sortie[k++] = {diffusion, 9};
            sortie[k++] = {diffusion, 7};
        }
    }
    return k;
}

int (*EnvoyerDatagrammeReveil)(Prise, uint32_t, uint16_t, const void*, int) = PriseDatagrammeEnvoyer;

// Returns how many datagrams left whole, 0 when no socket could be opened. That says nothing about
// the computer having woken.
int EnvoyerReveil(const char* station, const uint8_t mac[6])
{
    uint8_t paquet[TailleMagique];
    PaquetMagique(mac, paquet);
    DestinationReveil destinations[DestinationsReveilMax];
    int n = DestinationsReveil(station, destinations);
    Prise prise = PriseDatagrammeOuvrir();
    if (prise == PriseInvalide) return 0;
    int reussis = 0;
    for (int i = 0; i < n; i++)
        if (EnvoyerDatagrammeReveil(prise, destinations[i].adresse, destinations[i].port, paquet, TailleMagique) ==
            TailleMagique)
            reussis++;
    PriseFermer(prise);
    return reussis;
}

void SectionStation(const char* station, char* sortie, size_t taille)
{
    if (!taille) return;
    size_t n = station ? strlen(station) : 0;
    if (n > 199) n = 199;
    snprintf(sortie, taille, "Gestion %.*s", (int)n, station ? station : "");
}

void DecalerJournalLocal(const char* section, const DateLocale& date, const char* texte)
{
    char valeur[400], cle[4] = "l0";
    // Goes from the oldest down: l7 moves to l8, and so on to l1 into l2. The other direction
    // would copy l1 over every entry. The old l8 is lost and l1 is free for the new line.
    for (int i = 8; i >= 2; i--) {
        cle[1] = (char)('0' + i - 1);
        LireReglage(section, cle, "", valeur, sizeof valeur);
        cle[1] = (char)('0' + i);
        EcrireReglage(section, cle, valeur[0] ? valeur : nullptr);
    }
    // The remainders keep each number within its width, and the text is cut at 150 bytes, so the
    // line fits in valeur.
    snprintf(valeur, sizeof valeur, "%04u-%02u-%02u %02u:%02u %.150s", date.annee % 10000, date.mois % 100,
             date.jour % 100, date.heure % 100, date.minute % 100, texte ? texte : "");
    EcrireReglage(section, "l1", valeur);
}

void TexteReveilEnvoye(const uint8_t mac[6], char* sortie, size_t taille)
{
    snprintf(sortie, taille, "r\xc3\xa9veil envoy\xc3\xa9 d'ici (%02X:%02X:%02X:%02X:%02X:%02X)", mac[0], mac[1], mac[2],
             mac[3], mac[4], mac[5]);
}
