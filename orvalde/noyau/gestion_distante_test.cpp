// Remote management: the window's last-seen and journal texts, the receiver's challenge
// handling in a link, and a restart or shutdown over a connection of its own, against the
// independent Python peer.
#include "gestion_distante.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "essai_liaison.h"
#include "gestion.h"
#include "reception.h"
#include "stations.h"

// The unit changes at 120 minutes (hours) and at 2880 minutes (days), and the division drops the
// remainder: 130 / 60 gives 2 h, 2879 / 60 gives 47 h, 100000 / 1440 gives 69 days. The cases sit
// on both sides of each change.
TEST(GestionTextes, LastSeenTextByMinutes)
{
    struct Cas {
        uint64_t minutes;
        std::u16string texte;
    } cas[] = {
        {0, u"répondait il y a moins d'une minute"}, {1, u"répondait il y a 1 min"},
        {119, u"répondait il y a 119 min"},          {120, u"répondait il y a 2 h"},
        {130, u"répondait il y a 2 h"},              {2879, u"répondait il y a 47 h"},
        {2880, u"répondait il y a 2 jours"},         {100000, u"répondait il y a 69 jours"},
    };
    // This minute count is above 4294967295, so both arguments need their full 64 bits.
    const uint64_t maintenant = 13412345678ull;
    for (const Cas& c : cas) {
        char16_t t[80];
        TexteVu(maintenant, maintenant - c.minutes, t, 80);
        EXPECT_EQ(std::u16string(t), c.texte) << c.minutes;
    }
    char16_t t[80];
    // As unsigned values, maintenant - vu would be 2^64 - 5 here and would read as an enormous
    // number of days.
    TexteVu(maintenant, maintenant + 5, t, 80);
    EXPECT_EQ(std::u16string(t), u"répondait il y a moins d'une minute") << "a vu in the future does not wrap";
}

TEST(GestionTextes, JournalIsNewestFirstFromBothSides)
{
    // Five keys are written but four lines are expected, because the empty l2 does not count. The
    // j and l entries end up in one sorted list, so which prefix a line came from does not matter.
    ReglagesNeufs("[Gestion pc]\r\nj1=2026-12-18 22:40 mis en veille\r\nj2=2026-12-19 09:15 allumé\r\n"
                  "l1=2026-12-19 10:02 réveil envoyé d'ici (A8:A1:59:0F:3E:7D)\r\nl2=\r\nl3=sans date\r\n");
    char lignes[LignesJournalMax][TailleLigneJournal];
    ASSERT_EQ(LireJournalStation("pc", lignes), 4);
    EXPECT_STREQ(lignes[0], "sans date") << "plain descending byte order: letters sort after digits";
    EXPECT_STREQ(lignes[1], "2026-12-19 10:02 réveil envoyé d'ici (A8:A1:59:0F:3E:7D)");
    EXPECT_STREQ(lignes[2], "2026-12-19 09:15 allumé");
    EXPECT_STREQ(lignes[3], "2026-12-18 22:40 mis en veille");
    // With fresh settings the station has no section, and the count must be 0 rather than lines
    // left over from the previous read.
    ReglagesNeufs();
    EXPECT_EQ(LireJournalStation("pc", lignes), 0);
}

TEST(GestionTextes, JournalLabels)
{
    // A fixed "today" keeps the expected labels stable. A line from the same day shows its time
    // alone, while one from the day before gets "18.12 " in front.
    const DateLocale aujourdhui = {2026, 12, 19, 11, 0};
    struct Cas {
        const char* ligne;
        int datee;
        const char* etiquette;
        const char* corps;
    } cas[] = {
        {"2026-12-19 09:15 allumé", 1, "09:15", "allumé"},
        {"2026-12-18 22:40 mis en veille", 1, "18.12 22:40", "mis en veille"},
        {"2026-12-19 09:15", 0, "", "2026-12-19 09:15"},  // 16 bytes: not longer than 16
        {"2026-12-19 09:15 ", 1, "09:15", ""},
        {"2026-12-19 09:15 x", 1, "09:15", "x"},
        {"2026/12/19 09:15 x", 0, "", "2026/12/19 09:15 x"},
        {"sans date du tout ici", 0, "", "sans date du tout ici"},
    };
    for (const Cas& c : cas) {
        // The longest label expected here, "18.12 22:40", takes 11 characters and a terminator.
        // For a dated line corps starts after the 17 bytes of date, time and space; for an undated
        // one it is the whole line and the label is empty.
        char e[16];
        const char* corps;
        EXPECT_EQ(EtiquetteJournal(c.ligne, aujourdhui, e, &corps), c.datee) << c.ligne;
        EXPECT_STREQ(e, c.etiquette) << c.ligne;
        EXPECT_STREQ(corps, c.corps) << c.ligne;
    }
}

