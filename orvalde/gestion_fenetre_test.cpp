// The remote management window under Wine: opening, the painted station card, stale probe
// messages, the buttons and their boxes, waking through the one sending seam to a loopback
// UDP listener, and (run by the test peer) a restart over a connection of its own.
// Screenshots go to the build's screenshots folder.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "essai_fenetre.h"
#include "gestion_distante.h"
#include "gestion_fenetre.h"
#include "liaison.h"
#include "reveil.h"
#include "sonde.h"
#include "stations.h"

namespace {

// The management window's client area as painted (PrintWindow-free: paint into the bitmap).
uint32_t Pixel(HWND f, int x, int y, const char* capture = nullptr)
{
    RECT c;
    GetClientRect(f, &c);
    Toile t(c.right, c.bottom);
    PeindreGestion(f, t.dc);
    if (capture) EcrireBmp(capture, t);
    return t.Pixel(x, y);
}

// These repeat the dot colours PeindreStation uses for probe states 0 to 3, in that order; a
// colour changed there must change here too.
const uint32_t PointRegarde = 0x9CA3AF, PointAllume = 0x16A34A, PointEteint = 0xD97706, PointFerme = 0x2563EB;
// The dot is drawn from (62, 159) to (72, 169), so (67, 164) is its centre.
uint32_t Point(HWND f) { return Pixel(f, 67, 164); }

std::string Section(const std::string& adresse, const char* cle)
{
    char v[400];
    // An absent key reads as the empty default, so a missing setting shows up as a failed
    // comparison and not as an error.
    LireReglage(("Gestion " + adresse).c_str(), cle, "", v, sizeof v);
    return v;
}

// Shared with the helpers and the captureless lambdas; DemarrerGestion sets it and TearDown clears
// it.
HWND principale;

HWND DemarrerGestion(const std::string& ini = "")
{
    principale = Demarrer(ini);
    return principale;
}

void Adresse(const char* a) { SetWindowTextA(GetDlgItem(principale, IdAdresse), a); }

// A click on a button of the management window: down inside, up at (x, y).
void Cliquer(HWND f, int bouton, int xHaut = -1, int yHaut = -1)
{
    // Centres of the rectangles in Boutons: the first spans 48 to 158 and 404 to 442, which gives
    // (103, 423). bouton counts from 1.
    const POINT centres[4] = {{103, 423}, {256, 423}, {421, 423}, {554, 423}};
    POINT p = centres[bouton - 1];
    SendMessageW(f, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    if (xHaut >= 0) p = {xHaut, yHaut};
    // SendMessageW returns only once the click is fully handled, including a message box it opens.
    // That is why AvecBoite answers from a second thread.
    SendMessageW(f, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

// The box captioned titre answered with bouton while the main thread runs action.
std::string AvecBoite(const char* titre, int bouton, const std::function<void()>& action)
{
    std::string texte;
    // The answering thread starts first because action blocks inside the box; texte may be read
    // only after the join.
    std::thread t([&] { texte = Repondre(titre, bouton, 8000); });
    action();
    t.join();
    return texte;
}

class Gestion : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The management window goes before the main one, whose fields its handlers read.
        if (FenetreGestion()) DestroyWindow(FenetreGestion());
        if (principale) DestroyWindow(principale);
        principale = nullptr;
        // The sending seam is a global, so a test that redirected it must not leave it redirected
        // for the next.
        EnvoyerDatagrammeReveil = PriseDatagrammeEnvoyer;
        MSG m;
        // Messages still queued are removed without being dispatched, so they cannot run during
        // the next test.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
};

// Every wake-up datagram goes to this 127.0.0.1 listener; where it was meant for is noted.
uint16_t portEcoute;
std::vector<std::pair<uint32_t, uint16_t>> destinations;
int VersEcoute(Prise prise, uint32_t adresse, uint16_t port, const void* donnees, int n)
{
    destinations.push_back({adresse, port});
    // 0x7F000001 is 127.0.0.1. The real call's result is passed back, so the code under test still
    // sees a true success or failure.
    return PriseDatagrammeEnvoyer(prise, 0x7F000001u, portEcoute, donnees, n);
}

}  // namespace

TEST_F(Gestion, EmptyAddressAsksForItAndOpensNothing)
{
    DemarrerGestion();
    Adresse("");
    // The box opens inside this SendMessageW call, which returns after the helper thread has
    // pressed OK.
    std::string texte = AvecBoite("Gestion à distance", IDOK, [] { SendMessageW(principale, WM_COMMAND, IdGestion, 0); });
    EXPECT_EQ(texte, "Tapez d'abord l'adresse de l'ordinateur.");
    EXPECT_EQ(FenetreGestion(), nullptr);
    EXPECT_EQ(GetFocus(), GetDlgItem(principale, IdAdresse));
}

TEST_F(Gestion, NeverReachedStationThenStaleAndFreshProbes)
{
    DemarrerGestion();
    Adresse("pc-salon:6000");
    // The system menu's message opens the window here; later openings go through the button's
    // WM_COMMAND.
    SendMessageW(principale, WM_SYSCOMMAND, 0x7F10, 0);
    HWND f = FenetreGestion();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Texte(f), u"Gestion à distance - pc-salon:6000");
    RECT c;
    GetClientRect(f, &c);
    // The fixed client size matters to every pixel test here, since the layout uses absolute
    // coordinates.
    EXPECT_EQ(c.right, 980);
    EXPECT_EQ(c.bottom, 680);
    HWND mac = GetDlgItem(f, 42);
    ASSERT_NE(mac, nullptr);
    EXPECT_EQ(Texte(mac), u"");
    Pixel(f, 0, 0, "orvalde-gestion-jamais");
    // The probe's own answer: an unknown host name is off.
    for (int i = 0; i < 50 && Point(f) == PointRegarde; i++) Pomper(100);
    EXPECT_EQ(Point(f), PointEteint);
    uint32_t generation = GenerationSonde.load();
    // The handler compares lParam with the current generation, so one step behind is enough for
    // the message to be dropped.
    PostMessageW(f, WM_APP + AppSonde, SondeAccesFerme, generation - 1);
    Pomper(100);
    EXPECT_EQ(Point(f), PointEteint) << "a stale probe changes nothing";
    PostMessageW(f, WM_APP + AppSonde, SondeAccesFerme, generation);
    Pomper(100);
    EXPECT_EQ(Point(f), PointFerme);

    // The same address brings the same window; another replaces it.
    SendMessageW(principale, WM_COMMAND, IdGestion, 0);
    EXPECT_EQ(FenetreGestion(), f);
    Adresse("autre");
    SendMessageW(principale, WM_COMMAND, IdGestion, 0);
    EXPECT_NE(FenetreGestion(), f);
    EXPECT_FALSE(IsWindow(f));
    EXPECT_GT(GenerationSonde.load(), generation + 1) << "destroyed and opened: two steps";
    // The state differs from what the new window shows, so only the old generation can keep the
    // dot from turning green.
    PostMessageW(FenetreGestion(), WM_APP + AppSonde, SondeAllumee, generation);
    Pomper(100);
    EXPECT_NE(Point(FenetreGestion()), PointAllume) << "the old window's generation";
}

TEST_F(Gestion, ReportedStationCardAndJournal)
{
    // Last seen 130 minutes ago. The card shows this only while the probe does not report the
    // station as on.
    uint64_t vu = MinutesSysteme() - 130;
    SYSTEMTIME t;
    GetLocalTime(&t);
    char aujourdhui[16];
    snprintf(aujourdhui, sizeof aujourdhui, "%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
    // The journal mixes one entry of a fixed day, two of today and one with no date, so painting
    // meets lines with and without a label.
    std::string ini = "[Gestion salon]\r\nstation=PC-SALON\r\nip=192.168.1.20\r\ncarte=Intel I219-V\r\nreveil=oui\r\n"
                      "systeme=QUILOR OS 3.2\r\nrevision=14\r\nmac=A8:A1:59:0F:3E:7D\r\nvu=" +
                      std::to_string(vu) + "\r\nj1=2026-11-02 22:40 mis en veille\r\nj2=" + aujourdhui +
                      " 09:15 allumé par le bouton\r\nl1=" + aujourdhui +
                      " 10:02 réveil envoyé d'ici (A8:A1:59:0F:3E:7D)\r\nl2=sans date\r\n";
    DemarrerGestion(ini);
    Adresse("salon");
    SendMessageW(principale, WM_COMMAND, IdGestion, 0);
    HWND f = FenetreGestion();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Texte(GetDlgItem(f, 42)), u"A8:A1:59:0F:3E:7D");
    PostMessageW(f, WM_APP + AppSonde, SondeEteinte, GenerationSonde.load());
    PostMessageW(f, WM_APP + AppTexteGestion, 0, 0);  // a null text is ignored
    Pomper(200);
    Pixel(f, 0, 0, "orvalde-gestion-station");
    // Press Éteindre and release elsewhere: only a repaint.
    Cliquer(f, 4, 700, 300);
    Pomper(200);
    EXPECT_EQ(FindWindowA("#32770", "Gestion à distance"), nullptr);
    // Under the pointer and pressed, the first button takes its darker blues.
    SendMessageW(f, WM_MOUSEMOVE, 0, MAKELPARAM(60, 410));
    // (60, 436) is inside the first button, below its centred caption, so it reads the fill colour
    // and not a letter.
    EXPECT_EQ(Pixel(f, 60, 436), 0x3B82F6u);
    SendMessageW(f, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 410));
    // The pointer is still over the button, so this also checks that pressed wins over hovered.
    EXPECT_EQ(Pixel(f, 60, 436), 0x1D4ED8u);
    // Releasing far from the button ends the press without sending a wake-up signal.
    SendMessageW(f, WM_LBUTTONUP, 0, MAKELPARAM(900, 10));
    // A status text posted by another thread.
    PosterTexteGestion(u"Confirmation envoyée...");
    // The text arrives as a posted message, so the queue must be pumped before the capture shows
    // it.
    Pomper(200);
    Pixel(f, 0, 0, "orvalde-gestion-statut");
}

