// The challenge in a link: answered only for the pending kind, never twice.
#include "gestion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds copies of the three outputs of one call, so that results can be compared after the local
// buffers are gone.
struct Resultat {
    ReponseGestionLue lue;
    std::vector<uint8_t> reponse;
    std::u16string texte;
};

// The length and text start at values no test expects, so an output that TraiterGestion left alone
// would show up. It must set n to at most 11, the size of r, because r is copied up to n.
Resultat Traiter(const std::vector<uint8_t>& m)
{
    uint8_t r[11];
    size_t n = 99;
    const char16_t* t = u"x";
    Resultat res;
    res.lue = TraiterGestion(m.data(), m.size(), r, &n, &t);
    res.reponse.assign(r, r + n);
    // A null text and an empty one are treated alike.
    res.texte = t ? t : u"";
    return res;
}

// A twelve-byte challenge: 11, 2, the kind (1, restart), eight bytes 10 to 17 to be echoed, and a
// last byte 99 that must not come back.
const std::vector<uint8_t> Defi = {11, 2, 1, 10, 11, 12, 13, 14, 15, 16, 17, 99};

}  // namespace

TEST(TraiterGestion, MatchingChallengeIsConfirmedOnce)
{
    uint8_t demande[3];
    DemanderGestion(GenreRedemarrer, demande);
    EXPECT_EQ(std::vector<uint8_t>(demande, demande + 3), (std::vector<uint8_t>{14, 2, 1}));
    Resultat r = Traiter(Defi);
    EXPECT_EQ(r.lue, GestionDefi);
    EXPECT_EQ(r.reponse, (std::vector<uint8_t>{14, 3, 1, 10, 11, 12, 13, 14, 15, 16, 17})) << "the twelfth byte is not sent";
    EXPECT_EQ(r.texte, u"Confirmation envoyée...");
    EXPECT_EQ(GenreEnAttente.load(), 0);
    // The first answer used up the pending kind, so the identical challenge is now refused.
    r = Traiter(Defi);
    EXPECT_EQ(r.reponse, (std::vector<uint8_t>{14, 4})) << "a second challenge without a new request";
    EXPECT_EQ(r.texte, u"Un défi sans demande d'ici : laissé sans réponse.");
}

// The request was for a shutdown and the challenge names a restart. The refusal also clears the
// pending kind, so a later matching challenge would need a new request.
TEST(TraiterGestion, OtherKindIsRefusedAndLeavesNothingPending)
{
    uint8_t demande[3];
    DemanderGestion(GenreEteindre, demande);
    Resultat r = Traiter(Defi);
    EXPECT_EQ(r.reponse, (std::vector<uint8_t>{14, 4}));
    EXPECT_EQ(GenreEnAttente.load(), 0);
}

TEST(TraiterGestion, WrongLengthsAreIgnoredAndKeepThePending)
{
    uint8_t demande[3];
    DemanderGestion(GenreRedemarrer, demande);
    // One byte short of a full challenge. The other messages have a missing or extra byte, an
    // unknown second byte, or a first byte other than 11.
    std::vector<uint8_t> onze(Defi.begin(), Defi.end() - 1);
    for (const auto& m : std::vector<std::vector<uint8_t>>{onze, {11, 3}, {11, 3, 1, 0}, {11, 4}, {11, 9, 1}, {11}, {12, 3, 1}}) {
        Resultat r = Traiter(m);
        EXPECT_EQ(r.lue, GestionIgnoree) << m.size();
        EXPECT_TRUE(r.reponse.empty());
        EXPECT_TRUE(r.texte.empty());
    }
    // An ignored message must not cost the user the request: the real challenge may still come.
    // The global is then reset for the following tests.
    EXPECT_EQ(GenreEnAttente.load(), GenreRedemarrer);
    GenreEnAttente.store(0);
}

TEST(TraiterGestion, AnswersHaveTheirTexts)
{
    struct Cas {
        std::vector<uint8_t> m;
        ReponseGestionLue lue;
        std::u16string texte;
    } cas[] = {
        {{11, 1, 'a', '=', 'b'}, GestionInfos, u""},
        {{11, 3, 1}, GestionAcceptee, u"Accepté : l'ordinateur distant redémarre (ses programmes se ferment d'abord)."},
        {{11, 3, 2}, GestionAcceptee, u"Accepté : l'ordinateur distant s'éteint (ses programmes se ferment d'abord)."},
        {{11, 4, 2}, GestionRefusee, u"Refusé : la confirmation est arrivée trop tard."},
        {{11, 4, 4}, GestionRefusee,
         u"Refusé : la gestion à distance est coupée sur cet ordinateur (« distant gestion oui » l'ouvre)."},
        {{11, 4, 7}, GestionRefusee, u"Refusé par l'ordinateur distant."},
    };
    // The wording follows the message's third byte, and a refusal reason with no text of its own,
    // such as 7, gets the general sentence. None of these answers calls for a reply.
    for (const Cas& c : cas) {
        Resultat r = Traiter(c.m);
        EXPECT_EQ(r.lue, c.lue);
        EXPECT_EQ(r.texte, c.texte);
        EXPECT_TRUE(r.reponse.empty());
    }
}
