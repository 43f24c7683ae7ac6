/*
 * Checks the path queue, the end-of-link texts and the whole sending of a file without a real link
 * or disk. The fixture installs an in-memory file layer with its own clock, starts a generation,
 * and records the posted states and link ends. Hooks on that layer play the remote computer: they
 * run as messages go out or while the sender waits, and pass answer records to TraiterFichier,
 * which fills ResultatCourant. The tests then compare the bytes sent, the last text shown, the
 * elapsed clock and the count of cut sends.
 */
#include "envoi_fichiers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "couche_fichiers.h"
#include "fichiers_memoire.h"
#include "liaison.h"
#include "reception.h"
#include "reception_fichiers.h"
#include "sha2.h"
#include "texte.h"

#include <cstring>
#include <vector>

namespace {

// The locks are global to the process, so they are initialised once however many tests run.
void Verrous()
{
    static bool faits = false;
    if (!faits) InitialiserVerrousLiaison();
    faits = true;
}

}  // namespace

TEST(FileEnvoi, FirstInFirstOutUpToAThousand)
{
    Verrous();
    EXPECT_EQ(MettreEnFile(u"a"), 0) << "no queue outside a link";
    ASSERT_EQ(OuvrirFileEnvoi(), 1);
    EXPECT_EQ(MettreEnFile(u"C:\\un.txt"), 1);
    EXPECT_EQ(MettreEnFile(u"C:\\deux.txt"), 1);
    // Taking one path moves the start of the ring to slot 1, so the fill below has to wrap.
    char16_t* p = PrendreProchainChemin();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::u16string(p), u"C:\\un.txt");
    free(p);
    // One path is left, and 999 more make 1000; the last of them lands in slot 0.
    for (int i = 1; i < CheminsEnFileMaximum; i++) ASSERT_EQ(MettreEnFile(u"x"), 1);
    EXPECT_EQ(MettreEnFile(u"y"), 0) << "full at 1000";
    CompterEnvoiCoupe();
    // The 1000 queued paths and the one cut send. The refused path does not count.
    EXPECT_EQ(DetacherFileEnvoi(), 1001u) << "queued plus cut off";
    EXPECT_EQ(PrendreProchainChemin(), nullptr) << "a missing queue reads as empty";
    EXPECT_EQ(DetacherFileEnvoi(), 0u);
}

// A thread keeps taking paths while the queue is detached under it. The total returned is not
// checked, because it depends on how many paths the thread got first; what matters is that each
// path is freed once, by one side or the other.
TEST(FileEnvoi, TeardownDetachesUnderALateSender)
{
    Verrous();
    for (int tour = 0; tour < 20; tour++) {
        ASSERT_EQ(OuvrirFileEnvoi(), 1);
        for (int i = 0; i < 200; i++) MettreEnFile(u"C:\\fichier");
        std::atomic<bool> fin{false};
        // PrendreProchainChemin gives null on an empty or missing queue, and free accepts null, so
        // the thread can spin past the teardown.
        std::thread expediteur([&fin] {
            while (!fin.load()) free(PrendreProchainChemin());
        });
        DetacherFileEnvoi();
        fin = true;
        expediteur.join();
    }
}

// The same buffer serves three times, which also shows that each call starts the text afresh.
TEST(ComposerRaisonFin, NotesInOrderWithPlural)
{
    char16_t t[1200];
    ComposerRaisonFin(u"Liaison fermée.", u"photo.jpg", 2, t, 1200);
    EXPECT_EQ(std::u16string(t), u"Liaison fermée.\nLe fichier « photo.jpg » arrivait encore : ce qui en était arrivé "
                                 u"est effacé.\n2 fichiers n'ont pas été envoyés en entier.");
    ComposerRaisonFin(u"La liaison est finie.", nullptr, 1, t, 1200);
    EXPECT_EQ(std::u16string(t), u"La liaison est finie.\n1 fichier n'a pas été envoyé en entier.");
    ComposerRaisonFin(u"La liaison est finie.", nullptr, 0, t, 1200);
    EXPECT_EQ(std::u16string(t), u"La liaison est finie.");
}

