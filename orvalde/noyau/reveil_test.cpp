// Wake-on-LAN: address parsing, the packet, the destinations (sent to a loopback listener
// only) and the local journal.
#include "reveil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pair_distant.h"

#ifdef _WIN32
#include <winsock2.h>
// getsockname takes its length as an int pointer in Winsock and as a socklen_t pointer in POSIX;
// the alias lets Ecoute make the same call on both.
typedef int LongueurAdresse;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#define closesocket close
typedef socklen_t LongueurAdresse;
#endif

namespace {

const uint32_t Boucle = 0x7F000001u;

// A UDP socket bound to 127.0.0.1 on a free port, reading with a short time-out.
struct Ecoute {
    // Wide enough for a Winsock SOCKET as well as a POSIX descriptor.
    uintptr_t s;
    uint16_t port = 0;
    Ecoute()
    {
        s = (uintptr_t)socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(Boucle);
        // sin_port is still 0 here, which makes the system pick a free port; getsockname then
        // reads back the one it chose.
        bind(s, (sockaddr*)&a, sizeof a);
        LongueurAdresse n = sizeof a;
        getsockname(s, (sockaddr*)&a, &n);
        port = ntohs(a.sin_port);
#ifdef _WIN32
        // Winsock takes the receive time-out in milliseconds, POSIX as seconds and microseconds;
        // both values are half a second.
        DWORD delai = 500;
#else
        timeval delai = {0, 500000};
#endif
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&delai, sizeof delai);
    }
    ~Ecoute() { closesocket(s); }
    // Reads until recv returns nothing more: with the queue empty, the last call waits out the 500
    // ms time-out and fails, which ends the loop. Call it only after the sends.
    std::vector<std::vector<uint8_t>> Tout()
    {
        std::vector<std::vector<uint8_t>> recus;
        // Larger than the 102-byte packet, so an overlong datagram would show its extra bytes
        // instead of being cut to the expected size.
        uint8_t t[512];
        int n;
        while ((n = (int)recv(s, (char*)t, sizeof t, 0)) > 0) recus.emplace_back(t, t + n);
        return recus;
    }
};

std::vector<DestinationReveil> vues;
uint16_t portEcoute;

// Stands in for the real sender: it records the destination asked for, then sends the same bytes
// to the listener. The real send result is returned, so EnvoyerReveil's count still reflects
// actual sends. portEcoute must be set beforehand.
int VersBoucle(Prise prise, uint32_t adresse, uint16_t port, const void* donnees, int n)
{
    vues.push_back({adresse, port});
    return PriseDatagrammeEnvoyer(prise, Boucle, portEcoute, donnees, n);
}

class Reveil : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReseauDemarrer();
        vues.clear();
        EnvoyerDatagrammeReveil = VersBoucle;
    }
    // The hook is a global that outlives the test, so the real sender is put back for whatever
    // runs next.
    void TearDown() override { EnvoyerDatagrammeReveil = PriseDatagrammeEnvoyer; }
};

}  // namespace

TEST(LireAdresseMac, TableOfAddresses)
{
    struct Cas {
        const char* texte;
        int valide;
    } cas[] = {
        {"00:11:22:33:44:55", 1}, {"00-11-22-33-44-55", 1}, {"001122334455", 1},
        {"  a8:A1:59:0f:3E:7d  ", 1}, {"00:11-22:33:44:55", 0}, {"01:00:5E:00:00:01", 0},
        {"00:00:00:00:00:00", 0}, {"00:11:22:33:44", 0}, {"00:11:22:33:44:55:66", 0},
        {"0011223344", 0}, {"00:11:22:33:44:5G", 0}, {"00:11:22:33:44:55 x", 0},
        {"", 0}, {"0:11:22:33:44:55", 0}, {"00112233445566", 0},
    };
    for (const Cas& c : cas) {
        // The 9s are a marker: if they are still there after a refusal, the parser wrote nothing
        // to the first byte.
        uint8_t mac[6] = {9, 9, 9, 9, 9, 9};
        EXPECT_EQ(LireAdresseMac(c.texte, mac), c.valide) << c.texte;
        if (c.valide && !strcmp(c.texte, "  a8:A1:59:0f:3E:7d  ")) {
            const uint8_t attendu[6] = {0xA8, 0xA1, 0x59, 0x0F, 0x3E, 0x7D};
            EXPECT_EQ(memcmp(mac, attendu, 6), 0);
        }
        if (!c.valide) {
            EXPECT_EQ(mac[0], 9) << "a refused text leaves the output alone: " << c.texte;
        }
    }
}

TEST(PaquetMagique, SixOnesThenTheAddressSixteenTimes)
{
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    uint8_t p[TailleMagique];
    PaquetMagique(mac, p);
    for (int i = 0; i < 6; i++) EXPECT_EQ(p[i], 0xFF);
    for (int i = 0; i < 16; i++) EXPECT_EQ(memcmp(p + 6 + 6 * i, mac, 6), 0) << i;
}

