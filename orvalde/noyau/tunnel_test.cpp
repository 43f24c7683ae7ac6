// The tunnel's slots, device list, imports and relay, with its messages caught.
#include "tunnel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "essai_tunnel.h"

#ifndef _WIN32
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

class Tunnel : public EssaiTunnel {};

// A card kind that only records what it is asked.
std::vector<uint32_t> cartesDemandees;
int cartesListees = 0;
// Each card takes 324 bytes, the 312-byte record and 3 interface entries of 4 bytes, and is
// written only when all of it fits in what is left.
int ListerCartes(uint8_t* sortie, size_t place, size_t* ecrits)
{
    *ecrits = 0;
    for (int i = 0; i < cartesListees && *ecrits + TailleFicheUsb + 12 <= place; i++) {
        FicheUsb f{};
        // Numbers start at 101 because LireBusIdImport takes 100 and below as ports.
        snprintf(f.busId, sizeof f.busId, "9-%d", 101 + i);
        f.nInterfaces = 3;
        EcrireFicheUsb(f, sortie + *ecrits);
        memset(sortie + *ecrits + TailleFicheUsb, 1, 12);
        *ecrits += TailleFicheUsb + 12;
    }
    return cartesListees;
}
int BrancherCarte(int, uint32_t n)
{
    // Noting the number and then refusing shows which imports reach the card kind, with no device
    // to run.
    cartesDemandees.push_back(n);
    return 0;
}
void DetacherCarte(int) {}
int RequeteCarte(int, const uint8_t*, size_t) { return 1; }
const GenreEmule CartesEssai = {ListerCartes, BrancherCarte, DetacherCarte, RequeteCarte, nullptr};

TEST_F(Tunnel, OpeningAnOpenSlotIsRefusedAndLeavesItAsItWas)
{
    Ouvrir(3);
    uint32_t g = Emplacements[3].generation.load();
    ASSERT_NE(g, 0u);
    // The first opening is acknowledged with {9, 3, 0}. The second gets the refusal {9, 3, 2}, yet
    // the slot stays open under the same generation.
    EXPECT_EQ(Avis(3, 0), 1);
    Ouvrir(3);
    EXPECT_EQ(Avis(3, 2), 1) << "{9, 3, 2}";
    EXPECT_EQ(Emplacements[3].generation.load(), g);
}

TEST_F(Tunnel, MessagesOutOfFormAreIgnored)
{
    // Too short, slot 8 when the last is 7, and an action 3 that is not known.
    const std::vector<std::vector<uint8_t>> cas = {
        Octets({7, 1}), Octets({7, 8, 0}), Octets({7, 1, 3}),
    };
    for (const auto& m : cas) Recevoir(m);
    // With the link's options at 0 an opening gets no answer at all, unlike the refusal sent when
    // the box is unticked.
    LaLiaison.options = 0;
    Ouvrir(1);
    EXPECT_TRUE(envoyes.empty());
    EXPECT_EQ(Emplacements[1].generation.load(), 0u);
}

TEST_F(Tunnel, OpeningIsRefusedWhenLongerOrTheBoxIsUnticked)
{
    // The fourth byte makes the opening too long, but its slot number is valid, so a refusal goes
    // back.
    Recevoir(Octets({7, 2, 0, 0}));
    LaLiaison.pretCoche = 0;
    Ouvrir(4);
    EXPECT_EQ(Avis(2, 2), 1);
    EXPECT_EQ(Avis(4, 2), 1);
    EXPECT_EQ(Emplacements[2].generation.load() | Emplacements[4].generation.load(), 0u);
}

TEST_F(Tunnel, DeviceListSplitInThreeIsAnsweredOnceThenTheSlotCloses)
{
    InscrirePortCom("COM7")->prete = 1;
    Ouvrir(0);
    // The 8-byte request comes as 3, 3 and 2 bytes; nothing may be sent before the last two.
    Flux(0, Octets({0x01, 0x11, 0x80}));
    Flux(0, Octets({0x05, 0, 0}));
    EXPECT_TRUE(FluxEnvoye(0).empty());
    Flux(0, Octets({0, 0}));
    std::vector<uint8_t> f = FluxEnvoye(0);
    // 12 bytes of list header, then 312 for the record and 2 x 4 for the port's interfaces.
    ASSERT_EQ(f.size(), 12u + 320u);
    EXPECT_EQ(LireBe32(&f[8]), 1u);
    EXPECT_EQ(std::string((const char*)&f[12 + 256]), "9-7");
    EXPECT_EQ(std::vector<uint8_t>(f.end() - 8, f.end()), Octets({2, 2, 1, 0, 0x0A, 0, 0, 0}));
    EXPECT_EQ(Avis(0, 2), 1);
    EXPECT_EQ(Emplacements[0].generation.load(), 0u);
    Flux(0, Octets({1, 2, 3}));
    EXPECT_EQ(FluxEnvoye(0).size(), f.size()) << "a closed slot takes nothing";
}