// The sender on an in-memory file layer and clock; the remote computer's answers go through
// the receiver's own handler, as they would from the link.
class EssaiEnvoiFichier : public ::testing::Test {
protected:
    void SetUp() override
    {
        Verrous();
        memoire.Installer();
        Appels = AppelsClient{};
        Appels.Poster = Noter;
        etats.clear();
        fins.clear();
        ResultatCourant = ResultatEnvoi{};
        // Drops any queue and cut count left by an earlier test, which would otherwise show up in
        // the totals of this one.
        DetacherFileEnvoi();
        generation = DemarrerEnvoiFichiers();
        ASSERT_NE(generation, 0u);
    }
    void TearDown() override
    {
        ArreterEnvoiFichiers();
        DetacherFileEnvoi();
    }

    // Stands in for the client's message handler. The state text arrives as a heap pointer in l
    // and belongs to the handler, so it is copied and freed here. Being static, it has no fixture
    // object, hence the static vectors that SetUp clears.
    static int Noter(uint32_t n, uintptr_t w, intptr_t l)
    {
        if (n == AppEtat) {
            etats.push_back((const char16_t*)l);
            free((void*)l);
        }
        if (n == AppFinLiaison) fins.push_back(w);
        return 1;
    }

    // The remote computer answers the end (or the offer) with this record.
    void Repondre(uint8_t sousTypeVu, std::vector<uint8_t> reponse)
    {
        memoire.apresEnvoi = [sousTypeVu, reponse](const std::vector<uint8_t>& m) {
            // Byte 1 of a sent message tells its kind: 0 the offer, 1 data, 2 the end, 3 an abort.
            // The answer is handled inside the send, so it is there before the sender looks for
            // it.
            if (m[1] == sousTypeVu) TraiterFichier(reponse.data(), reponse.size());
        };
    }

    int Envoyer(const std::u16string& chemin) { return EnvoyerFichier(generation, chemin.c_str(), tampon); }

    FichiersMemoire memoire;
    uint32_t generation = 0;
    uint32_t fin = 0;
    // One chunk of 16384 bytes and its two header bytes.
    uint8_t tampon[16386];
    static inline std::vector<std::u16string> etats;
    static inline std::vector<uintptr_t> fins;
};

TEST_F(EssaiEnvoiFichier, FileGoesInChunksWithItsDigestAndTheResultIsShown)
{
    std::vector<uint8_t> d(40000);
    for (size_t i = 0; i < d.size(); i++) d[i] = (uint8_t)(i * 13);
    memoire.fichiers[u"C:\\dossier\\x.bin"] = d;
    // An answer record: 9 and 4, the status, then the text. Its last byte is a control character,
    // which the shown text turns into a space.
    std::vector<uint8_t> r = {9, 4, 0, 'o', 'k', 0x07};
    Repondre(2, r);
    ASSERT_EQ(Envoyer(u"C:\\dossier\\x.bin"), 1);
    const auto& e = memoire.envoyes;
    ASSERT_EQ(e.size(), 5u);
    // 40000 is 0x9C40, hence 0x40, 0x9C and six zeros; then the length 5 and the name without its
    // folders.
    std::vector<uint8_t> offre = {12, 0, 0x40, 0x9C, 0, 0, 0, 0, 0, 0, 5, 'x', '.', 'b', 'i', 'n'};
    EXPECT_EQ(e[0], offre);
    std::vector<uint8_t> recues;
    // 16384 + 16384 + 7232 = 40000, with two header bytes on each message.
    size_t tailles[] = {16386, 16386, 7234};
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(e[1 + i].size(), tailles[i]);
        EXPECT_EQ(e[1 + i][0], 12);
        EXPECT_EQ(e[1 + i][1], 1);
        recues.insert(recues.end(), e[1 + i].begin() + 2, e[1 + i].end());
    }
    EXPECT_EQ(recues, d);
    uint8_t empreinte[32];
    Sha256(d.data(), (uint32_t)d.size(), empreinte);
    ASSERT_EQ(e[4].size(), 34u);
    EXPECT_EQ(std::vector<uint8_t>(e[4].begin() + 2, e[4].end()), std::vector<uint8_t>(empreinte, empreinte + 32));
    ASSERT_FALSE(etats.empty());
    EXPECT_EQ(etats.back(), u"Fichier reçu sur le bureau de la machine : x.bin (ok )") << "control characters blanked";
    EXPECT_EQ(ResultatCourant.attendu, 0);
    EXPECT_EQ(memoire.Ouverts(), 0);
}

