// The shared clipboard: what the receiver keeps pending, what the window takes, and the text
// and image messages sent, recorded in place of the link.
#include "presse_papiers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bytes.h"
#include "image_dib.h"
#include "reception.h"

namespace {

// Enregistrer appends here each message the code under test tries to send, type byte first, even
// when envoiBon makes the send fail.
std::vector<std::vector<uint8_t>> envoyes;
int envoiBon = 1;
std::vector<uint32_t> postes;
std::vector<uintptr_t> fins;
uint32_t horloge;

int Enregistrer(const uint8_t* message, size_t n)
{
    envoyes.emplace_back(message, message + n);
    return envoiBon;
}

// Takes the place of Appels.Poster. The kind of notice goes to postes; w is kept just for
// AppFinLiaison, where it carries the end reason, so fins == {0} means one end with FinNormale.
int NoterPoste(uint32_t n, uintptr_t w, intptr_t)
{
    postes.push_back(n);
    if (n == AppFinLiaison) fins.push_back(w);
    return 1;
}

uint32_t Horloge(void)
{
    return horloge;
}

typedef std::vector<uint8_t> Octets;

// A DIB with a header of the given size, its colour table or masks, and patterned pixels.
Octets Dib(uint32_t entete, uint16_t bits, uint32_t compression, int32_t largeur, int32_t hauteur, uint32_t table)
{
    // Rows are padded to 32 bits: 33 pixels at 24 bits are 792 bits, (792 + 31) / 32 = 25 words,
    // so 100 bytes.
    uint32_t rangee = ((uint32_t)largeur * bits + 31) / 32 * 4;
    Octets d(entete + table + rangee * (uint32_t)(hauteur < 0 ? -hauteur : hauteur));
    Store32Le(d.data(), entete);
    Store32Le(d.data() + 4, (uint32_t)largeur);
    Store32Le(d.data() + 8, (uint32_t)hauteur);
    d[12] = 1;
    d[14] = (uint8_t)bits;
    Store32Le(d.data() + 16, compression);
    for (size_t i = entete; i < d.size(); i++) d[i] = (uint8_t)(i * 7 + 3);
    return d;
}

Octets Message(std::initializer_list<uint8_t> debut, const Octets& suite = {})
{
    Octets m(debut);
    m.insert(m.end(), suite.begin(), suite.end());
    return m;
}

Octets Taille(uint32_t taille)
{
    Octets m = {10, 0, 0, 0, 0, 0};
    Store32Le(m.data() + 2, taille);
    return m;
}

Octets Empreinte(const Octets& image)
{
    Octets m = {10, 2};
    m.resize(34);
    Sha256(image.data(), (uint32_t)image.size(), m.data() + 2);
    return m;
}

// The whole image in chunks of at most 16384 bytes, with its size first and its digest last.
std::vector<Octets> Envoi(const Octets& image)
{
    std::vector<Octets> m = {Taille((uint32_t)image.size())};
    // A 20040-byte image gives chunks of 16384 and 3656 bytes, so four messages: size at index 0,
    // chunks at 1 and 2, digest at 3. The bad-image cases pick messages by these indices.
    for (size_t p = 0; p < image.size(); p += MorceauImage) {
        size_t n = image.size() - p < (size_t)MorceauImage ? image.size() - p : (size_t)MorceauImage;
        m.push_back(Message({10, 1}, Octets(image.begin() + p, image.begin() + p + n)));
    }
    m.push_back(Empreinte(image));
    return m;
}

class PressePapiers : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool verrous = false;
        if (!verrous) InitialiserVerrousLiaison();
        verrous = true;
        Appels = AppelsClient{};
        Appels.Poster = NoterPoste;
        EnvoyerPresse = Enregistrer;
        EnvoyerPresseVerrouTenu = Enregistrer;
        envoyes.clear();
        postes.clear();
        fins.clear();
        envoiBon = 1;
        horloge = 1000;
        LaLiaison.options = OptionTexte | OptionImages;
        t = TamponsNouveaux(64, 64);
        OublierImageAEnvoyer();
        // Zeroing gives the sender no image and nothing started; the clock must be set after it,
        // or the memset would clear the pointer.
        memset(&envoi, 0, sizeof envoi);
        envoi.horloge = Horloge;
    }
    void TearDown() override
    {
        LibererEnvoiImage(&envoi);
        OublierImageAEnvoyer();
        TamponsRendre(t);
        EnvoyerPresse = EnvoyerMessage;
        EnvoyerPresseVerrouTenu = EnvoyerMessageVerrouTenu;
        LaLiaison.options = 0;
    }
    int Recevoir(const Octets& m) { return TraiterMessage(m.data(), m.size(), t); }
    // Every message through the receiver; the first reason that ends the link, or -1.
    int RecevoirTous(const std::vector<Octets>& messages)
    {
        for (const Octets& m : messages) {
            int r = Recevoir(m);
            if (r != ReceptionContinue) return r;
        }
        return ReceptionContinue;
    }
    Octets ImageEnAttente() const
    {
        return t->imagePresse ? Octets(t->imagePresse, t->imagePresse + t->tailleImagePresse) : Octets();
    }

    TamponsLiaison* t;
    EnvoiImage envoi;
};

}  // namespace

