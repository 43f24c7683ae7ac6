// The receiver: gating of each record type, the dirty rectangle, and the peer's screen
// updates in all five encodings decoded to exactly the picture the peer's own decoder makes.
#include "reception.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "essai_liaison.h"

namespace {

// Atomic because the teardown test runs the reception loop, and so the posts, on a second thread.
std::atomic<int> ecransPostes{0}, finsPostees{0};
std::atomic<uintptr_t> derniereRaison{99};

// Counts screen and end posts and keeps the last reason. An AppEtat text belongs to whoever
// receives the post, so it is freed even though no test here reads it.
int CompterPostes(uint32_t n, uintptr_t w, intptr_t l)
{
    if (n == AppEcranChange) ecransPostes++;
    if (n == AppFinLiaison) {
        finsPostees++;
        derniereRaison = w;
    }
    if (n == AppEtat) free((void*)l);
    return 1;
}

// Reads a binary PPM picture written by the peer into one 0x00RRGGBB value per pixel, the layout
// of the client's image buffer: bytes 12 34 56 (hex) give 0x123456. A short or missing file gives
// an empty vector, so the comparison fails instead of using half a picture. Its callers are not
// built on Windows, hence maybe_unused.
[[maybe_unused]] std::vector<uint32_t> LirePpm(const std::string& chemin, uint32_t* w, uint32_t* h)
{
    std::ifstream f(chemin, std::ios::binary);
    std::string magie;
    int maximum;
    f >> magie >> *w >> *h >> maximum;
    // Exactly one blank separates the header from the pixels. Left unread, it would shift every
    // colour by one byte; skipping all blanks could swallow pixel bytes instead.
    f.get();
    std::vector<uint32_t> p((size_t)*w * *h);
    for (uint32_t& v : p) {
        unsigned char rgb[3];
        f.read((char*)rgb, 3);
        v = ((uint32_t)rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    }
    return f ? p : std::vector<uint32_t>();
}

}  // namespace

class EssaiReception : public EssaiLiaison {
protected:
    void SetUp() override
    {
        EssaiLiaison::SetUp();
        Appels.Poster = CompterPostes;
        ecransPostes = 0;
        finsPostees = 0;
        derniereRaison = 99;
        // The dirty rectangle is global; taking it empties what an earlier test left.
        PrendreRectangleSale();
    }
};

TEST_F(EssaiReception, GatingOfRecordTypes)
{
    TamponsLiaison* t = TamponsNouveaux(64, 64);
    LaLiaison.largeur = LaLiaison.hauteur = 64;
    // Each row gives the agreed options, a record and the expected outcome. Without their option,
    // file, sound and text records are ignored whatever they hold, but a clipboard image record
    // ends the link. An unknown type such as 200 is skipped. The sound row carries 3F 1F, low byte
    // first: 0x1F3F is 7999, just under the lowest accepted rate.
    struct Cas {
        uint8_t options;
        std::vector<uint8_t> message;
        int attendu;
    } cas[] = {
        {0, {4}, FinNormale},
        {0, {12, 1, 2}, ReceptionContinue},
        {0, {200}, ReceptionContinue},
        {0, {1, 0, 1, 0, 1}, ReceptionContinue},
        {OptionTunnel, {7, 8, 1, 0}, ReceptionContinue},
        {OptionTunnel, {7, 0, 3, 0}, ReceptionContinue},
        {0, {10, 0}, FinImagePresseFausse},
        {OptionImages, {10, 3}, ReceptionContinue},
        {0, {9, 0}, ReceptionContinue},
        {0, {8, 0}, ReceptionContinue},
        {OptionSon, {8, 0x3F, 0x1F, 1, 1, 0, 0, 0, 0, 0}, FinSonFaux},  // 7999 Hz
        {0, {5, 'a'}, ReceptionContinue},
        {0, {11, 1}, ReceptionContinue},
        {0, {3, 1, 0}, FinImageFausse},
        {0, {3, 0, 0}, ReceptionContinue},
    };
    for (const Cas& c : cas) {
        LaLiaison.options = c.options;
        EXPECT_EQ(TraiterMessage(c.message.data(), c.message.size(), t), c.attendu) << (int)c.message[0];
    }
    EXPECT_EQ(ecransPostes.load(), 0) << "an empty update posts nothing";
    // The same type 5 record that was ignored above is stored once its option is set, as UTF-16
    // with a closing zero and a length in units.
    LaLiaison.options = OptionTexte;
    const uint8_t texte[] = {5, 'o', 'k'};
    EXPECT_EQ(TraiterMessage(texte, 3, t), ReceptionContinue);
    ASSERT_EQ(t->longueurTextePresse, 2u);
    EXPECT_EQ(std::u16string(t->textePresse), u"ok");
    TamponsRendre(t);
}

TEST_F(EssaiReception, DirtyRectangleIsTheUnion)
{
    // The result takes the smaller left and top and the larger right and bottom: min(10, 0),
    // min(20, 25), max(30, 15) and max(40, 60) give 0, 20, 30, 60.
    AgrandirRectangleSale({10, 20, 30, 40});
    AgrandirRectangleSale({0, 25, 15, 60});
    RectangleEcran r = PrendreRectangleSale();
    EXPECT_EQ(r.gauche, 0);
    EXPECT_EQ(r.haut, 20);
    EXPECT_EQ(r.droite, 30);
    EXPECT_EQ(r.bas, 60);
    r = PrendreRectangleSale();
    // An empty rectangle is one whose left is not below its right; the union must start again from
    // it after each take.
    EXPECT_GE(r.gauche, r.droite) << "taken means emptied";
}

TEST_F(EssaiReception, RetiredGenerationNeitherReadsNorPosts)
{
    uint32_t ancienne = NouvelleGenerationReception();
    // Setting the current generation to 0 retires the one just given. The loop then leaves without
    // posting an end, which would otherwise be taken for the end of a newer link. 0 means no
    // receiver, so a new generation must differ from it.
    GenerationReception.store(0);
    EXPECT_EQ(BoucleReception(ancienne), FinNormale);
    EXPECT_EQ(finsPostees.load(), 0);
    EXPECT_NE(NouvelleGenerationReception(), 0u);
}

TEST_F(EssaiReception, EndReasonTexts)
{
    EXPECT_EQ(std::u16string(TexteFinLiaison(0)), u"La liaison est finie.");
    EXPECT_EQ(std::u16string(TexteFinLiaison(1)), u"L'ordinateur distant a envoyé une image fausse : la liaison est coupée.");
    // An unknown reason falls back on the text of reason 1 rather than an empty one.
    EXPECT_EQ(std::u16string(TexteFinLiaison(77)), TexteFinLiaison(1));
    EXPECT_EQ(std::u16string(TexteFinLiaison(4)),
              u"L'ordinateur distant a envoyé une image de presse-papiers fausse : la liaison est coupée.");
}

#ifndef _WIN32

TEST_F(EssaiReception, PeerUpdatesInAllEncodingsGiveItsPicture)
{
    std::string image = ReglagesNeufs() + ".ppm";
    ReglagesNeufs();
    // Neither 99 nor 71 is a multiple of 8, so the encodings that work in blocks also meet partial
    // ones at the right and bottom edges. The list asks for eight updates: one each in encodings 0
    // to 3 and four in encoding 4 at different qualities.
    DemarrerPair({"--ecran", "99x71", "--image", image, "--actions",
                  "ecran:0,ecran:1,ecran:2,ecran:3,ecran:4:50,ecran:4:101,ecran:4:200,ecran:4:1,fin"});
    ASSERT_EQ(Relier(), 1);
    ASSERT_TRUE(LaLiaison.options & OptionAccuseEcran);
    // Runs the loop on the test's own thread; it returns when the peer reaches "fin" and ends the
    // link.
    EXPECT_EQ(BoucleReception(NouvelleGenerationReception()), FinNormale);
    EXPECT_EQ(finsPostees.load(), 1);
    EXPECT_EQ(ecransPostes.load(), 8) << "one post per update";
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> attendu = LirePpm(image, &w, &h);
    ASSERT_EQ(w, 99u);
    ASSERT_EQ(h, 71u);
    ASSERT_NE(LaLiaison.tampons, nullptr);
    std::vector<uint32_t> vu(LaLiaison.tampons->image, LaLiaison.tampons->image + 99 * 71);
    EXPECT_EQ(vu, attendu);
    EXPECT_TRUE(pair.AttendreLigne("RECU 7"));
    // The peer's lines may still be arriving after the loop has returned, so the count is polled
    // for up to 100 times 20 ms, two seconds.
    for (int i = 0; i < 100 && pair.Lignes("RECU 7").size() < 8; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(pair.Lignes("RECU 7").size(), 8u) << "one EcranRecu per update";
    remove(image.c_str());
}

TEST_F(EssaiReception, EachDctQualityDecodesExactly)
{
    for (const char* qualite : {"ecran:4:100", "ecran:4:150", "ecran:4:25"}) {
        std::string image = ReglagesNeufs() + ".ppm";
        ReglagesNeufs();
        PairDistant p;
        ASSERT_TRUE(p.Demarrer({"--ecran", "77x65", "--image", image, "--actions", std::string(qualite) + ",fin"}));
        std::string adresse = "127.0.0.1:" + std::to_string(p.port);
        // The peer's fingerprint is stored under its address before connecting, so that the client
        // finds a known machine. Each peer has its own port and so its own entry.
        EcrireReglage("Empreintes", adresse.c_str(), p.empreinte.c_str());
        ASSERT_EQ(SeRelier(adresse.c_str(), "ana", "x"), 1);
        EXPECT_EQ(BoucleReception(NouvelleGenerationReception()), FinNormale) << qualite;
        uint32_t w = 0, h = 0;
        std::vector<uint32_t> attendu = LirePpm(image, &w, &h);
        // Copied before OublierLiaison, which lets go of the link's buffers.
        std::vector<uint32_t> vu(LaLiaison.tampons->image, LaLiaison.tampons->image + 77 * 65);
        EXPECT_EQ(vu, attendu) << qualite;
        FermerPriseLiaison();
        OublierLiaison();
        remove(image.c_str());
    }
}

// Pictures whose statistics pass 16 bits: the peer keeps its counters 16-bit as the client must.
TEST_F(EssaiReception, PeerCodedCheckerboardAndNoiseDrawExactly)
{
    const struct {
        const char *motif, *action;
    } cas[] = {{"damier", "ecran:4:200"}, {"bruit", "ecran:3"}};
    for (const auto& c : cas) {
        std::string image = ReglagesNeufs() + ".ppm";
        ReglagesNeufs();
        PairDistant p;
        ASSERT_TRUE(p.Demarrer({"--ecran", "64x64", "--motif", c.motif, "--image", image, "--actions",
                                std::string(c.action) + ",fin"}));
        std::string adresse = "127.0.0.1:" + std::to_string(p.port);
        EcrireReglage("Empreintes", adresse.c_str(), p.empreinte.c_str());
        ASSERT_EQ(SeRelier(adresse.c_str(), "ana", "x"), 1);
        // Reset on each turn, since the check after the loop expects exactly one post for this
        // picture.
        ecransPostes = 0;
        EXPECT_EQ(BoucleReception(NouvelleGenerationReception()), FinNormale) << c.motif << ": not a false image";
        EXPECT_EQ(ecransPostes.load(), 1) << c.motif;
        uint32_t w = 0, h = 0;
        std::vector<uint32_t> attendu = LirePpm(image, &w, &h);
        // Also catches a picture that could not be read, for which LirePpm gives an empty vector.
        ASSERT_EQ(attendu.size(), 64u * 64u) << c.motif;
        std::vector<uint32_t> vu(LaLiaison.tampons->image, LaLiaison.tampons->image + 64 * 64);
        EXPECT_EQ(vu, attendu) << c.motif;
        FermerPriseLiaison();
        OublierLiaison();
        remove(image.c_str());
    }
}

TEST_F(EssaiReception, TeardownDuringAnUpdateNeverFreesUnderTheReceiver)
{
    // A large screen keeps the receiver decoding; the link lets go of its buffers at once and
    // the receiver, the last holder, frees them as it leaves (ASan watches).
    DemarrerPair({"--ecran", "1024x768", "--actions", "ecran:0,ecran:0,ecran:0"});
    ASSERT_EQ(Relier(), 1);
    uint32_t generation = NouvelleGenerationReception();
    std::thread receveur([generation] { BoucleReception(generation); });
    // The first acknowledgement shows that the receiver has handled one large update and has
    // others to come, so the teardown lands while it is at work. The wait is long because
    // sanitizers slow the decoding.
    ASSERT_TRUE(pair.AttendreLigne("RECU 7", 60000));
    // Closing the socket makes the receiver's next read fail, and forgetting the link drops its
    // hold on the buffers. The join comes after both, otherwise the teardown would not overlap the
    // decoding.
    FermerPriseLiaison();
    OublierLiaison();
    receveur.join();
    EXPECT_EQ(finsPostees.load(), 1) << "the generation still ran: its end is posted";
    uint8_t adieu = 5;
    EXPECT_EQ(EnvoyerMessage(&adieu, 1), 0) << "after teardown nothing is sent";
}

#endif