TEST_F(Tunnel, BadRequestsEndTheSlotNeverTheLink)
{
    const std::vector<std::vector<uint8_t>> cas = {
        Octets({0x02, 0x11, 0x80, 0x05, 0, 0, 0, 0}),  // version
        Octets({0x01, 0x11, 0x80, 0x04, 0, 0, 0, 0}),  // code
        Octets({0x01, 0x11, 0x00, 0x05, 0, 0, 0, 0}),  // a reply's code
    };
    // Each pass opens slot 5 again, so a close that did not free it would also fail the next case.
    for (const auto& c : cas) {
        Vider();
        Ouvrir(5);
        Flux(5, c);
        EXPECT_EQ(Avis(5, 2), 1);
        EXPECT_TRUE(FluxEnvoye(5).empty());
        EXPECT_EQ(Emplacements[5].generation.load(), 0u);
    }
}

TEST_F(Tunnel, ImportOfALentPortAnswersItsRecordOnceOpen)
{
    InscrirePortCom("COM7")->prete = 1;
    Ouvrir(1);
    std::vector<uint8_t> d = DemandeImport("9-7");
    Flux(1, std::vector<uint8_t>(d.begin(), d.begin() + 20));
    Flux(1, std::vector<uint8_t>(d.begin() + 20, d.end()));
    ASSERT_EQ(taches.size(), 1u) << "the port thread";
    EXPECT_EQ(Emplacements[1].genre.load(), GenrePort);
    // The fixture notes the thread instead of running it, so the test plays its part:
    // OuvrirPortCom sends the import reply (8 + 312 bytes) and FinirPortCom ends the port.
    PortCom* p = (PortCom*)taches[0].second;
    ASSERT_TRUE(OuvrirPortCom(p, 1));
    std::vector<uint8_t> f = FluxEnvoye(1);
    ASSERT_EQ(f.size(), 320u);
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 8), Octets({1, 0x11, 0, 3, 0, 0, 0, 0}));
    FicheUsb fiche;
    LireFicheUsb(&f[8], &fiche);
    EXPECT_EQ(std::string(fiche.chemin), "/quilor/bureau-a-distance/COM7");
    EXPECT_EQ(fiche.devNum, 7u);
    EXPECT_EQ(fiche.idProduct, 0x0C01);
    // The close sets arret and sends the one {9, 1, 2}; FinirPortCom must not send a second when
    // it lets the port go.
    FermerEmplacement(1);
    EXPECT_TRUE(p->arret.load());
    FinirPortCom(p, 1);
    EXPECT_EQ(Avis(1, 2), 1) << "sent once, by the close";
    EXPECT_FALSE(p->branche);
}

TEST_F(Tunnel, RefusedImportsAnswerStatusOneAndClose)
{
    InscrirePortCom("COM3")->prete = 1;
    GenresEmules[GenreCarte] = &CartesEssai;
    cartesDemandees.clear();
    // In turn: a port that is not lent, the highest port number, zero, a number above the parser's
    // ceiling of 100000, and a card that CartesEssai refuses.
    const char* cas[] = {"9-7", "9-100", "9-0", "9-99999999999999999999999999999", "9-101"};
    for (const char* bus : cas) {
        Vider();
        Ouvrir(2);
        Flux(2, DemandeImport(bus));
        EXPECT_EQ(FluxEnvoye(2), Octets({1, 0x11, 0, 3, 0, 0, 0, 1})) << bus;
        EXPECT_EQ(Avis(2, 2), 1) << bus;
    }
    // 9-100 was still taken as a port and the huge number never left the parser, so the card kind
    // saw one request.
    EXPECT_EQ(cartesDemandees, std::vector<uint32_t>{101}) << "9-101 is the first card";
    EXPECT_TRUE(taches.empty());
    // The table is global and would keep the test's kind for the tests that follow.
    GenresEmules[GenreCarte] = nullptr;
}