TEST_F(PressePapiers, ReceivedTextIsPendingInUtf16WithinItsLimits)
{
    EXPECT_EQ(Recevoir(Message({5}, Octets{'a', 0xC3, 0xA9, 0xFF})), ReceptionContinue);
    ASSERT_NE(t->textePresse, nullptr);
    EXPECT_EQ(std::u16string(t->textePresse), u"a\u00e9\ufffd") << "bad UTF-8 becomes U+FFFD";
    EXPECT_EQ(postes, (std::vector<uint32_t>{AppPressePapiers}));
    Octets grand(TexteMaximum, 'x');
    Recevoir(Message({5}, grand));
    EXPECT_EQ(t->longueurTextePresse, (size_t)TexteMaximum) << "262144 bytes are taken";
    grand.push_back('y');
    Recevoir(Message({5}, grand));
    EXPECT_EQ(t->textePresse[TexteMaximum - 1], u'x') << "262145 bytes are ignored";
    Recevoir({5});
    // The two notices are from the four-byte text and the 262144-byte one; the over-long text and
    // this empty one posted nothing.
    EXPECT_EQ(postes.size(), 2u) << "an empty text is ignored";
    LaLiaison.options = OptionImages;
    Recevoir(Message({5}, Octets{'z'}));
    EXPECT_EQ(t->textePresse[0], u'x') << "not agreed: ignored";
}

TEST_F(PressePapiers, ValidImagesOfEveryHeaderSizeBecomePending)
{
    // The last argument is what sits between header and pixels: 12 bytes for the three masks of
    // compression 3 after a 40-byte header, 1024 for 256 colours, 8 for two. Some sizes cross the
    // chunk limit: the 124-byte header with 64 x 64 pixels makes 16508 bytes, so a second chunk of
    // 124.
    const Octets images[] = {
        Dib(40, 24, 0, 33, 17, 0),  Dib(40, 32, 3, 20, -9, 12), Dib(52, 16, 3, 7, 5, 0),
        Dib(56, 8, 0, 300, 70, 1024), Dib(108, 32, 0, 130, 130, 0), Dib(124, 32, 3, 64, -64, 0),
        Dib(40, 1, 0, 1, 1, 8),
    };
    for (const Octets& image : images) {
        ASSERT_EQ(ValiderImageDib(image.data(), image.size()), image.size());
        Recevoir(Message({5}, Octets{'t'}));
        ASSERT_EQ(RecevoirTous(Envoi(image)), ReceptionContinue) << image[0];
        EXPECT_EQ(ImageEnAttente(), image) << "header " << (int)image[0];
        EXPECT_EQ(t->textePresse, nullptr) << "an image replaces the pending text";
    }
    Recevoir(Message({5}, Octets{'t'}));
    EXPECT_EQ(t->imagePresse, nullptr) << "a text replaces the pending image";
}