// The record {9, 3} is the interruption, which has no status byte. Status 5 is past the fixed
// phrases, and the last case shows that a text replaces the phrase its status would get.
TEST_F(EssaiEnvoiFichier, ResultTextsForEveryStatus)
{
    memoire.fichiers[u"a.txt"] = {'a'};
    struct Cas {
        std::vector<uint8_t> reponse;
        std::u16string texte;
    } cas[] = {
        {{9, 4, 0}, u"Fichier reçu sur le bureau de la machine : a.txt"},
        {{9, 3}, u"La machine a interrompu la réception de « a.txt »."},
        {{9, 4, 1}, u"« a.txt » est refusé par la machine."},
        {{9, 4, 2}, u"« a.txt » est arrivé abîmé sur la machine (empreinte fausse) : il y est effacé."},
        {{9, 4, 3}, u"« a.txt » est trop grand pour la machine."},
        {{9, 4, 4}, u"« a.txt » n'a pas pu être écrit sur la machine."},
        {{9, 4, 5}, u"« a.txt » n'est pas arrivé."},
        {{9, 4, 4, 'p', 'l', 'e', 'i', 'n', '\n'}, u"« a.txt » n'est pas arrivé : plein "},
    };
    for (const Cas& c : cas) {
        Repondre(2, c.reponse);
        ASSERT_EQ(Envoyer(u"a.txt"), 1);
        EXPECT_EQ(etats.back(), c.texte);
    }
}

TEST_F(EssaiEnvoiFichier, NoResult120SecondsAfterTheEndGivesUpAndTheQueueGoesOn)
{
    memoire.fichiers[u"a.txt"] = {'a'};
    uint32_t debut = memoire.maintenant;
    ASSERT_EQ(Envoyer(u"a.txt"), 1);
    EXPECT_EQ(etats.back(), u"La machine ne dit pas si elle a reçu « a.txt ».");
    // The clock moves by the sender's waits of up to 500 ms, so giving up falls between 120 and
    // 120.5 seconds.
    EXPECT_GE(memoire.maintenant - debut, 120000u);
    EXPECT_LE(memoire.maintenant - debut, 120500u);
    // A result at 119.5 s still counts.
    memoire.apresEnvoi = [this](const std::vector<uint8_t>& m) {
        if (m[1] == 2) fin = memoire.maintenant;
    };
    memoire.pendantAttente = [this] {
        // Testing arrive keeps the answer from being given twice. The sender looks at arrive
        // before the clock, so this late answer still wins.
        if (memoire.maintenant - fin >= 119500 && !ResultatCourant.arrive) {
            std::vector<uint8_t> r = {9, 4, 0};
            TraiterFichier(r.data(), r.size());
        }
    };
    ASSERT_EQ(Envoyer(u"a.txt"), 1);
    EXPECT_EQ(etats.back(), u"Fichier reçu sur le bureau de la machine : a.txt");
}

// The answer is in before the first chunk is read. Without it, 100000 bytes would take seven
// chunks and an end.
TEST_F(EssaiEnvoiFichier, EarlyRefusalStopsTheDataAndNoEndIsSent)
{
    memoire.fichiers[u"a.bin"] = std::vector<uint8_t>(100000, 1);
    Repondre(0, {9, 4, 1});
    ASSERT_EQ(Envoyer(u"a.bin"), 1);
    EXPECT_EQ(memoire.envoyes.size(), 1u) << "only the offer";
    EXPECT_EQ(etats.back(), u"« a.bin » est refusé par la machine.");
}