TEST_F(Tunnel, GenerationsDifferAcrossACounterWrapAndSkipZero)
{
    // The first opening takes 0xFFFFFFFF. The next increment wraps to 0, which would mark the slot
    // as free, so it moves on to 1.
    CompteurGenerations.store(0xFFFFFFFEu);
    Ouvrir(5);
    uint32_t avant = Emplacements[5].generation.load();
    Recevoir(Octets({7, 5, 2}));
    EXPECT_EQ(Emplacements[5].generation.load(), 0u);
    EXPECT_EQ(Avis(5, 2), 0) << "the server's own close is not answered";
    Ouvrir(5);
    uint32_t apres = Emplacements[5].generation.load();
    EXPECT_EQ(avant, 0xFFFFFFFFu);
    EXPECT_EQ(apres, 1u);
}

TEST_F(Tunnel, SendSplitsIntoChunksOfAtMost16384)
{
    // 32773 bytes give chunks of 16384, 16384 and 5, each behind the 3-byte head {9, 6, 1}.
    std::vector<uint8_t> gros(16384 * 2 + 5, 0x5A);
    ASSERT_TRUE(EnvoyerTunnel(6, gros.data(), gros.size()));
    ASSERT_EQ(envoyes.size(), 3u);
    EXPECT_EQ(envoyes[0].size(), 3u + 16384);
    EXPECT_EQ(envoyes[2].size(), 3u + 5);
    // An empty send succeeds without producing a message.
    EXPECT_TRUE(EnvoyerTunnel(6, nullptr, 0));
    EXPECT_EQ(envoyes.size(), 3u);
    envoiRefuse = 1;
    EXPECT_FALSE(EnvoyerTunnel(6, gros.data(), gros.size()));
    envoiRefuse = 0;
}

TEST_F(Tunnel, IsoAnswerSumsActualLengthsOrZeroesThemOnError)
{
    // The second packet received 100 of its 192 bytes, so the packed IN data is 192 + 100 = 292
    // bytes, with no gap at the end of a packet.
    DescripteurIso p[2] = {{0, 192, 192, 0}, {192, 192, 100, 0}};
    memset(TamponReponseIso(), 7, 292);
    ASSERT_TRUE(RepondreUrbIso(4, 77, p, 2, 0, 292));
    std::vector<uint8_t> f = FluxEnvoye(4);
    ASSERT_EQ(f.size(), 48u + 292 + 32);
    EXPECT_EQ(LireBe32(&f[24]), 292u);
    EXPECT_EQ(LireBe32(&f[32]), 2u);
    EXPECT_EQ(LireBe32(&f[36]), 0u);
    // Actual length of the second descriptor: past the 48-byte header, the data and one 16-byte
    // descriptor, then 8 bytes in.
    EXPECT_EQ(LireBe32(&f[48 + 292 + 16 + 8]), 100u);
    Vider();
    // With an error there is no data, so the descriptors follow the header directly, and both
    // packets count as failed.
    ASSERT_TRUE(RepondreUrbIso(4, 78, p, 2, -18, 0));
    f = FluxEnvoye(4);
    EXPECT_EQ(LireBe32(&f[24]), 0u);
    EXPECT_EQ(LireBe32(&f[36]), 2u) << "error_count n";
    EXPECT_EQ((int32_t)LireBe32(&f[48 + 12]), -18);
    EXPECT_EQ(LireBe32(&f[48 + 8]), 0u);
}

TEST_F(Tunnel, UsbipdAbsentClosesAnImportOfARealDevice)
{
    PortUsbipd = 1;  // nothing listens there
    Ouvrir(3);
    Flux(3, DemandeImport("1-4"));
    // Unlike a refused port or card, no reply with status 1 is sent; the slot just closes.
    EXPECT_EQ(Avis(3, 2), 1);
    EXPECT_TRUE(FluxEnvoye(3).empty());
    PortUsbipd = 3240;
}

#ifndef _WIN32
// A canned usbipd: the answer to the first connection is written as it comes, then the
// socket stays open until the test lets it go.
struct FauxUsbipd {
    int ecoute = -1;
    std::thread t;
    std::vector<uint8_t> recu;
    // The accepted connection: -1 before it comes and again once Arreter has taken it. Atomic
    // because the server thread sets it while a test may be polling it.
    std::atomic<int> client{-1};
    std::atomic<bool> fini{false};

