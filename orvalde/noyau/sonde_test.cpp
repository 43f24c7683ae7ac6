// The station probe against loopback listeners: on, refused, silent, and during a link.
#include "sonde.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gestion_distante.h"
#include "liaison.h"
#include "pair_distant.h"
#include "systeme.h"

#ifdef _WIN32
#include <winsock2.h>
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

// A TCP socket bound to 127.0.0.1 on a free port; listening or not.
struct Ecoute {
    uintptr_t s;
    uint16_t port = 0;
    // attente is the listen backlog; a negative value leaves the socket bound without listening,
    // which makes connections to it fail as refused.
    explicit Ecoute(int attente)
    {
        s = (uintptr_t)socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000001u);
        // Port 0 lets the system choose a free port, which getsockname then reads back.
        bind(s, (sockaddr*)&a, sizeof a);
        LongueurAdresse n = sizeof a;
        getsockname(s, (sockaddr*)&a, &n);
        port = ntohs(a.sin_port);
        if (attente >= 0) listen(s, attente);
    }
    // Frees the port, so an address taken from this object is good only during its lifetime.
    ~Ecoute() { closesocket(s); }
    std::string Adresse() const { return "127.0.0.1:" + std::to_string(port); }
};

// Reads back what EcrireVu stored for this address; an empty string means nothing was written.
std::string Vu(const std::string& adresse)
{
    char v[64];
    LireReglage(("Gestion " + adresse).c_str(), "vu", "", v, sizeof v);
    return v;
}

struct Poste {
    uint32_t n;
    uintptr_t w;
    intptr_t l;
};
std::vector<Poste> postes;
// Takes the place of PosterGestion and runs on the probe's thread.
int Noter(uint32_t n, uintptr_t w, intptr_t l)
{
    postes.push_back({n, w, l});
    return 1;
}

class Sonde : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReseauDemarrer();
        ReglagesNeufs();
        // A link left marked as up would make SonderStation answer at once, without connecting.
        LaLiaison.relie.store(0);
        postes.clear();
    }
    void TearDown() override
    {
        LaLiaison.relie.store(0);
        PosterGestion = nullptr;
    }
};

}  // namespace

TEST_F(Sonde, ListenerIsOnAndWritesVuUnderTheAddressWithItsPort)
{
    Ecoute e(4);
    EXPECT_EQ(SonderStation(e.Adresse().c_str()), SondeAllumee);
    EXPECT_FALSE(Vu(e.Adresse()).empty()) << "the section name keeps the colon and the port";
}

TEST_F(Sonde, ClosedPortIsOnWithAccessClosed)
{
    uint16_t port;
    {
        Ecoute e(-1);
        port = e.port;
        // The socket still holds its port during the probe, so no other program can start
        // listening there.
        EXPECT_EQ(SonderStation(e.Adresse().c_str()), SondeAccesFerme) << "bound but not listening";
    }
    // A refused connection shows that the machine answers, yet it does not count as a sighting: vu
    // is for successful connections.
    EXPECT_TRUE(Vu("127.0.0.1:" + std::to_string(port)).empty());
}

TEST_F(Sonde, FullAcceptQueueIsOffAfterTheWait)
{
    // The smallest backlog, so that a few unaccepted connections fill it.
    Ecoute e(0);
    // Fill the queue: connections nobody accepts.
    std::vector<uintptr_t> clients;
    for (int i = 0; i < 4; i++) {
        uintptr_t c = (uintptr_t)socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000001u);
        a.sin_port = htons(e.port);
#ifdef _WIN32
        u_long oui = 1;
        ioctlsocket(c, FIONBIO, &oui);
#else
        // Limits each blocking connect to 200 ms; once the queue is full, a connect would
        // otherwise hold the test up for a long time.
        struct timeval t = {0, 200000};
        setsockopt((int)c, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
#endif
        connect(c, (sockaddr*)&a, sizeof a);
        clients.push_back(c);
    }
    // Timed from here so the filling of the queue does not count.
    auto debut = std::chrono::steady_clock::now();
    EtatSonde etat = SonderStation(e.Adresse().c_str());
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
    for (uintptr_t c : clients) closesocket(c);
    EXPECT_EQ(etat, SondeEteinte);
    // A little under the 1500 ms of AttenteSondeMs, to allow for timer precision.
    EXPECT_GE(ms, 1400.0) << "the whole 1.5 s wait";
    EXPECT_LT(ms, 4000.0);
}

TEST_F(Sonde, UnknownHostOrBadPortIsOff)
{
    // An empty address, a name that does not resolve, and ports 0 and 70000, which lie outside 1
    // to 65535.
    for (const char* a : {"", "hote.invalid", "127.0.0.1:0", "127.0.0.1:70000"})
        EXPECT_EQ(SonderStation(a), SondeEteinte) << a;
}

TEST_F(Sonde, DuringALinkIsOnWithoutConnectingAndVuStays)
{
    // If the probe did connect, it would answer SondeAccesFerme, so SondeAllumee proves that it
    // did not.
    Ecoute e(-1);  // a connection would be refused
    LaLiaison.relie.store(1);
    EXPECT_EQ(SonderStation(e.Adresse().c_str()), SondeAllumee);
    EXPECT_TRUE(Vu(e.Adresse()).empty()) << "vu is not rewritten every 5 s during a link";
}

TEST_F(Sonde, LoopPostsItsGenerationAndStopsWhenItChanges)
{
    Ecoute e(4);
    PosterGestion = Noter;
    // Must match the number given to BoucleSonde before the thread starts, or the loop would end
    // without probing.
    GenerationSonde.store(7);
    std::thread t([&] { BoucleSonde(7, e.Adresse().c_str()); });
    for (int i = 0; i < 100 && postes.empty(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto debut = std::chrono::steady_clock::now();
    // Arrives during the pause of 50 waits of 100 ms, so the thread ends after the current wait
    // and does not post a second time.
    GenerationSonde.store(8);
    t.join();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
    ASSERT_EQ(postes.size(), 1u);
    EXPECT_EQ(postes[0].n, (uint32_t)AppSonde);
    EXPECT_EQ(postes[0].w, (uintptr_t)SondeAllumee);
    EXPECT_EQ(postes[0].l, 7);
    EXPECT_LT(ms, 1000.0) << "the probe ends soon after the window closes";
}