TEST_F(EssaiEnvoiFichier, LocalProblemsSkipTheFileWithATextAndGoOn)
{
    memoire.dossiers.insert(u"C:\\photos");
    // The entry itself is empty; taillesFeintes gives the size announced on opening, so no 2 GB of
    // memory is needed.
    memoire.fichiers[u"C:\\limite.bin"];
    memoire.taillesFeintes[u"C:\\limite.bin"] = 1ull << 31;
    memoire.fichiers[u"C:\\trop.bin"];
    memoire.taillesFeintes[u"C:\\trop.bin"] = (1ull << 31) + 1;
    EXPECT_EQ(Envoyer(u"C:\\photos"), 1);
    EXPECT_EQ(etats.back(), u"« photos » est un dossier : seuls les fichiers s'envoient.");
    EXPECT_EQ(Envoyer(u"C:\\absent.txt"), 1);
    EXPECT_EQ(etats.back(), u"« absent.txt » ne s'ouvre pas ici : il n'est pas envoyé.");
    EXPECT_EQ(Envoyer(u"C:\\trop.bin"), 1);
    EXPECT_EQ(etats.back(), u"« trop.bin » est trop grand (2 Go au plus) : il n'est pas envoyé.");
    EXPECT_TRUE(memoire.envoyes.empty());
    // Exactly 2^31 is offered; the remote computer refuses it at once.
    Repondre(0, {9, 3});
    EXPECT_EQ(Envoyer(u"C:\\limite.bin"), 1);
    ASSERT_EQ(memoire.envoyes.size(), 1u);
    std::vector<uint8_t> taille(memoire.envoyes[0].begin() + 2, memoire.envoyes[0].begin() + 10);
    // 2^31 has just bit 31 set, which is 0x80 in the fourth byte.
    EXPECT_EQ(taille, (std::vector<uint8_t>{0, 0, 0, 0x80, 0, 0, 0, 0}));
    EXPECT_EQ(etats.back(), u"La machine a interrompu la réception de « limite.bin ».");
    EXPECT_EQ(memoire.Ouverts(), 0);
}

TEST_F(EssaiEnvoiFichier, ReadErrorSendsAnAbort)
{
    memoire.fichiers[u"a.bin"] = std::vector<uint8_t>(50000, 1);
    memoire.lectureEchoueA = 5;
    ASSERT_EQ(Envoyer(u"a.bin"), 1);
    // The abort is the last message, so no end with a digest follows it.
    EXPECT_EQ(memoire.envoyes.back(), (std::vector<uint8_t>{12, 3}));
    EXPECT_EQ(etats.back(), u"« a.bin » n'a pas pu être lu ici jusqu'au bout : son envoi est abandonné.");
    EXPECT_EQ(ResultatCourant.attendu, 0);
}

TEST_F(EssaiEnvoiFichier, FailedSendStopsTheSenderAndEndsTheLink)
{
    memoire.fichiers[u"a.bin"] = std::vector<uint8_t>(50000, 1);
    memoire.envoisAvantEchec = 2;
    EXPECT_EQ(Envoyer(u"a.bin"), 0);
    // The generation is still current when the send fails, so the end of the link is posted, and
    // posted once.
    ASSERT_EQ(fins.size(), 1u);
    EXPECT_EQ(fins[0], (uintptr_t)FinNormale);
    EXPECT_EQ(memoire.Ouverts(), 0);
    ArreterEnvoiFichiers();
    EXPECT_EQ(DetacherFileEnvoi(), 1u) << "counted as cut";
}