    void Demarrer(std::vector<uint8_t> reponse, bool echo = false)
    {
        ecoute = socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0 so that the system picks a free one; getsockname then tells which, and
        // PortUsbipd leads the tunnel there.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000001);
        ASSERT_EQ(bind(ecoute, (sockaddr*)&a, sizeof a), 0);
        socklen_t l = sizeof a;
        getsockname(ecoute, (sockaddr*)&a, &l);
        PortUsbipd = ntohs(a.sin_port);
        // Listening before the thread starts lets a connection queue up even if accept has not
        // been reached yet.
        listen(ecoute, 4);
        t = std::thread([this, reponse, echo] {
            int c = accept(ecoute, nullptr, nullptr);
            if (c < 0) return;
            client = c;
            uint8_t b[4096];
            // MSG_WAITALL waits for the whole request, 40 bytes for an import or 8 for a list, so
            // recu holds just that and later bytes go to the echo loop.
            ssize_t n = recv(c, b, echo ? 40 : 8, MSG_WAITALL);
            if (n > 0) recu.assign(b, b + n);
            // MSG_NOSIGNAL makes send return an error when the peer has closed, where a SIGPIPE
            // would end the test program.
            if (!reponse.empty()) send(c, reponse.data(), reponse.size(), MSG_NOSIGNAL);
            while (echo && (n = recv(c, b, sizeof b, 0)) > 0) send(c, b, (size_t)n, MSG_NOSIGNAL);
            fini = true;
        });
    }
    void Arreter()
    {
        // The shutdown wakes a thread blocked in recv so that join can return. The connection is
        // closed only after the join, or its number could be reused while the thread still holds
        // it.
        int c = client.exchange(-1);
        if (c >= 0) shutdown(c, SHUT_RDWR);
        if (ecoute >= 0) shutdown(ecoute, SHUT_RDWR), close(ecoute);
        if (t.joinable()) t.join();
        if (c >= 0) close(c);
        PortUsbipd = 3240;
    }
};

std::vector<uint8_t> Appareil(const char* busId, int interfaces)
{
    std::vector<uint8_t> a(TailleFicheUsb + 4 * (size_t)interfaces, 0);
    FicheUsb f{};
    snprintf(f.busId, sizeof f.busId, "%s", busId);
    f.nInterfaces = (uint8_t)interfaces;
    EcrireFicheUsb(f, a.data());
    return a;
}

TEST_F(Tunnel, DeviceListDropsOwnDevicesStopsAt17InterfacesThenListsPortsAndCards)
{
    std::vector<uint8_t> r = {1, 0x11, 0, 5, 0, 0, 0, 0, 0, 0, 0, 4};
    // 9-5 bears the prefix of lent devices and is left out. The 17 interfaces of 3-1 end the
    // reading, so 1-3 behind it is lost too and only 1-2 remains of the four.
    for (auto a : {Appareil("1-2", 2), Appareil("9-5", 2), Appareil("3-1", 17), Appareil("1-3", 1)})
        r.insert(r.end(), a.begin(), a.end());
    FauxUsbipd u;
    u.Demarrer(r);
    UsbipdPresent = 1;
    InscrirePortCom("COM4")->prete = 1;
    GenresEmules[GenreCarte] = &CartesEssai;
    cartesListees = 1;
    Ouvrir(0);
    Flux(0, Octets({1, 0x11, 0x80, 5, 0, 0, 0, 0}));
    u.Arreter();
    GenresEmules[GenreCarte] = nullptr;
    UsbipdPresent = 0;
    EXPECT_EQ(u.recu, Octets({1, 0x11, 0x80, 5, 0, 0, 0, 0}));
    std::vector<uint8_t> f = FluxEnvoye(0);
    ASSERT_EQ(f.size(), 12u + (312 + 8) + (312 + 8) + (312 + 12));
    EXPECT_EQ(LireBe32(&f[8]), 3u) << "the count equals the entries";
    EXPECT_EQ(std::string((const char*)&f[12 + 256]), "1-2");
    EXPECT_EQ(std::string((const char*)&f[12 + 320 + 256]), "9-4") << "then the lent port";
    EXPECT_EQ(std::string((const char*)&f[12 + 640 + 256]), "9-101") << "then the card";
}