TEST_F(PressePapiers, BadIncomingImagesAreDroppedOrEndTheLink)
{
    const Octets image = Dib(40, 32, 0, 100, 50, 0);  // 20040 bytes: two chunks
    std::vector<Octets> bon = Envoi(image);
    Octets fausse = Empreinte(image);
    fausse[5] ^= 1;
    // Compression 1 is RLE8. Its digest is right, so it is the check of the DIB, not the SHA-256,
    // that must turn it down.
    Octets rle = Dib(40, 8, 1, 16, 16, 1024);
    // Two kinds of outcome. Content that is well framed but unusable leaves the link up with
    // nothing pending; a message that breaks the framing (wrong length, data with no size before
    // it, unknown sub-type) ends it with FinImagePresseFausse. A digest after an abort is of the
    // first kind.
    struct Cas {
        const char* nom;
        std::vector<Octets> messages;
        int raison;
    } cas[] = {
        {"wrong digest: dropped silently", {bon[0], bon[1], bon[2], fausse}, ReceptionContinue},
        {"end before every byte", {bon[0], bon[1], bon[3]}, ReceptionContinue},
        {"abort, then the end", {bon[0], bon[1], bon[2], {10, 3}, bon[3]}, ReceptionContinue},
        {"RLE with a good digest", Envoi(rle), ReceptionContinue},
        {"a new size drops the partial image", {bon[0], bon[1], bon[0], bon[1], bon[3]}, ReceptionContinue},
        {"39 bytes announced", {Taille(39)}, FinImagePresseFausse},
        {"over 8 MiB announced", {Taille(ImageMaximum + 1)}, FinImagePresseFausse},
        {"data before any size", {bon[1]}, FinImagePresseFausse},
        {"data past the size", {Taille(40), bon[1]}, FinImagePresseFausse},
        {"a chunk of 16385 bytes", {bon[0], Message({10, 1}, Octets(16385, 1))}, FinImagePresseFausse},
        {"an empty chunk", {bon[0], {10, 1}}, FinImagePresseFausse},
        {"a size of 5 bytes", {{10, 0, 40, 0, 0}}, FinImagePresseFausse},
        {"an end of 33 bytes", {bon[0], Octets(bon[3].begin(), bon[3].end() - 1)}, FinImagePresseFausse},
        {"an abort of 3 bytes", {{10, 3, 0}}, FinImagePresseFausse},
        {"sub-type 4", {{10, 4}}, FinImagePresseFausse},
        {"one byte", {{10}}, FinImagePresseFausse},
    };
    for (const Cas& c : cas) {
        // New buffers for each case, so a partial image left by one case cannot change the next.
        TamponsRendre(t);
        t = TamponsNouveaux(64, 64);
        EXPECT_EQ(RecevoirTous(c.messages), c.raison) << c.nom;
        EXPECT_EQ(t->imagePresse, nullptr) << c.nom;
    }
    // The repeated size message must reset both the byte count and the running SHA-256; with
    // either left over from the first attempt, the final check would fail.
    std::vector<Octets> apres = {bon[0], bon[1], bon[0], bon[1], bon[2], bon[3]};
    EXPECT_EQ(RecevoirTous(apres), ReceptionContinue);
    EXPECT_EQ(ImageEnAttente(), image) << "after a restart the whole image arrives";
    // Unlike a text, which is ignored when its option is missing, an image message then ends the
    // link.
    LaLiaison.options = OptionTexte;
    EXPECT_EQ(RecevoirTous({bon[0]}), FinImagePresseFausse) << "images not agreed";
}

