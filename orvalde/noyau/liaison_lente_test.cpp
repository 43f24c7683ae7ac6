// The 20-second deadlines of the handshake reply and the login answer, against a peer that
// stays silent or trickles. Slow on purpose: each case waits the deadline out.
#include <chrono>

#include "essai_liaison.h"
#include "reception.h"

#ifndef _WIN32

namespace {

double Secondes(std::chrono::steady_clock::time_point debut)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
}

}  // namespace

TEST_F(EssaiLiaison, SilentPeerGivesTheTwentySecondText)
{
    DemarrerPair({"--modes", "muet"});
    auto debut = std::chrono::steady_clock::now();
    EXPECT_EQ(Relier(), 0);
    EXPECT_EQ(Message(), u"L'ordinateur distant accepte la liaison mais ne répond pas (rien en vingt secondes) : abandon.");
    EXPECT_GT(Secondes(debut), 19.5);
    EXPECT_LT(Secondes(debut), 23.0);
}

TEST_F(EssaiLiaison, TrickledReplyMustBeWholeWithinTwentySeconds)
{
    // A byte group every second: each read alone would pass its own time-out.
    DemarrerPair({"--modes", "goutte:40:1"});
    auto debut = std::chrono::steady_clock::now();
    EXPECT_EQ(Relier(), 0);
    EXPECT_EQ(Message(), u"L'ordinateur distant accepte la liaison mais ne répond pas (rien en vingt secondes) : abandon.");
    EXPECT_LT(Secondes(debut), 23.0);
}

TEST_F(EssaiLiaison, TrickledReplyWithinTheDeadlineConnects)
{
    DemarrerPair({"--modes", "goutte:200:1.5"});
    EXPECT_EQ(Relier(), 1);
}

TEST_F(EssaiLiaison, LoginAnswerHasItsOwnDeadline)
{
    for (const char* mode : {"muetlogin", "lentlogin:1:1"}) {
        PairDistant p;
        ASSERT_TRUE(p.Demarrer({"--modes", mode}));
        std::string adresse = "127.0.0.1:" + std::to_string(p.port);
        EcrireReglage("Empreintes", adresse.c_str(), p.empreinte.c_str());
        auto debut = std::chrono::steady_clock::now();
        EXPECT_EQ(SeRelier(adresse.c_str(), "ana", "secret"), 0) << mode;
        EXPECT_EQ(Message(), u"L'ordinateur distant a coupé la liaison.") << mode;
        EXPECT_LT(Secondes(debut), 23.0) << mode;
        FermerPriseLiaison();
        OublierLiaison();
    }
}

#endif

#ifndef _WIN32
TEST_F(EssaiLiaison, SilenceOfFortyFiveSecondsEndsAnAcknowledgedLink)
{
    DemarrerPair({"--modes", "silence", "--offre", "0x01"});
    ASSERT_EQ(Relier(), 1);
    ASSERT_TRUE(LaLiaison.options & OptionAccuseEcran);
    // Nothing comes after the welcome: the receiver ends with reason 0 ("La liaison est finie.").
    auto debut = std::chrono::steady_clock::now();
    EXPECT_EQ(BoucleReception(), FinNormale);
    EXPECT_TRUE(LaLiaison.delaiDepasse);
    EXPECT_GT(Secondes(debut), 44.0);
    EXPECT_LT(Secondes(debut), 48.0);
}
#endif
