// The handshake, known hosts, records and login against the independent Python peer.
#include <cstdlib>
#include <cstring>
#include <thread>

#include "accueil.h"
#include "essai_liaison.h"
#include "systeme.h"

#ifndef _WIN32

// The default DemarrerPair has the peer's fingerprint stored beforehand, so the link opens without
// a question. Two records leave the client, login then options, and one arrives, the welcome; the
// counters must say exactly that, since a record opens only under the counter its sender used.
TEST_F(EssaiLiaison, GoodLinkOpensTheFirstRecordsOnBothSides)
{
    // 0x43 is 1 + 2 + 64: OptionAccuseEcran, OptionTexte and OptionFichiers. The same value must
    // come back as the last byte of the Options record, 06 1f 00 43.
    DemarrerPair({"--offre", "0x43"});
    ASSERT_EQ(Relier(), 1) << (const char*)nullptr;
    EXPECT_TRUE(questions.empty()) << "a known fingerprint asks nothing";
    EXPECT_EQ(LaLiaison.largeur, 640u);
    EXPECT_EQ(LaLiaison.hauteur, 480u);
    EXPECT_EQ(LaLiaison.options, 0x43) << "bits 0, 1, 6 are always offered by the client";
    ASSERT_NE(LaLiaison.tampons, nullptr);
    // The peer opened counter 0 (login) and 1 (options) of direction 1; the client opened the
    // peer's counter 0 of direction 2, the welcome.
    ASSERT_TRUE(pair.AttendreLigne("RECU 6 4 061f0043"));
    EXPECT_EQ(LaLiaison.compteurEnvoi, 2u);
    EXPECT_EQ(LaLiaison.compteurReception, 1u);
    EXPECT_EQ(pair.Lignes("COMPTE ana").size(), 1u);
}

// Runs a fresh peer per failure and stores its fingerprint first, so no first-contact question
// comes before the failure under test. The "reponse:" modes give the login answer in hex: 02 03 is
// a refusal with 3 tries left, 06 01 00 00 is "busy", and the same answer one byte shorter is
// unexpected.
TEST_F(EssaiLiaison, EachHandshakeFailureHasItsText)
{
    struct Cas {
        const char* mode;
        std::u16string texte;
    } cas[] = {
        {"signature", u"La signature de l'ordinateur distant est fausse : liaison refusée."},
        {"zero", u"Clé refusée."},
        {"ferme", u"L'ordinateur distant a coupé la liaison dès le salut.\nSon système est peut-être d'avant le double "
                  u"verrou (X25519 + ML-KEM) : mettez-le à jour."},
        {"etiquettes", u"L'ordinateur distant a coupé la liaison."},
        {"autrecle", u"Empreinte changée : liaison refusée."},
        {"reponse:0203", u"Nom de compte ou mot de passe refusé (encore 3 essai(s) sur cette liaison)."},
        {"reponse:06010000", u"Quelqu'un est déjà relié à cet ordinateur : il ne sert qu'un correspondant à la fois.\n"
                             u"(Votre mot de passe n'a pas été regardé.)"},
        {"reponse:060100", u"Réponse inattendue."},
        {"reponse:07", u"Réponse inattendue."},
    };
    for (const Cas& c : cas) {
        PairDistant p;
        ASSERT_TRUE(p.Demarrer({"--modes", c.mode}));
        std::string adresse = "127.0.0.1:" + std::to_string(p.port);
        EcrireReglage("Empreintes", adresse.c_str(), p.empreinte.c_str());
        EXPECT_EQ(SeRelier(adresse.c_str(), "ana", "secret"), 0) << c.mode;
        EXPECT_EQ(Message(), c.texte) << c.mode;
        // LaLiaison is one global shared by the cases: without closing and forgetting it, the next
        // case would start with the socket and keys of this one.
        FermerPriseLiaison();
        OublierLiaison();
        // These three fail while the server is still being authenticated. The login must come
        // after that step, so the peer may not have logged an account line.
        if (!strcmp(c.mode, "signature") || !strcmp(c.mode, "zero") || !strcmp(c.mode, "autrecle")) {
            EXPECT_TRUE(p.Lignes("COMPTE").empty()) << c.mode << ": the password never left";
        }
    }
}