TEST_F(PressePapiers, TextWinsWhenBothArePendingAndTakingCountsAsAChange)
{
    char16_t* texte;
    uint8_t* image;
    size_t taille;
    uint32_t avant = CompteurPressePapiers.load();
    EXPECT_EQ(PrendrePressePapiersRecu(t, &texte, &image, &taille), 0);
    EXPECT_EQ(avant, CompteurPressePapiers.load()) << "nothing taken: no change";
    // Both fields are filled by hand, since through the receiver a new text replaces a pending
    // image and the reverse. They come from malloc and calloc because their contents end up in
    // free.
    Octets dib = Dib(40, 24, 0, 3, 3, 0);
    t->imagePresse = (uint8_t*)malloc(dib.size());
    memcpy(t->imagePresse, dib.data(), dib.size());
    t->tailleImagePresse = dib.size();
    t->textePresse = (char16_t*)calloc(3, sizeof(char16_t));
    t->textePresse[0] = u'o';
    ASSERT_EQ(PrendrePressePapiersRecu(t, &texte, &image, &taille), 1);
    EXPECT_EQ(std::u16string(texte), u"o");
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(CompteurPressePapiers.load(), avant + 1);
    EXPECT_EQ(t->imagePresse, nullptr) << "the image is dropped";
    free(texte);
    EXPECT_EQ(PrendrePressePapiersRecu(t, &texte, &image, &taille), 0);
}