TEST_F(Gestion, WakeButtonBoxesAndPacketsThroughTheSeam)
{
    ReseauDemarrer();
    SOCKET ecoute = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000001u);
    // The port is left at 0, so the system picks a free one; getsockname then tells which.
    bind(ecoute, (sockaddr*)&a, sizeof a);
    int l = sizeof a;
    getsockname(ecoute, (sockaddr*)&a, &l);
    portEcoute = ntohs(a.sin_port);
    // With this timeout recv fails once the queue is empty, which is what ends the counting loop
    // below.
    DWORD delai = 300;
    setsockopt(ecoute, SOL_SOCKET, SO_RCVTIMEO, (const char*)&delai, sizeof delai);
    EnvoyerDatagrammeReveil = VersEcoute;
    destinations.clear();

    DemarrerGestion();
    Adresse("pc-salon");
    SendMessageW(principale, WM_COMMAND, IdGestion, 0);
    HWND f = FenetreGestion();
    ASSERT_NE(f, nullptr);
    // The field is empty and nothing is stored for this station, so there is no address to fall
    // back on.
    std::string texte = AvecBoite("Réveiller", IDOK, [&] { Cliquer(f, 1); });
    EXPECT_EQ(texte.rfind("L'adresse matérielle (MAC) de la carte réseau de cet ordinateur n'est pas encore connue.", 0), 0u)
        << texte;
    // Colons and dashes mixed in one address are refused, though each works alone.
    SetWindowTextW(GetDlgItem(f, 42), L"00:11-22:33:44:55");
    texte = AvecBoite("Réveiller", IDOK, [&] { Cliquer(f, 1); });
    EXPECT_EQ(texte, "L'adresse matérielle tapée n'est pas juste.\nElle s'écrit en six paires de chiffres et de lettres A à F,\n"
                     "par exemple A8:A1:59:0F:3E:7D.");
    // Neither refused attempt reached the sending seam.
    EXPECT_TRUE(destinations.empty());

    SetWindowTextW(GetDlgItem(f, 42), L" a8-a1-59-0f-3e-7d ");
    Cliquer(f, 1);
    ASSERT_EQ(destinations.size(), 6u) << "a host name: the limited broadcast only";
    for (auto& d : destinations) EXPECT_EQ(d.first, 0xFFFFFFFFu);
    EXPECT_EQ(destinations[0].second, 9);
    EXPECT_EQ(destinations[1].second, 7);
    int recus = 0;
    char paquet[200];
    int n;
    while ((n = recv(ecoute, paquet, sizeof paquet, 0)) > 0) {
        // A magic packet is 6 bytes of 0xFF and 16 copies of the 6-byte address: 6 + 96 = 102.
        // Byte 6 therefore starts the first copy.
        EXPECT_EQ(n, 102);
        EXPECT_EQ((uint8_t)paquet[6], 0xA8);
        recus++;
    }
    EXPECT_EQ(recus, 6) << "all reached the loopback listener";
    EXPECT_EQ(Section("pc-salon", "mac"), "a8-a1-59-0f-3e-7d") << "stored as typed (the profile read trims blanks)";
    std::string l1 = Section("pc-salon", "l1");
    // The journal writes the address in capitals with colons, whatever form was typed.
    EXPECT_NE(l1.find(" réveil envoyé d'ici (A8:A1:59:0F:3E:7D)"), std::string::npos) << l1;
    Pixel(f, 0, 0, "orvalde-gestion-reveil");

    // The main window's button with the management window closed: the stored address, and the
    // text in the main window's status line.
    DestroyWindow(f);
    destinations.clear();
    // With the window closed there is no field to read, so the wake-up must take the address from
    // this setting.
    EcrireReglage("Gestion 192.168.1.20", "mac", "00:11:22:33:44:55");
    Adresse("192.168.1.20");
    SendMessageW(principale, WM_COMMAND, IdReveiller, 0);
    ASSERT_EQ(destinations.size(), 12u);
    EXPECT_EQ(destinations[2].first, 0xC0A801FFu);
    EXPECT_EQ(Texte(GetDlgItem(principale, IdEtat)),
              u"Signal de réveil envoyé à 00:11:22:33:44:55. Un PC met souvent 20 à 60 secondes à démarrer.");
    while (recv(ecoute, paquet, sizeof paquet, 0) > 0) {
    }
    closesocket(ecoute);
}