#ifndef _WIN32

namespace {

// Reads back one value from the address's own section. The "(absent)" default lets a test tell a
// key that was never written from one holding an empty value.
std::string Cle(const std::string& adresse, const char* cle)
{
    char v[400];
    LireReglage(("Gestion " + adresse).c_str(), cle, "(absent)", v, sizeof v);
    return v;
}

std::vector<std::u16string> montres;
// Each text is copied into the vector, so the pointer need not stay valid after the call.
void Montrer(const char16_t* t) { montres.push_back(t); }

// Noter runs on the receiver thread while the test thread polls Postes(), so both vectors are
// reached under this lock. Tests read them directly only once that thread has been joined.
std::mutex verrouPostes;
std::vector<std::u16string> textesPostes;
std::vector<uint32_t> postes;
// Stands in for the window's message queue. With AppTexteGestion, l carries a heap text whose
// ownership passes to the handler, so it is copied and then freed here; other messages only leave
// their number.
int Noter(uint32_t n, uintptr_t, intptr_t l)
{
    std::lock_guard<std::mutex> g(verrouPostes);
    postes.push_back(n);
    if (n == AppTexteGestion) {
        textesPostes.push_back((const char16_t*)l);
        free((void*)l);
    }
    return 1;
}

size_t Postes()
{
    std::lock_guard<std::mutex> g(verrouPostes);
    return textesPostes.size();
}

// Resets the globals that outlive a single test: the recorded texts, the pending kind, the total
// wait and the posting hook.
class Gestion : public EssaiLiaison {
protected:
    void SetUp() override
    {
        EssaiLiaison::SetUp();
        montres.clear();
        textesPostes.clear();
        postes.clear();
        GenreEnAttente.store(0);
        DelaiGestionTotalMs = 30000;
    }
    void TearDown() override
    {
        // Cleared before the base class tears the link down, so nothing is posted to Noter from
        // then on.
        PosterGestion = nullptr;
        DelaiGestionTotalMs = 30000;
        EssaiLiaison::TearDown();
    }

    // The password buffer must be writable and 600 bytes long, since the call wipes it. A test
    // that wants to check the wiping passes its own buffer; the others use the local one.
    ResultatGestion Demander(uint8_t genre, char* motDePasse = nullptr)
    {
        char mot[600] = "secret";
        char* m = motDePasse ? motDePasse : mot;
        return GererParLiaisonPropre(Adresse().c_str(), "ana", m, 600, genre, Montrer);
    }
    bool Nul(const void* p, size_t n)
    {
        for (size_t i = 0; i < n; i++)
            if (((const uint8_t*)p)[i]) return false;
        return true;
    }
};

}  // namespace

// Follows an accepted restart from connection to goodbye, then checks what must be gone afterwards
// (password, keys, socket, frame buffer) and what must remain (the station's stored information).
TEST_F(Gestion, OwnConnectionAcceptedStoresInfoAndSaysGoodbye)
{
    DemarrerPair({"--gestion", "1", "--reponse-gestion", "accepte"});
    char mot[600] = "secret";
    EXPECT_EQ(Demander(GenreRedemarrer, mot), GestionAccord);
    ASSERT_EQ(montres.size(), 3u);
    EXPECT_EQ(montres[0], u"Liaison en cours...");
    EXPECT_EQ(montres[1], u"Demande envoyée...");
    EXPECT_EQ(montres[2], u"Accepté : l'ordinateur distant redémarre (ses programmes se ferment d'abord).");
    EXPECT_TRUE(Nul(mot, sizeof mot)) << "the password copy is wiped";
    EXPECT_TRUE(Nul(LaLiaison.cleClient, 32) && Nul(LaLiaison.cleServeur, 32)) << "both record keys are wiped";
    EXPECT_EQ(LaLiaison.prise.load(), PriseInvalide);
    EXPECT_EQ(LaLiaison.tampons, nullptr) << "the frame buffer is freed";
    // The peer is a separate process, so its output is waited for. Once the confirmation line is
    // there, the earlier request line can be counted without waiting.
    EXPECT_TRUE(pair.AttendreLigne("GESTION CONFIRMATION BONNE"));
    EXPECT_TRUE(pair.AttendreLigne("RECU 5 1"));
    EXPECT_EQ(pair.Lignes("GESTION DEMANDE 1").size(), 1u);
    EXPECT_EQ(Cle(Adresse(), "station"), "PC-SALON");
    EXPECT_EQ(Cle(Adresse(), "j1"), "2026-12-19 09:15 allumé par le bouton");
    EXPECT_NE(Cle(Adresse(), "vu"), "(absent)");
}