// Checks the address reader first, then that SeRelier turns its refusal into a text. 4294972255 is
// 2^32 + 4959: a port read into 32 bits would wrap to the valid-looking 4959. The accepted rows
// fix the tolerance: a blank or "+" before the digits and letters after them pass, the last colon
// splits, and no colon means port 5959.
TEST_F(EssaiLiaison, AddressTableFailsBeforeAnyConnection)
{
    struct Cas {
        const char* adresse;
        int bon;
        const char* hote;
        uint16_t port;
    } cas[] = {
        {"hote:", 0, "", 0},           {"hote:0", 0, "", 0},       {"hote:70000", 0, "", 0},
        {"hote:4294972255", 0, "", 0}, {"hote:-5", 0, "", 0},      {"hote: 6000x", 1, "hote", 6000},
        {"a:b:7000", 1, "a:b", 7000},  {"hote", 1, "hote", 5959},  {"hote:+80", 1, "hote", 80},
    };
    for (const Cas& c : cas) {
        char hote[200];
        uint16_t port = 0;
        ASSERT_EQ(LireAdresse(c.adresse, hote, &port), c.bon) << c.adresse;
        // Accepted rows stop here: their hosts are made up, and SeRelier would really try to reach
        // them.
        if (c.bon) {
            EXPECT_STREQ(hote, c.hote);
            EXPECT_EQ(port, c.port);
            continue;
        }
        EXPECT_EQ(SeRelier(c.adresse, "ana", "x"), 0);
        EXPECT_EQ(Message(), u"Adresse inconnue.") << c.adresse;
    }
    // The port is valid here, so only the missing host can cause the refusal.
    EXPECT_EQ(SeRelier(":5959", "ana", "x"), 0);
    EXPECT_EQ(Message(), u"Adresse inconnue.") << "an empty host";
}

// An account of 64 characters, a password of 200 and an empty account are refused before any
// socket is opened, which the peer's connection count of 0 proves. The last call, at 63 and 199,
// also shows that the peer was reachable all along.
TEST_F(EssaiLiaison, LongAccountOrPasswordIsRefusedWithoutConnecting)
{
    DemarrerPair({});
    std::string compte(64, 'a'), mot(200, 'm');
    EXPECT_EQ(Relier(compte.c_str(), "x"), 0);
    EXPECT_EQ(Message(), u"Donnez le nom du compte et son mot de passe.");
    EXPECT_EQ(Relier("ana", mot.c_str()), 0);
    EXPECT_EQ(Relier("", "x"), 0);
    EXPECT_EQ(LaLiaison.prise.load(), PriseInvalide);
    EXPECT_EQ(pair.Connexions(), 0);
    EXPECT_EQ(Relier(std::string(63, 'a').c_str(), std::string(199, 'm').c_str()), 1) << "the limits themselves pass";
}

// An unknown address takes two connections: the first learns the fingerprint and is closed before
// the user is asked, the second logs in after the yes. Hence two CONNEXION lines but a single
// COMPTE line.
TEST_F(EssaiLiaison, FirstContactYesStoresAndReconnectsWithFreshKeys)
{
    DemarrerPair({}, false);
    reponse = 1;
    ASSERT_EQ(Relier(), 1);
    ASSERT_EQ(questions, std::vector<int>{QuestionPremiere});
    // The question must show the whole fingerprint, as the user has nothing else to compare. It is
    // plain ASCII, so widening it character by character is enough.
    EXPECT_NE(derniere.find(std::u16string(pair.empreinte.begin(), pair.empreinte.end())), std::u16string::npos);
    std::vector<std::string> connexions = pair.Lignes("CONNEXION");
    ASSERT_EQ(connexions.size(), 2u);
    EXPECT_NE(connexions[0].substr(2), connexions[1].substr(2)) << "the second connection draws new keys";
    char stockee[64];
    LireReglage("Empreintes", Adresse().c_str(), "", stockee, sizeof stockee);
    EXPECT_EQ(stockee, pair.empreinte);
    EXPECT_EQ(pair.Lignes("COMPTE").size(), 1u);
}