TEST_F(Gestion, RestartAsksFirstAndRefusesAnOffStation)
{
    DemarrerGestion();
    // Port 1 refuses at once: the probe's answer, state 3, comes first and stays for 5 s.
    Adresse("127.0.0.1:1");
    SendMessageW(principale, WM_COMMAND, IdGestion, 0);
    HWND f = FenetreGestion();
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 50 && Point(f) == PointRegarde; i++) Pomper(50);
    ASSERT_EQ(Point(f), PointFerme);
    // A posted message with the current generation forces the off state, whatever the real probe
    // found.
    PostMessageW(f, WM_APP + AppSonde, SondeEteinte, GenerationSonde.load());
    Pomper(100);
    std::string texte = AvecBoite("Gestion à distance", IDOK, [&] { Cliquer(f, 3); });
    EXPECT_EQ(texte, "Cet ordinateur ne répond pas : il est déjà éteint, ou hors du réseau.");
    PostMessageW(f, WM_APP + AppSonde, SondeAccesFerme, GenerationSonde.load());
    Pomper(100);
    // Answering No stops at the question, so one box is enough here.
    texte = AvecBoite("Gestion à distance", IDNO, [&] { Cliquer(f, 4); });
    EXPECT_EQ(texte.rfind("Éteindre l'ordinateur 127.0.0.1:1 ?\n\nSes programmes reçoivent l'ordre de se fermer", 0), 0u) << texte;
    EXPECT_NE(texte.find("\n\nPour le rallumer ensuite : « Réveiller » (si sa carte réseau et son BIOS le permettent)."),
              std::string::npos);
    // Yes, but no password typed: the box that sends the user to the main window.
    std::string second;
    // Both boxes carry the same caption and follow each other inside one click, so a single thread
    // answers them in order.
    std::thread t([&] {
        texte = Repondre("Gestion à distance", IDYES, 8000);
        second = Repondre("Gestion à distance", IDOK, 8000);
    });
    Cliquer(f, 3);
    t.join();
    Pomper(300);
    EXPECT_EQ(texte.rfind("Redémarrer l'ordinateur 127.0.0.1:1 ?", 0), 0u) << texte;
    // The advice on switching it back on belongs to shutting down only.
    EXPECT_EQ(texte.find("Pour le rallumer"), std::string::npos);
    EXPECT_EQ(second, "Tapez d'abord le compte et le mot de passe de cet ordinateur dans la fenêtre « Vevuze r ivivuraz »,\n"
                      "puis recommencez ici. Le mot de passe n'est jamais retenu.");
    EXPECT_EQ(GetFocus(), GetDlgItem(principale, IdMotDePasse));
}