TEST_F(EssaiEnvoiFichier, RetiredGenerationCutsTheFileAndGoesOn)
{
    memoire.fichiers[u"a.bin"] = std::vector<uint8_t>(50000, 1);
    memoire.apresEnvoi = [](const std::vector<uint8_t>& m) {
        // The link ends just after the first chunk has left; the sender sees it before sending the
        // second.
        if (m[1] == 1) GenerationEnvoi.store(0);
    };
    EXPECT_EQ(Envoyer(u"a.bin"), 1);
    EXPECT_EQ(memoire.envoyes.size(), 2u) << "offer and one chunk";
    // Unlike a failed send, a retired generation posts no link end, yet the file still counts as
    // cut.
    EXPECT_TRUE(fins.empty());
    EXPECT_EQ(DetacherFileEnvoi(), 1u);
}

TEST_F(EssaiEnvoiFichier, EachChunkIsFollowedByHalfItsSendingTime)
{
    memoire.fichiers[u"a.bin"] = std::vector<uint8_t>(16384 * 3, 1);
    Repondre(2, {9, 4, 0});
    struct Cas {
        uint32_t duree, attendu;
    } cas[] = {{3, 3 * 5}, {10, 10 * 5 + 3 * 5}, {500, 500 * 5 + 3 * 200}};
    for (const Cas& c : cas) {
        memoire.dureeEnvoi = c.duree;
        uint32_t debut = memoire.maintenant;
        ASSERT_EQ(Envoyer(u"a.bin"), 1);
        EXPECT_EQ(memoire.maintenant - debut, c.attendu) << c.duree;
    }
}

TEST_F(EssaiEnvoiFichier, QueueOfAThousandAndTheRefusalText)
{
    for (int i = 0; i < CheminsEnFileMaximum; i++) {
        char16_t* p = (char16_t*)malloc(4 * sizeof(char16_t));
        p[0] = u'a';
        p[1] = 0;
        ASSERT_EQ(AjouterEnvoi(p), 1);
    }
    int refus = 0;
    for (int i = 0; i < 3; i++) {
        char16_t* p = (char16_t*)malloc(2 * sizeof(char16_t));
        p[0] = 0;
        // AjouterEnvoi frees a path it refuses, so the test must not touch p again.
        refus += !AjouterEnvoi(p);
    }
    EXPECT_EQ(refus, 3);
    char16_t t[120];
    TexteEnvoisRefuses(3, t, 120);
    EXPECT_EQ(std::u16string(t), u"3 fichiers ne partiront pas : trop de fichiers en attente.");
    TexteEnvoisRefuses(1, t, 120);
    EXPECT_EQ(std::u16string(t), u"1 fichier ne partira pas : trop de fichiers en attente.");
    ArreterEnvoiFichiers();
    char16_t* p = (char16_t*)malloc(2 * sizeof(char16_t));
    p[0] = 0;
    DetacherFileEnvoi();
    EXPECT_EQ(AjouterEnvoi(p), 0) << "no link: refused and freed";
}

TEST_F(EssaiEnvoiFichier, SenderLoopSendsTheQueueInOrderUntilItsGenerationEnds)
{
    memoire.fichiers[u"un.txt"] = {'1'};
    memoire.fichiers[u"deux.txt"] = {'2'};
    Repondre(2, {9, 4, 0});
    for (const char16_t* c : {u"un.txt", u"deux.txt"}) {
        size_t n = (LongueurTexte(c) + 1) * sizeof(char16_t);
        char16_t* p = (char16_t*)malloc(n);
        memcpy(p, c, n);
        ASSERT_EQ(AjouterEnvoi(p), 1);
    }
    // Both files are answered at their end, so the first wait comes when the queue is empty.
    // Retiring the generation there is what lets the loop return.
    memoire.pendantAttente = [] { ArreterEnvoiFichiers(); };
    BoucleEnvoiFichiers(generation);
    ASSERT_EQ(etats.size(), 2u);
    EXPECT_EQ(etats[0], u"Fichier reçu sur le bureau de la machine : un.txt");
    EXPECT_EQ(etats[1], u"Fichier reçu sur le bureau de la machine : deux.txt");
}