TEST_F(Reveil, HostNameGivesSixDatagramsToTheLimitedBroadcast)
{
    Ecoute ecoute;
    portEcoute = ecoute.port;
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(EnvoyerReveil("bureau.local:5959", mac), 6);
    ASSERT_EQ(vues.size(), 6u);
    for (size_t i = 0; i < vues.size(); i++) {
        EXPECT_EQ(vues[i].adresse, 0xFFFFFFFFu);
        // Each round sends port 9 then port 7, so even positions carry 9 and odd ones 7.
        EXPECT_EQ(vues[i].port, i % 2 ? 7 : 9);
    }
    auto recus = ecoute.Tout();
    ASSERT_EQ(recus.size(), 6u) << "every datagram reached the loopback listener";
    uint8_t attendu[TailleMagique];
    PaquetMagique(mac, attendu);
    for (auto& r : recus) EXPECT_EQ(r, std::vector<uint8_t>(attendu, attendu + TailleMagique));
}

TEST_F(Reveil, DottedAddressAddsItsDirectedBroadcast)
{
    Ecoute ecoute;
    portEcoute = ecoute.port;
    const uint8_t mac[6] = {0xA8, 0xA1, 0x59, 0x0F, 0x3E, 0x7D};
    EXPECT_EQ(EnvoyerReveil("192.168.1.20", mac), 12);
    // One round of four sends, compared through i % 4 so that the twelve records must be three
    // identical rounds.
    const DestinationReveil tour[4] = {{0xFFFFFFFFu, 9}, {0xFFFFFFFFu, 7}, {0xC0A801FFu, 9}, {0xC0A801FFu, 7}};
    ASSERT_EQ(vues.size(), 12u);
    for (size_t i = 0; i < 12; i++) {
        EXPECT_EQ(vues[i].adresse, tour[i % 4].adresse) << i;
        EXPECT_EQ(vues[i].port, tour[i % 4].port) << i;
    }
    EXPECT_EQ(ecoute.Tout().size(), 12u);
}

TEST(DestinationsReveil, PortIsDroppedAndOnlyStrictDottedAddressesCount)
{
    DestinationReveil d[DestinationsReveilMax];
    EXPECT_EQ(DestinationsReveil("10.1.2.3:6000", d), 12);
    EXPECT_EQ(d[2].adresse, 0x0A0102FFu);
    EXPECT_EQ(DestinationsReveil("10.1.2", d), 6);
    EXPECT_EQ(DestinationsReveil("10.1.2.256", d), 6);
    EXPECT_EQ(DestinationsReveil("", d), 6);
}

TEST_F(Reveil, FailedSendsAreNotCounted)
{
    // Claims 101 bytes sent out of 102.
    EnvoyerDatagrammeReveil = [](Prise, uint32_t, uint16_t, const void*, int n) { return n - 1; };
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(EnvoyerReveil("192.168.1.20", mac), 0) << "a short send is a failure";
}

TEST(JournalLocal, ShiftsEightLinesNewestFirst)
{
    // The gaps are deliberate: un moves from l1 to l2, trois from l3 to l4, huit falls off the
    // end, and the missing l2 must leave l3 deleted.
    ReglagesNeufs("[Gestion pc]\r\nl1=un\r\nl3=trois\r\nl8=huit\r\n");
    char section[220];
    SectionStation("pc", section, sizeof section);
    EXPECT_STREQ(section, "Gestion pc");
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    char texte[200];
    TexteReveilEnvoye(mac, texte, sizeof texte);
    DecalerJournalLocal(section, {2026, 3, 4, 5, 6}, texte);
    const char* attendu[8] = {"2026-03-04 05:06 r\xc3\xa9veil envoy\xc3\xa9 d'ici (00:11:22:33:44:55)",
                              "un", "", "trois", "", "", "", ""};
    for (int i = 0; i < 8; i++) {
        char cle[4] = {'l', (char)('1' + i), 0}, v[300];
        // The default "absent" tells a deleted key from one that is stored with an empty value.
        LireReglage(section, cle, "absent", v, sizeof v);
        EXPECT_STREQ(v, attendu[i][0] ? attendu[i] : "absent") << cle << ": an empty value is deleted";
    }
}

TEST(JournalLocal, TextPartIsCutAt150Bytes)
{
    ReglagesNeufs();
    DecalerJournalLocal("Gestion x", {2026, 1, 1, 0, 0}, std::string(300, 'a').c_str());
    char v[400];
    LireReglage("Gestion x", "l1", "", v, sizeof v);
    // 17 is the 16 characters of "2026-01-01 00:00" plus the blank; the 300 letters are cut to
    // 150.
    EXPECT_EQ(strlen(v), 17u + 150u);
}