TEST_F(Gestion, RestartOverItsOwnConnection)
{
    std::string port = Variable("ORVALDE_PORT");
    if (port.empty()) GTEST_SKIP() << "run by the peer (orvalde_gestion_pair)";
    DemarrerGestion();
    std::string adresse = "127.0.0.1:" + port;
    // The peer's fingerprint is stored under its address before any connection is made to it.
    EcrireReglage("Empreintes", adresse.c_str(), Variable("ORVALDE_EMPREINTE").c_str());
    Adresse(adresse.c_str());
    // The restart takes the account and password from the main window's fields, not from the
    // management window.
    SetWindowTextA(GetDlgItem(principale, IdCompte), "ana");
    SetWindowTextA(GetDlgItem(principale, IdMotDePasse), "secret");
    SendMessageW(principale, WM_COMMAND, IdGestion, 0);
    HWND f = FenetreGestion();
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 40 && Point(f) == PointRegarde; i++) Pomper(100);
    EXPECT_EQ(Point(f), PointAllume) << "the probe reaches the peer";
    std::string texte = AvecBoite("Gestion à distance", IDYES, [&] { Cliquer(f, 3); });
    EXPECT_EQ(texte.rfind("Redémarrer l'ordinateur 127.0.0.1:", 0), 0u);
    Pomper(300);
    Pixel(f, 0, 0, "orvalde-gestion-redemarre");
    // The connection made for this one request must leave the shared link untouched: not linked,
    // and no socket held.
    EXPECT_EQ(LaLiaison.relie.load(), 0);
    EXPECT_EQ(LaLiaison.prise.load(), PriseInvalide);
    EXPECT_EQ(Section(adresse, "station"), "PC-SALON") << "the report stored on the way";
    std::string journal = LireFichier(CheminWine(Variable("ORVALDE_JOURNAL")));
    EXPECT_NE(journal.find("GESTION CONFIRMATION BONNE"), std::string::npos) << journal;
    EXPECT_NE(journal.find("RECU 5 1"), std::string::npos);
}

TEST_F(Gestion, DesktopButtonConnectsWithATypedPasswordElseAsksForIt)
{
    DemarrerGestion();
    Adresse("127.0.0.1:1");
    SendMessageW(principale, WM_COMMAND, IdGestion, 0);
    HWND f = FenetreGestion();
    ASSERT_NE(f, nullptr);
    std::string texte = AvecBoite("Gestion à distance", IDOK, [&] { Cliquer(f, 2); });
    EXPECT_EQ(texte, "Tapez le mot de passe du compte dans la fenêtre « Vevuze r ivivuraz », puis « Se relier ».");
    SetWindowTextA(GetDlgItem(principale, IdCompte), "ana");
    SetWindowTextA(GetDlgItem(principale, IdMotDePasse), "secret");
    Cliquer(f, 2);
    // The button only posts the connect command, so the queue has to run for it to start and for
    // the refusal to come back.
    Pomper(1500);
    EXPECT_EQ(Texte(GetDlgItem(principale, IdEtat)), u"Cet ordinateur ne répond pas : l'accès à distance y est-il ouvert ?")
        << "the main window was asked to connect";
}