// A no must leave no trace: no stored entry, no open socket, no second connection and no record at
// the peer.
TEST_F(EssaiLiaison, FirstContactNoStoresNothingAndSendsNothing)
{
    DemarrerPair({}, false);
    reponse = 0;
    EXPECT_EQ(Relier(), 0);
    EXPECT_EQ(Message(), u"Empreinte non confirmée.");
    EXPECT_EQ(LaLiaison.prise.load(), PriseInvalide) << "the connection is closed before asking";
    char stockee[64];
    LireReglage("Empreintes", Adresse().c_str(), "", stockee, sizeof stockee);
    EXPECT_STREQ(stockee, "");
    // Waiting for the peer's end line first makes the two checks below final: a connection or
    // record line can no longer turn up late.
    EXPECT_TRUE(pair.AttendreLigne("FIN"));
    EXPECT_EQ(pair.Connexions(), 1);
    EXPECT_TRUE(pair.Lignes("RECU").empty()) << "nothing after the hello";
}

TEST_F(EssaiLiaison, TwoAddressesOfOneComputerAreTwoEntries)
{
    DemarrerPair({});
    reponse = 1;
    std::string autre = "localhost:" + std::to_string(pair.port);
    ASSERT_EQ(SeRelier(autre.c_str(), "ana", "secret"), 1);
    EXPECT_EQ(questions, std::vector<int>{QuestionPremiere}) << "the stored 127.0.0.1 entry does not count";
    char stockee[64];
    LireReglage("Empreintes", autre.c_str(), "", stockee, sizeof stockee);
    EXPECT_EQ(stockee, pair.empreinte);
}

// A stored full fingerprint that differs is a refusal, not a question: even with the answer set to
// yes, the link fails after one connection and no record is sent.
TEST_F(EssaiLiaison, ChangedFingerprintWarnsAndSendsNoRecord)
{
    DemarrerPair({}, false);
    EcrireReglage("Empreintes", Adresse().c_str(), "0000-0000-0000-0000-0000-0000-0000-0000");
    reponse = 1;  // a warning cannot be accepted
    EXPECT_EQ(Relier(), 0);
    EXPECT_EQ(Message(), u"Empreinte changée : liaison refusée.");
    ASSERT_EQ(questions, std::vector<int>{AvertissementChange});
    // rfind with position 0 can match only at the very start, so this checks that the warning
    // opens with these words.
    EXPECT_EQ(derniere.rfind(u"ATTENTION : l'empreinte de cet ordinateur a changé.", 0), 0u);
    EXPECT_EQ(pair.Connexions(), 1);
    EXPECT_TRUE(pair.Lignes("RECU").empty());
}

// The first 19 characters are four groups of four and three dashes, half of the full fingerprint.
// A stored half that matches leads to its own question, and the yes replaces it with the full one.
TEST_F(EssaiLiaison, ShortFingerprintUpgradesAfterYes)
{
    DemarrerPair({}, false);
    EcrireReglage("Empreintes", Adresse().c_str(), pair.empreinte.substr(0, 19).c_str());
    reponse = 1;
    ASSERT_EQ(Relier(), 1);
    EXPECT_EQ(questions, std::vector<int>{QuestionMiseANiveau});
    char stockee[64];
    LireReglage("Empreintes", Adresse().c_str(), "", stockee, sizeof stockee);
    EXPECT_EQ(stockee, pair.empreinte);
}

// The two modes apply to the two connections in turn: the key the user confirmed on the first is
// gone on the second. The client must compare again after the yes, and refuse without asking a
// second time or sending the login.
TEST_F(EssaiLiaison, KeyChangingBetweenTheTwoConnectionsIsRefused)
{
    DemarrerPair({"--modes", "bon,change"}, false);
    reponse = 1;
    EXPECT_EQ(Relier(), 0);
    EXPECT_EQ(Message(), u"L'ordinateur distant n'a plus la clé qui vient d'être confirmée : liaison refusée.");
    EXPECT_EQ(questions.size(), 1u) << "no second question";
    EXPECT_TRUE(pair.Lignes("COMPTE").empty());
}

// The largest message is 262145 bytes, the type byte and 262144 more; one byte above is refused. A
// refusal must not move the send counter: the peer counts received records, so a skipped number
// would make the next one fail to open.
TEST_F(EssaiLiaison, RecordLimitsAndCounter)
{
    DemarrerPair({});
    ASSERT_EQ(Relier(), 1);
    std::vector<uint8_t> grand(262146, 0x42);
    grand[0] = 8;
    uint64_t avant = LaLiaison.compteurEnvoi;
    EXPECT_EQ(EnvoyerMessage(grand.data(), 262146), 0);
    EXPECT_EQ(LaLiaison.compteurEnvoi, avant) << "a refused message leaves the counter";
    EXPECT_EQ(EnvoyerMessage(grand.data(), 262145), 1);
    EXPECT_TRUE(pair.AttendreLigne("RECU 8 262145"));
    // The three are the login, the options and the message of 262145 bytes.
    EXPECT_EQ(pair.Lignes("RECU").size(), 3u) << "nothing of the refused one reached the wire";
    FermerPriseLiaison();
    // Read again because the accepted message moved the counter; a send on the closed socket must
    // then leave it where it is.
    avant = LaLiaison.compteurEnvoi;
    uint8_t touche[4] = {2, 30, 0, 0};
    EXPECT_EQ(EnvoyerMessage(touche, 4), 0);
    EXPECT_EQ(LaLiaison.compteurEnvoi, avant);
}