TEST_F(Gestion, OwnConnectionRefusalsAndSilence)
{
    struct Cas {
        const char* mode;
        uint8_t genre;
        ResultatGestion resultat;
        std::u16string texte;
    } cas[] = {
        {"tardif", GenreEteindre, GestionRefus, u"Refusé par l'ordinateur distant (confirmation trop tardive)."},
        {"coupee", GenreEteindre, GestionRefus, u"Refusé par l'ordinateur distant (gestion à distance coupée là-bas)."},
        {"accepte", GenreEteindre, GestionAccord, u"Accepté : l'ordinateur distant s'éteint (ses programmes se ferment d'abord)."},
        {"silence", GenreRedemarrer, GestionSansReponse, u"Pas de réponse de l'ordinateur distant."},
        {"court", GenreRedemarrer, GestionSansReponse, u"Pas de réponse de l'ordinateur distant."},
        {"autre", GenreRedemarrer, GestionSansReponse, u"Pas de réponse de l'ordinateur distant."},
    };
    DelaiGestionTotalMs = 1500;  // silence ends the whole wait sooner in a test
    for (const Cas& c : cas) {
        // Each case gets a new peer with its own port and key, so the fixture's peer is not used.
        PairDistant p;
        ASSERT_TRUE(p.Demarrer({"--gestion", "1", "--reponse-gestion", c.mode}));
        std::string adresse = "127.0.0.1:" + std::to_string(p.port);
        // Storing the fingerprint beforehand lets the handshake find a known key and go on without
        // asking a question.
        EcrireReglage("Empreintes", adresse.c_str(), p.empreinte.c_str());
        montres.clear();
        char mot[600] = "secret";
        EXPECT_EQ(GererParLiaisonPropre(adresse.c_str(), "ana", mot, 600, c.genre, Montrer), c.resultat) << c.mode;
        ASSERT_FALSE(montres.empty());
        EXPECT_EQ(montres.back(), c.texte) << c.mode;
        EXPECT_TRUE(p.AttendreLigne("RECU 5 1")) << c.mode << ": Adieu after every answer";
        // In these two modes the challenge must not be confirmed. The goodbye has already been
        // waited for, so a confirmation sent before it would be in the peer's output by now.
        if (!strcmp(c.mode, "court") || !strcmp(c.mode, "autre")) {
            EXPECT_TRUE(p.Lignes("GESTION CONFIRMATION").empty()) << c.mode << ": no confirmation sent";
        }
    }
}

TEST_F(Gestion, PeerThatKeepsTalkingCannotHoldTheCaller)
{
    // A record every 0.3 s would keep 400 reads of 15 s going for hours; the whole wait ends it.
    DemarrerPair({"--gestion", "1", "--reponse-gestion", "bavard:0.3"});
    DelaiGestionTotalMs = 2000;
    auto debut = std::chrono::steady_clock::now();
    EXPECT_EQ(Demander(GenreRedemarrer), GestionSansReponse);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
    // The wait is set to 2 s; the other 4 s leave room for the connection and a slow machine.
    // steady_clock keeps a change of the system time out of the measurement.
    EXPECT_LT(ms, 6000.0);
    EXPECT_EQ(montres.back(), u"Pas de réponse de l'ordinateur distant.");
}