TEST_F(Tunnel, DeviceListKeepsWhatCameBeforeAShortRecordOrABadHeader)
{
    struct Cas {
        std::vector<uint8_t> reponse;
        uint32_t reels;
    };
    std::vector<uint8_t> court = {1, 0x11, 0, 5, 0, 0, 0, 0, 0, 0, 0, 2};
    auto a = Appareil("1-2", 1);
    court.insert(court.end(), a.begin(), a.end());
    court.insert(court.end(), a.begin(), a.begin() + 100);
    // A cut record keeps the one before it. The code of an import reply, or a status of 1, fails
    // the header check and keeps nothing.
    const Cas cas[] = {{court, 1}, {{1, 0x11, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1}, 0}, {{1, 0x11, 0, 5, 0, 0, 0, 1}, 0}};
    for (const Cas& c : cas) {
        Vider();
        FauxUsbipd u;
        u.Demarrer(c.reponse);
        UsbipdPresent = 1;
        Ouvrir(1);
        // The server closes after its answer: a short record ends the list.
        std::thread fin([&u] {
            while (u.client.load() < 0 && !u.fini.load()) std::this_thread::yield();
            // client is set before the answer goes out, so this pause lets it leave before the
            // shutdown. A separate thread does it because Flux is reading in the test's own.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            u.Arreter();
        });
        Flux(1, Octets({1, 0x11, 0x80, 5, 0, 0, 0, 0}));
        fin.join();
        UsbipdPresent = 0;
        std::vector<uint8_t> f = FluxEnvoye(1);
        ASSERT_GE(f.size(), 12u);
        EXPECT_EQ(LireBe32(&f[8]), c.reels);
        EXPECT_EQ(f.size(), 12u + 316 * c.reels);
    }
}

TEST_F(Tunnel, RealDeviceRelaysBothWaysAndTheServersCloseEndsTheSlot)
{
    FauxUsbipd u;
    std::vector<uint8_t> rep = {1, 0x11, 0, 3, 0, 0, 0, 0};
    u.Demarrer(rep, true);
    // The relay needs a live thread here, since it reads from usbipd while the test goes on
    // sending.
    DemarrerTache = [](void (*f)(void*), void* p) {
        std::thread(f, p).detach();
        return 1;
    };
    Ouvrir(6);
    std::vector<uint8_t> d = DemandeImport("1-2");
    // A byte beyond the 40-byte request already belongs to the stream and must reach usbipd after
    // it, in order.
    d.push_back(0xEE);
    Flux(6, d);
    EXPECT_EQ(Emplacements[6].genre.load(), GenreReel);
    Flux(6, Octets({0xAB, 0xCD}));
    // Waits up to 2 s for 11 bytes: the 8-byte reply and the 3 echoed ones.
    for (int i = 0; i < 200 && FluxEnvoye(6).size() < 11; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(FluxEnvoye(6), Octets({1, 0x11, 0, 3, 0, 0, 0, 0, 0xEE, 0xAB, 0xCD}));
    EXPECT_EQ(std::vector<uint8_t>(u.recu.begin(), u.recu.end()), DemandeImport("1-2"));
    // Ending usbipd's side makes the relay close the slot from its own thread, hence the second
    // wait.
    u.Arreter();
    for (int i = 0; i < 200 && !Avis(6, 2); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Avis(6, 2), 1);
    EXPECT_EQ(Emplacements[6].generation.load(), 0u);
}

TEST_F(Tunnel, SlotClosedByTheServerDuringTheRelaysReadSendsNothing)
{
    FauxUsbipd u;
    // With an empty reply, the relay stays blocked in its read once the request has gone.
    u.Demarrer({}, true);
    DemarrerTache = [](void (*f)(void*), void* p) {
        std::thread(f, p).detach();
        return 1;
    };
    Ouvrir(7);
    Flux(7, DemandeImport("2-1"));
    for (int i = 0; i < 200 && u.recu.empty(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Recevoir(Octets({7, 7, 2}));
    // Gives a late message time to show up: a slot the server closed itself is owed no {9, 7, 2}.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    u.Arreter();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Avis(7, 2), 0);
    EXPECT_TRUE(FluxEnvoye(7).empty());
}
#endif

}  // namespace