TEST_F(PressePapiers, LocalTextGoesAsUtf8UpTo262144Bytes)
{
    // é takes 2 bytes and U+1F600, a surrogate pair in UTF-16, takes 4; with the type byte the
    // message is 7 long.
    EXPECT_EQ(EnvoyerTextePresse(u"é\U0001F600"), 1);
    ASSERT_EQ(envoyes.size(), 1u);
    EXPECT_EQ(envoyes[0], (Octets{8, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(EnvoyerTextePresse(u""), 0);
    // 131072 characters make exactly 262144 bytes: the limit counts UTF-8 bytes, not UTF-16 units.
    // Adding x gives 262145.
    std::u16string grand(TexteMaximum / 2, u'\u00e9');  // two bytes each
    EXPECT_EQ(EnvoyerTextePresse(grand.c_str()), 1);
    EXPECT_EQ(envoyes.back().size(), (size_t)TexteMaximum + 1);
    grand += u"x";
    EXPECT_EQ(EnvoyerTextePresse(grand.c_str()), 0) << "one byte more is not sent";
    EXPECT_EQ(envoyes.size(), 2u);
    envoiBon = 0;
    EXPECT_EQ(EnvoyerTextePresse(u"a"), -1);
    EXPECT_EQ(fins, (std::vector<uintptr_t>{0}));
}

TEST_F(PressePapiers, ImageGoesAsSizeChunksAndDigest)
{
    Octets image = Dib(40, 32, 0, 100, 100, 0);  // 40040 bytes: three chunks
    // ProposerImage takes the buffer over, so it is given a malloc copy and image stays for the
    // comparison.
    uint8_t* copie = (uint8_t*)malloc(image.size());
    memcpy(copie, image.data(), image.size());
    ProposerImage(copie, image.size());
    uint32_t generation = NouvelleGenerationImage(), duree;
    int etapes = 0;
    while (EtapeEnvoiImage(&envoi, generation, &duree) == ImageAvance) etapes++;
    // One size message, chunks of 16384, 16384 and 7272 bytes, and the digest. The sixth call
    // finds nothing to do and ends the loop.
    EXPECT_EQ(etapes, 5);
    ASSERT_EQ(envoyes.size(), 5u);
    EXPECT_EQ(envoyes[0], (Octets{13, 0, 0x68, 0x9C, 0, 0}));
    Octets recu;
    for (int i = 1; i <= 3; i++) {
        EXPECT_EQ(envoyes[i][0], 13);
        EXPECT_EQ(envoyes[i][1], 1);
        recu.insert(recu.end(), envoyes[i].begin() + 2, envoyes[i].end());
    }
    EXPECT_EQ(envoyes[1].size(), 2u + MorceauImage);
    EXPECT_EQ(recu, image);
    Octets fin = Empreinte(image);
    fin[0] = 13;
    EXPECT_EQ(envoyes[4], fin);
}

TEST_F(PressePapiers, NewImageRestartsTextAbortsAndAnUnstartedImageGoesSilently)
{
    // b is 40 bytes of header and 5 rows of 16, so 120: its size fits one byte and its data one
    // chunk.
    Octets a = Dib(40, 32, 0, 100, 100, 0), b = Dib(40, 24, 0, 5, 5, 0);
    auto proposer = [](const Octets& image) {
        uint8_t* copie = (uint8_t*)malloc(image.size());
        memcpy(copie, image.data(), image.size());
        ProposerImage(copie, image.size());
    };
    uint32_t generation = NouvelleGenerationImage(), duree;
    proposer(a);
    EtapeEnvoiImage(&envoi, generation, &duree);
    EtapeEnvoiImage(&envoi, generation, &duree);
    // No abort is needed between the two images: a size message makes the receiver drop its
    // partial image, as the receiving tests show.
    proposer(b);
    EtapeEnvoiImage(&envoi, generation, &duree);
    ASSERT_EQ(envoyes.size(), 3u);
    EXPECT_EQ(envoyes[2], (Octets{13, 0, (uint8_t)b.size(), 0, 0, 0})) << "the new image starts with its size";
    EtapeEnvoiImage(&envoi, generation, &duree);
    PressePapiersChange();  // text copied mid-image
    // The size of b has gone out, so the receiver must be told to drop it. The abort counts as a
    // step; the one after it reports nothing to do.
    EXPECT_EQ(EtapeEnvoiImage(&envoi, generation, &duree), ImageAvance);
    EXPECT_EQ(envoyes.back(), (Octets{13, 3}));
    EXPECT_EQ(EtapeEnvoiImage(&envoi, generation, &duree), ImageRienAFaire);

    // Taken by a retired generation (nothing sent), then replaced: dropped without a message.
    proposer(b);
    size_t avant = envoyes.size();
    // generation + 1 is not the current value, so this step takes the image but sends nothing,
    // leaving it not started for the next.
    EtapeEnvoiImage(&envoi, generation + 1, &duree);
    PressePapiersChange();
    // Dropping still returns ImageAvance although no message went, so the return value cannot be
    // used to count messages.
    EXPECT_EQ(EtapeEnvoiImage(&envoi, generation, &duree), ImageAvance);
    EXPECT_EQ(envoyes.size(), avant);
    EXPECT_EQ(EtapeEnvoiImage(&envoi, generation, &duree), ImageRienAFaire);

    proposer(b);
    envoiBon = 0;
    EXPECT_EQ(EtapeEnvoiImage(&envoi, generation, &duree), ImageEnvoiRate);
    EXPECT_EQ(fins, (std::vector<uintptr_t>{0}));
}

TEST_F(PressePapiers, PacingIsHalfTheSendingTime)
{
    // Half of the duration, rounded down, and capped at 200 ms from 400 up; under 4 ms there is no
    // pause, so 3 gives 0 and not 1.
    struct {
        uint32_t duree, pause;
    } cas[] = {{0, 0}, {3, 0}, {4, 2}, {9, 4}, {399, 199}, {400, 200}, {5000, 200}};
    for (auto& c : cas) EXPECT_EQ(PauseEnvoiImage(c.duree), c.pause) << c.duree;
}

TEST_F(PressePapiers, BitmapsUpTo8MiBBecome32BitBottomUpDibs)
{
    size_t taille;
    // 1448 x 1448 x 4 + 40 = 8386856 bytes, under the limit of 8388608; one more column makes
    // 8392648 and is refused.
    uint8_t* dib = NouvelleDib32(1448, 1448, &taille);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(taille, 40u + 1448u * 1448u * 4u);
    EXPECT_EQ(ValiderImageDib(dib, taille), taille);
    EXPECT_EQ(Load32Le(dib + 8), 1448u) << "positive height: bottom-up";
    EXPECT_EQ(dib[14], 32);
    free(dib);
    EXPECT_EQ(NouvelleDib32(1449, 1448, &taille), nullptr);
    EXPECT_EQ(NouvelleDib32(0, 5, &taille), nullptr);
    EXPECT_EQ(NouvelleDib32(16385, 1, &taille), nullptr);
    dib = NouvelleDib32(16384, 1, &taille);
    EXPECT_NE(dib, nullptr);
    free(dib);
}