TEST_F(Gestion, OwnConnectionWithoutManagementSaysSoAndFailedLoginShowsWhy)
{
    DemarrerPair({"--gestion", "0"});
    EXPECT_EQ(Demander(GenreRedemarrer), GestionInconnue);
    EXPECT_EQ(montres.back(), u"Cet ordinateur ne connaît pas encore la gestion à distance (mettez QUILOR OS à jour), ou il "
                              u"l'a coupée (« distant gestion oui »).");
    // The missing capability is noticed after login, so no request leaves, yet the connection
    // still ends with a goodbye.
    EXPECT_TRUE(pair.Lignes("GESTION DEMANDE").empty());
    EXPECT_TRUE(pair.AttendreLigne("RECU 5 1"));
    montres.clear();
    char mot[600] = "secret";
    // LireAdresse refuses port 0, so the attempt ends with "Adresse inconnue." before a socket is
    // opened, and the reason must still reach the caller's display.
    EXPECT_EQ(GererParLiaisonPropre("127.0.0.1:0", "ana", mot, 600, 1, Montrer), GestionLiaisonRatee);
    EXPECT_EQ(montres.back(), u"Adresse inconnue.");
    EXPECT_TRUE(Nul(mot, sizeof mot)) << "wiped on failure too";
}

TEST_F(Gestion, InLinkChallengeAnsweredOnlyForThePendingKind)
{
    DemarrerPair({"--gestion", "1", "--reponse-gestion", "accepte"});
    ASSERT_EQ(Relier(), 1);
    ASSERT_EQ(LaLiaison.gestion, 1);
    // The hook and the address are set before the receiver thread starts, because that thread uses
    // them as soon as an answer arrives.
    PosterGestion = Noter;
    DefinirAdresseGestion(Adresse().c_str());
    uint32_t generation = NouvelleGenerationReception();
    std::thread receveur([generation] { BoucleReception(generation); });
    const uint8_t infos[2] = {14, 1};
    EnvoyerMessage(infos, 2);
    uint8_t demande[3];
    // DemanderGestion marks the kind as pending while it fills the message, so this is done before
    // sending. A challenge that arrived with nothing pending would be refused.
    DemanderGestion(GenreEteindre, demande);
    EnvoyerMessage(demande, 3);
    // Polls for at most 250 x 20 ms = 5 s, until both the confirmation text and the final answer
    // have been posted.
    for (int i = 0; i < 250 && Postes() < 2; i++) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The generation is withdrawn first, then the connection is closed, and the join comes last
    // because the loop may be blocked in a read until the close.
    GenerationReception.store(0);
    DireAdieuEtFermer();
    receveur.join();
    ASSERT_EQ(textesPostes.size(), 2u);
    EXPECT_EQ(textesPostes[0], u"Confirmation envoyée...");
    EXPECT_EQ(textesPostes[1], u"Accepté : l'ordinateur distant s'éteint (ses programmes se ferment d'abord).");
    EXPECT_TRUE(pair.AttendreLigne("GESTION CONFIRMATION BONNE"));
    EXPECT_EQ(GenreEnAttente.load(), 0);
    EXPECT_EQ(Cle(Adresse(), "station"), "PC-SALON") << "stored for the window's station";
    EXPECT_NE(std::find(postes.begin(), postes.end(), (uint32_t)AppInfosRangees), postes.end());
    // The address is a global, so it is emptied to keep later tests from storing under this
    // station.
    DefinirAdresseGestion("");
}

// A restart is requested but the peer challenges for another kind. The receiver must answer {14,
// 4}, post one text and forget the request.
TEST_F(Gestion, InLinkChallengeOfAnotherKindIsRefused)
{
    DemarrerPair({"--gestion", "1", "--reponse-gestion", "autre"});
    ASSERT_EQ(Relier(), 1);
    PosterGestion = Noter;
    uint32_t generation = NouvelleGenerationReception();
    std::thread receveur([generation] { BoucleReception(generation); });
    uint8_t demande[3];
    DemanderGestion(GenreRedemarrer, demande);
    EnvoyerMessage(demande, 3);
    // One text is enough here: the refusal is the end of the exchange and no acceptance follows.
    for (int i = 0; i < 250 && Postes() < 1; i++) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(pair.AttendreLigne("GESTION SANS CONFIRMATION")) << "{14, 4}";
    GenerationReception.store(0);
    DireAdieuEtFermer();
    receveur.join();
    ASSERT_EQ(textesPostes.size(), 1u);
    EXPECT_EQ(textesPostes[0], u"Un défi sans demande d'ici : laissé sans réponse.");
    EXPECT_EQ(GenreEnAttente.load(), 0) << "nothing left pending";
    EXPECT_TRUE(pair.Lignes("GESTION CONFIRMATION").empty());
}

#endif