// Around the fixed 532-byte buffer: 512 bytes are the most it seals, 513 and up go to the heap.
TEST_F(EssaiLiaison, RecordsAroundTheFixedBufferArriveWhole)
{
    DemarrerPair({});
    ASSERT_EQ(Relier(), 1);
    // The range crosses both edges, the 512 bytes of message and the 532 of the buffer, so an
    // error of a few bytes on either side shows up.
    for (size_t n = 510; n <= 534; n++) {
        std::vector<uint8_t> m(n, (uint8_t)n);
        m[0] = 2;
        ASSERT_EQ(EnvoyerMessage(m.data(), n), 1) << n;
    }
    // The blank after the number ends it, so the prefix matches this exact length only.
    for (size_t n = 510; n <= 534; n++) EXPECT_TRUE(pair.AttendreLigne("RECU 2 " + std::to_string(n) + " ")) << n;
    EXPECT_TRUE(pair.Lignes("FIN").empty());
}

// The largest record the client takes keeps the link: the next one still opens.
TEST_F(EssaiLiaison, ReceivedRecordOfTheLargestSizeKeepsTheLink)
{
    DemarrerPair({"--actions", "grand:400000,fin"});
    ASSERT_EQ(Relier(), 1);
    uint8_t* message = nullptr;
    // The returned length is that of the message, whose buffer the caller frees. One byte more on
    // the wire is the "long400001" case of HostileRecordsEndTheLink, which ends the link.
    ASSERT_EQ(RecevoirMessage(&message), (size_t)TrameMaximum);
    EXPECT_EQ(message[0], 200);
    free(message);
    ASSERT_EQ(RecevoirMessage(&message), 1u);
    EXPECT_EQ(message[0], 4);
    free(message);
}

// Each side is taken to its upper bound while the other sits at its lower one. Both shapes have
// 8192 x 64 = 524288 pixels, so one product serves for the two.
TEST_F(EssaiLiaison, WidestAndTallestScreensConnect)
{
    for (const char* taille : {"8192x64", "64x8192"}) {
        PairDistant p;
        ASSERT_TRUE(p.Demarrer({"--ecran", taille}));
        std::string adresse = "127.0.0.1:" + std::to_string(p.port);
        EcrireReglage("Empreintes", adresse.c_str(), p.empreinte.c_str());
        ASSERT_EQ(SeRelier(adresse.c_str(), "ana", "x"), 1) << taille;
        ASSERT_NE(LaLiaison.tampons, nullptr);
        EXPECT_EQ((uint64_t)LaLiaison.largeur * LaLiaison.hauteur, 8192u * 64u) << taille;
        FermerPriseLiaison();
        OublierLiaison();
    }
}

// The handshake and the welcome are good in these modes, so SeRelier succeeds and the fault lies
// in what follows. A record that is altered, repeated, out of order, of a bad length or cut short
// must give 0 and no buffer.
TEST_F(EssaiLiaison, HostileRecordsEndTheLink)
{
    for (const char* mode : {"altere", "rejoue", "desordre", "long0", "long400001", "coupe"}) {
        PairDistant p;
        ASSERT_TRUE(p.Demarrer({"--modes", mode}));
        std::string adresse = "127.0.0.1:" + std::to_string(p.port);
        EcrireReglage("Empreintes", adresse.c_str(), p.empreinte.c_str());
        ASSERT_EQ(SeRelier(adresse.c_str(), "ana", "secret"), 1) << mode;
        uint8_t* message = nullptr;
        size_t n = RecevoirMessage(&message);
        if (!strcmp(mode, "rejoue") || !strcmp(mode, "desordre")) {
            // The first copy opens; the replayed or swapped one does not.
            if (!strcmp(mode, "rejoue")) {
                EXPECT_EQ(n, 2u);
            }
            free(message);
            n = RecevoirMessage(&message);
        }
        EXPECT_EQ(n, 0u) << mode;
        // After the replay, this pointer still holds the address just freed unless RecevoirMessage
        // clears it on failure; a caller that frees it after a 0 relies on that.
        EXPECT_EQ(message, nullptr);
        FermerPriseLiaison();
        OublierLiaison();
    }
}

// Four threads send 60 messages each, two of them 3000 bytes long (past the fixed buffer) and two
// 40 bytes. Taking the counter and writing the record must be one step under the send lock;
// otherwise two records could swap or mix on the wire and the peer would stop opening them.
TEST_F(EssaiLiaison, ConcurrentSendersKeepRecordsWhole)
{
    DemarrerPair({});
    ASSERT_EQ(Relier(), 1);
    const int fils = 4, chacun = 60;
    std::vector<std::thread> t;
    for (int f = 0; f < fils; f++)
        t.emplace_back([f] {
            std::vector<uint8_t> m(f % 2 ? 40 : 3000, (uint8_t)f);
            m[0] = 2;
            for (int i = 0; i < chacun; i++) {
                EXPECT_EQ(EnvoyerMessage(m.data(), m.size()), 1);
                if (f % 2 == 0) CederAuxPetitsMessages();
            }
        });
    for (std::thread& x : t) x.join();
    ASSERT_TRUE(pair.AttendreLigne("RECU", 10000));
    // The senders finish before the peer has read everything, so this polls for up to 200 x 20 ms,
    // four seconds, until the 240 lines are there.
    for (int essai = 0; essai < 200 && pair.Lignes("RECU 2").size() < (size_t)(fils * chacun); essai++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(pair.Lignes("RECU 2").size(), (size_t)(fils * chacun)) << "every record opened in order";
    EXPECT_TRUE(pair.Lignes("FIN").empty());
}

// Two welcomes that bend the usual course: one too short to offer options, and one whose screen is
// refused only after the Options record has left.
TEST_F(EssaiLiaison, LoginAnswersThroughThePeer)
{
    {
        DemarrerPair({"--modes", "reponse:0180028001e000"});  // 7-byte welcome, 640 x 480
        ASSERT_EQ(Relier(), 1);
        EXPECT_EQ(LaLiaison.options, 0) << "an older server agrees nothing";
        // An absent record can't be waited for, so the peer gets 300 ms in which a wrong one would
        // show.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(pair.Lignes("RECU 6").empty()) << "no Options record";
        FermerPriseLiaison();
        OublierLiaison();
        pair.Arreter();
    }
    {
        // 63 is one below the smallest side accepted. The peer still logs the options: 0xC3 is
        // bits 0, 1, 6 and 7.
        DemarrerPair({"--ecran", "63x480"});
        EXPECT_EQ(Relier(), 0);
        EXPECT_EQ(Message(), u"Taille d'écran refusée.");
        EXPECT_TRUE(pair.AttendreLigne("RECU 6 4 061f00c3")) << "Options left before the size check; 0xFF agrees 0xC3";
    }
}

#endif

// Both sides must lie in 64..8192, so each bound is tried with its neighbour outside, on one side
// at a time.
TEST(TailleEcranAcceptee, BoundsAreInclusive)
{
    const struct {
        uint32_t largeur, hauteur;
        int bon;
    } cas[] = {{64, 64, 1}, {8192, 8192, 1}, {8192, 64, 1}, {64, 8192, 1}, {63, 480, 0},
               {640, 63, 0}, {8193, 64, 0}, {64, 8193, 0}, {0, 0, 0}, {65535, 65535, 0}};
    for (const auto& c : cas) EXPECT_EQ(TailleEcranAcceptee(c.largeur, c.hauteur), c.bon) << c.largeur << "x" << c.hauteur;
}

// Feeds raw login answers to LireAccueil without a peer. The first byte is the kind: 1 welcome, 2
// refused, 6 not heard. Delays are 16 bits, low byte first: 119 stays in seconds, 120 becomes 2
// minutes and 121 rounds up to 3. A welcome needs five bytes, so 1, 0, 4, 0 is unexpected while 1,
// 0x80, 2, 0xE0, 1 is 640 x 480.
TEST(Accueil, AnswerTable)
{
    struct Cas {
        std::vector<uint8_t> reponse;
        int bon;
        std::u16string texte;
    } cas[] = {
        {{2, 3}, 0, u"Nom de compte ou mot de passe refusé (encore 3 essai(s) sur cette liaison)."},
        {{2}, 0, u"Nom de compte ou mot de passe refusé (encore 0 essai(s) sur cette liaison)."},
        {{2, 0, 120, 0}, 0, u"Nom de compte ou mot de passe refusé. Trop de refus depuis cette adresse :\nl'ordinateur "
                            u"distant n'écoutera une nouvelle demande d'ici que dans 2 minutes."},
        {{2, 0, 119, 0}, 0, u"Nom de compte ou mot de passe refusé. Trop de refus depuis cette adresse :\nl'ordinateur "
                            u"distant n'écoutera une nouvelle demande d'ici que dans 119 secondes."},
        {{2, 0, 121, 0}, 0, u"Nom de compte ou mot de passe refusé. Trop de refus depuis cette adresse :\nl'ordinateur "
                            u"distant n'écoutera une nouvelle demande d'ici que dans 3 minutes."},
        {{6, 1, 0, 0}, 0, u"Quelqu'un est déjà relié à cet ordinateur : il ne sert qu'un correspondant à la fois.\n(Votre "
                          u"mot de passe n'a pas été regardé.)"},
        {{6, 2, 30, 0}, 0, u"Trop de refus depuis cette adresse : l'ordinateur distant n'écoute plus de demande d'ici\navant "
                           u"30 secondes. (Votre mot de passe n'a pas été regardé.)"},
        {{6, 9, 30, 0}, 0, u"L'ordinateur distant a refusé trop de demandes venues de partout : pour l'instant il "
                           u"n'écoute\nque les adresses d'où quelqu'un est déjà entré. Réessayez dans 30 secondes."},
        {{6, 1, 0}, 0, u"Réponse inattendue."},
        {{1, 0, 4, 0}, 0, u"Réponse inattendue."},
        {{3, 0, 4, 0, 4}, 0, u"Réponse inattendue."},
        {{1, 0x80, 2, 0xE0, 1}, 1, u""},
    };
    for (const Cas& c : cas) {
        Accueil a{};
        // Left unset on purpose of the check below: the accepted row expects an empty text, so
        // LireAccueil must write the terminator on success too.
        char16_t texte[400];
        EXPECT_EQ(LireAccueil(c.reponse.data(), c.reponse.size(), &a, texte, 400), c.bon);
        EXPECT_EQ(std::u16string(texte), c.texte);
    }
    Accueil a{};
    char16_t texte[400];
    // Sizes are low byte first: 0x80, 7 is 0x0780 = 1920 and 0x38, 4 is 0x0438 = 1080. The offered
    // options are the byte at index 7, and the extra last byte must not spoil the answer.
    const uint8_t complet[] = {1, 0x80, 7, 0x38, 4, 0, 0, 0xFF, 0x03, 0x99};
    ASSERT_EQ(LireAccueil(complet, sizeof complet, &a, texte, 400), 1);
    EXPECT_EQ(a.largeur, 1920u);
    EXPECT_EQ(a.hauteur, 1080u);
    EXPECT_EQ(a.ancien, 0);
    EXPECT_EQ(a.offertes, 0xFF);
    EXPECT_EQ(a.gestion, 1);
}

// An option is agreed only if this side can do it and the server offers it. With no local means
// 0xC3 is left, bits 0, 1, 6 and 7; an offer of 0x7D reduces that to 0x41, bits 0 and 6.
TEST(Accueil, AgreementIsLocalAndOffered)
{
    MoyensLocaux rien{};
    EXPECT_EQ(OptionsLocales(rien, 0xFF) & 0xFF, 0xC3);
    EXPECT_EQ(OptionsLocales(rien, 0x7D) & 0x7D, 0x41) << "no bit 1 offered: never bit 7";
    MoyensLocaux tout{1, 1, 1, 2, 1};
    EXPECT_EQ(OptionsLocales(tout, 0xFF), 0xFF);
    // One means set alone is not enough for the microphone: its bit stays clear although the
    // server offers it.
    MoyensLocaux microSansEntree{0, 1, 0, 0, 0};
    EXPECT_EQ(OptionsLocales(microSansEntree, 0xFF) & OptionMicro, 0);
}
