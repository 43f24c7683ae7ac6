// Lent sound cards: pairing and labels, PartagerSON, the dialog lines, the descriptors (walked
// as a USB host reads them), the control requests, attaching, and the stream on a fake clock
// and fake devices.
#include "carte_son.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "flux_son.h"

namespace {

// An array type, so that a Nom* has the exact pointer type ApparierCartesSon takes; the extra unit
// holds the terminating 0.
typedef char16_t Nom[NomCarteMax + 1];

// Cuts a longer name at NomCarteMax units and always terminates it. Nothing checks the number of
// names, so sortie needs at least as many elements as the list.
void Noms(std::initializer_list<const char16_t*> source, Nom* sortie)
{
    int i = 0;
    for (const char16_t* s : source) {
        size_t k = 0;
        for (; s[k] && k < NomCarteMax; k++) sortie[i][k] = s[k];
        sortie[i][k] = 0;
        i++;
    }
}

// One answer given to the tunnel, with its packets and data copied, since the callbacks receive
// bare pointers.
struct Reponse {
    int emplacement;
    uint32_t seqnum;
    int32_t statut;
    std::vector<DescripteurIso> paquets;
    std::vector<uint8_t> donnees;
};
// Filled by the Noter callbacks and emptied by SetUp and by Controle. A test that counts answers
// after a control request clears it again first, as the request's own answer is still in it.
std::vector<Reponse> reponses;
std::vector<uint8_t> importation;
// Fake time in microseconds, read by the card code through TunnelSon.Maintenant. It stands still
// until a test adds to it, so delays are exact.
uint64_t horloge = 1000000;
int threadsDemarres;

void NoterUrb(int e, uint32_t s, int32_t st, const uint8_t* d, uint32_t n)
{
    // A null d gives an empty range whatever n is, so an answer that carries a length without data
    // is recorded with empty donnees.
    reponses.push_back({e, s, st, {}, std::vector<uint8_t>(d, d + (d ? n : 0))});
}
void NoterIso(int e, uint32_t s, int32_t st, const DescripteurIso* p, uint32_t n, const uint8_t* d, uint32_t l)
{
    reponses.push_back({e, s, st, std::vector<DescripteurIso>(p, p + n), std::vector<uint8_t>(d, d + (d ? l : 0))});
}
void NoterUnlink(int e, uint32_t s, int32_t st) { reponses.push_back({e, s, st, {}, {}}); }
void NoterImport(int, const uint8_t* r, uint32_t n) { importation.assign(r, r + n); }
// Counts the start and reports success without creating a thread: the tests run the card's passes
// themselves, on one thread and at chosen times.
int Demarrer(CarteSon*) { return ++threadsDemarres, 1; }
uint64_t Maintenant() { return horloge; }

Verrou verrou;

// Gives each test an empty card table, an empty answer log and the clock at its start value. SetUp
// may also be called again inside a test to start over with a card still attached.
class Cartes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The locks are created once per process, while the pointer below is set again each time
        // because one test sets it to null.
        static bool fait = false;
        if (!fait) VerrouInitialiser(&verrou), InitialiserVerrousCartes(&verrou);
        fait = true;
        VerrouAppareilsCartes = &verrou;
        // Streams must be freed before the memset, which would lose their pointers. This matters
        // when a test calls SetUp a second time with its card still attached.
        for (CarteSon& c : CartesSon)
            if (c.flux) LibererFluxCarteSon(c.flux);
        memset(CartesSon, 0, sizeof CartesSon);
        NombreCartesSon = 0;
        reponses.clear();
        importation.clear();
        horloge = 1000000;
        threadsDemarres = 0;
        SonTampons = 3;
        TunnelSon = {NoterUrb, NoterIso, NoterUnlink, NoterImport, Demarrer, Maintenant};
    }

    void TearDown() override
    {
        // The pointer is cleared after the free, otherwise the next SetUp would free the same
        // stream again.
        for (CarteSon& c : CartesSon)
            if (c.flux) LibererFluxCarteSon(c.flux), c.flux = nullptr;
    }

    // Playback "Haut-parleurs (Carte X)" with "Microphone (Carte X)", lent and attached on slot 3.
    CarteSon* Attachee(bool micro = true)
    {
        // Relies on an empty table: the pair then takes entry 0, whose bus number is 101. Without
        // micro the recording name is still written, but a count of 0 keeps it out of the pairing.
        Nom s[1], e[1];
        Noms({u"Haut-parleurs (Carte X)"}, s);
        Noms({u"Microphone (Carte X)"}, e);
        ApparierCartesSon(s, 1, e, micro ? 1 : 0);
        CartesSon[0].prete = 1;
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns a pointer.
        EXPECT_EQ(BrancherCarteSon(3, 101), 1);
        return &CartesSon[0];
    }
};

// Wraps the text so that EXPECT_EQ compares characters; two char16_t pointers would be compared as
// addresses.
std::u16string U(const char16_t* t) { return t; }

uint8_t Setup[8];
// Builds the 8 setup bytes with 16-bit fields low byte first: valeur 0x0304 becomes 04 03. The
// result is the shared Setup array, valid until the next call.
const uint8_t* Requete(uint8_t type, uint8_t requete, uint16_t valeur, uint16_t index, uint16_t longueur)
{
    uint8_t s[8] = {type, requete, (uint8_t)valeur, (uint8_t)(valeur >> 8), (uint8_t)index, (uint8_t)(index >> 8),
                    (uint8_t)longueur, (uint8_t)(longueur >> 8)};
    memcpy(Setup, s, 8);
    return Setup;
}

// An isochronous URB: header and payload as the tunnel hands them over.
struct Iso {
    EnteteUrb e = {};
    std::vector<uint8_t> charge;
};
// For 10 packets of 192 bytes, longueur is 1920. An OUT payload is those 1920 bytes followed by
// ten packet descriptors; an IN payload is the ten descriptors alone.
Iso UrbIso(uint32_t seqnum, uint32_t direction, uint32_t endpoint, int paquets, uint32_t taillePaquet)
{
    Iso u;
    u.e.commande = CmdSubmit;
    u.e.seqnum = seqnum;
    u.e.direction = direction;
    u.e.endpoint = endpoint;
    u.e.nPaquets = (uint32_t)paquets;
    u.e.longueur = (uint32_t)paquets * taillePaquet;
    if (direction == 0)
        for (uint32_t i = 0; i < u.e.longueur; i++) u.charge.push_back((uint8_t)(i * 7));
    for (int i = 0; i < paquets; i++) {
        // Packets lie end to end: packet 3 of 192 bytes starts at offset 576. The actual length
        // and the status start at 0, to be filled in by the answer.
        DescripteurIso d = {(uint32_t)i * taillePaquet, taillePaquet, 0, 0};
        uint8_t o[TailleDescripteurIso];
        EcrireDescripteurIso(d, o);
        u.charge.insert(u.charge.end(), o, o + TailleDescripteurIso);
    }
    return u;
}
int Envoyer(const Iso& u, int emplacement = 3)
{
    return UrbCarteSon(emplacement, u.e, u.charge.data(), (uint32_t)u.charge.size());
}
// Sends a control request to slot 3, where Attachee puts its card; the card argument is not used.
// Returns the status of the last answer, or -999 when none came, so a missing answer is not taken
// for a success.
int Controle(CarteSon*, const uint8_t* setup, std::vector<uint8_t> donnees = {}, std::vector<uint8_t>* sortie = nullptr)
{
    EnteteUrb e = {};
    e.commande = CmdSubmit;
    e.seqnum = 77;
    // Bit 7 of the request type gives the direction: set for data towards the host, so 0x81 is IN
    // and 0x21 is OUT.
    e.direction = setup[0] & 0x80 ? 1 : 0;
    // This packet count marks the URB as not isochronous; it is what separates a control request
    // from the URBs of UrbIso.
    e.nPaquets = PasIsochrone;
    e.longueur = (uint32_t)(setup[6] | setup[7] << 8);
    memcpy(e.setup, setup, 8);
    reponses.clear();
    UrbCarteSon(3, e, donnees.data(), (uint32_t)donnees.size());
    if (reponses.empty()) return -999;
    if (sortie) *sortie = reponses.back().donnees;
    return reponses.back().statut;
}

}  // namespace

TEST_F(Cartes, PairingByNameCoreAndLabels)
{
    Nom s[3], e[3];
    Noms({u"Haut-parleurs (Carte X)", u"Haut-parleurs (Realtek High Def", u"Sortie (USB)"}, s);
    Noms({u"Micro (Carte Y)", u"Microphone (Carte X)", u"Microphone (Realtek High Defini"}, e);
    // Four items: the three playback names, two of them with a partner, then the recording name of
    // Carte Y left alone. Carte X pairs although its recording name is second in its list.
    ASSERT_EQ(ApparierCartesSon(s, 3, e, 3), 4);
    ASSERT_EQ(NombreCartesSon, 4);
    EXPECT_EQ(U(CartesSon[0].enregistrement), u"Microphone (Carte X)");
    EXPECT_STREQ(CartesSon[0].libelle, "Carte X (pret)");
    // Both names fill 31 units, so their closing parenthesis is lost. The core "Realtek High Def"
    // is the beginning of "Realtek High Defini", and that is enough for names cut this way.
    EXPECT_EQ(U(CartesSon[1].enregistrement), u"Microphone (Realtek High Defini") << "cores cut at 31 units still pair";
    EXPECT_STREQ(CartesSon[2].libelle, "USB (pret)");
    EXPECT_EQ(U(CartesSon[2].enregistrement), u"");
    EXPECT_EQ(U(CartesSon[3].lecture), u"");
    EXPECT_STREQ(CartesSon[3].libelle, "Carte Y (micro)");
    // Bus numbers follow the place in the table: entry 3 has 101 + 3.
    EXPECT_EQ(CartesSon[3].bus, 104u);
    for (int i = 0; i < 4; i++) EXPECT_TRUE(CartesSon[i].present);

    struct Cas {
        const char16_t *p, *r;
        bool paire;
    } cas[] = {
        {u"Speakers (USB)", u"Mic (USB2)", false},                // cores differ in length, shorter of 3 units
        {u"Haut-parleurs (Carte Son USB Au", u"Mic (Carte Son USB Audio Device)", true},  // cut at 31
        {u"Speakers (Carte Son USB Audio)", u"Mic (Carte Son USB Audio Device)", false},  // not cut: ends with ')'
        {u"Casque", u"Casque", true},
    };
    for (const Cas& c : cas) EXPECT_EQ(NomsApparies(c.p, c.r), c.paire) << (const char*)nullptr;

    // Labels: Latin-1 letters, other units '_', 30 characters, trailing blanks.
    CarteSon& c = CartesSon[5];
    RemplirCarteSon(&c, u"HP (Périphérique été€)", u"");
    EXPECT_STREQ(c.libelle, "Peripherique ete_ (pret)");
    // The name has 28 units of text and 3 blanks, 31 in all: cutting at 30 alone would leave two
    // blanks before the suffix.
    RemplirCarteSon(&c, u"", u"Micro 1234567890123456789012   ");
    EXPECT_STREQ(c.libelle, "Micro 1234567890123456789012 (micro)") << "trailing blanks go";
    // 33 units here: the 6 of "Micro " leave room for 24 of the 27 digits.
    RemplirCarteSon(&c, u"", u"Micro 123456789012345678901234567");
    EXPECT_STREQ(c.libelle, "Micro 123456789012345678901234 (micro)") << "30 characters at most";
}

TEST_F(Cartes, EnumerationKeepsEntriesAndReusesFreeOnes)
{
    Nom s[1], e[1];
    Noms({u"Casque"}, s);
    Noms({u"Micro (Carte Y)"}, e);
    ApparierCartesSon(s, 1, e, 1);
    ASSERT_EQ(NombreCartesSon, 2);
    CartesSon[1].prete = 1;
    ApparierCartesSon(s, 1, e, 0);
    EXPECT_TRUE(CartesSon[0].present);
    EXPECT_FALSE(CartesSon[1].present) << "unplugged, but still lent: it stays";
    // Both entries are listed, the first because it is present and the second because it is lent.
    // Neither has a last lending, so there are no information lines.
    EXPECT_EQ(ElementListeSon(-1, nullptr, nullptr), 2);
    CartesSon[1].prete = 0;
    // In a single enumeration Casque disappears and Enceinte arrives. With the second entry no
    // longer lent, the newcomer finds a place and the table does not grow.
    Noms({u"Enceinte"}, s);
    ApparierCartesSon(s, 1, e, 0);
    EXPECT_EQ(NombreCartesSon, 2) << "entries neither present nor lent are reused";
}

TEST_F(Cartes, PartagerSonRoundTripAndDialogTexts)
{
    Nom s[1], e[1];
    Noms({u"Haut-parleurs (Carte X)"}, s);
    Noms({u"Micro (Carte Y)"}, e);
    ApparierCartesSon(s, 1, e, 1);
    CarteSon* c;
    int genre;
    // No card has a last lending yet, so item 1 is the card line of entry 1.
    ASSERT_EQ(ElementListeSon(1, &c, &genre), 1);
    ASSERT_EQ(c, &CartesSon[1]);
    char16_t t[400];
    // Asking for the text of a card line also flips its lent flag. This call is what lends entry
    // 1, and the PartagerSON text below depends on it.
    TexteCarteSon(1, t, 400);
    // rfind with position 0 tests the beginning of the text, which may go on after the recording
    // name.
    EXPECT_EQ(U(t).rfind(u"Carte son prêtée.\n\nLecture : aucune (ce qui est joué là-bas se perd)\nEnregistrement : Micro (Carte Y)", 0),
              0u);
    char texte[PartagerSonMax];
    EcrirePartagerSon(texte, sizeof texte);
    EXPECT_STREQ(texte, "S:|E:Micro (Carte Y);");
    memset(CartesSon, 0, sizeof CartesSon);
    NombreCartesSon = 0;
    // A % takes four hexadecimal digits for one UTF-16 unit: %0028 is an opening parenthesis and
    // %00E9 is é. The third record has no colon after its E, and the two before it still count.
    AppliquerPartagerSon("S:Haut-parleurs %0028%00E9t%00E9)|E:;S:|E:Micro (Carte Y);S:x|E");
    ASSERT_EQ(NombreCartesSon, 2) << "stops at the malformed record";
    EXPECT_EQ(U(CartesSon[0].lecture), u"Haut-parleurs (été)");
    EXPECT_TRUE(CartesSon[0].prete && CartesSon[1].prete);
    EXPECT_FALSE(CartesSon[0].present);
    // This call takes the lending back. Entry 0 came from the text and is not present, so once it
    // is not lent either it leaves the list.
    TexteCarteSon(0, t, 400);
    EXPECT_EQ(U(t), u"Cette carte son n'est plus prêtée.");
    EXPECT_FALSE(CartesSon[0].prete);
    // A last lending adds an information line.
    CartesSon[1].dernier = DernierPret{1, 0, 2, 0, 1, 0, 4, 0, 2, 0, 1, 0, 3, 1};
    // The two items are now the card line of entry 1 and its information line, so number 1 below
    // no longer flips anything.
    EXPECT_EQ(ElementListeSon(-1, nullptr, nullptr), 2);
    TexteCarteSon(1, t, 400);
    EXPECT_EQ(U(t), u"Dernier prêt de cette carte son.\n\nEnregistrement : REFUSÉ par le système (code 4 : déjà pris) ; le "
                    u"système lui donnait un AUTRE NOM. Ouvert 2 fois, 1 panne(s).\n\n1 fermeture(s) refusée(s) par le "
                    u"système.\n");
}

TEST_F(Cartes, StatusTexts)
{
    char16_t t[200];
    TexteStatutSon(SonEmballe, 0, 0, false, t, 200);
    EXPECT_EQ(U(t), u"EMBALLÉE (rendait tout sans le jouer)");
    TexteStatutSon(SonEmballe, 0, 0, true, t, 200);
    EXPECT_EQ(U(t), u"EMBALLÉ (rendait tout sans le prendre)");
    // Code 32 has words of its own, while code 11 below gives the number alone.
    TexteStatutSon(SonRefuse, 32, 0, false, t, 200);
    EXPECT_EQ(U(t), u"REFUSÉE par le système (code 32 : format refusé)");
    TexteStatutSon(SonRefuse, 11, 0, false, t, 200);
    EXPECT_EQ(U(t), u"REFUSÉE par le système (code 11)");
    TexteStatutSon(SonPasDemande, 0, 0, false, t, 200);
    EXPECT_EQ(U(t), u"pas demandée par l'ordinateur distant");
}

// Walks a configuration set as a host would: every length, the totals, the interfaces,
// endpoints and the format, by the USB 2.0 and USB Audio 1.0 rules.
void VerifierConfiguration(const uint8_t* d, size_t n, bool micro)
{
    ASSERT_GE(n, 9u);
    EXPECT_EQ(d[0], 9);
    EXPECT_EQ(d[1], 2);
    EXPECT_EQ(d[2] | d[3] << 8, (int)n) << "wTotalLength";
    EXPECT_EQ(d[4], micro ? 3 : 2);
    // State carried along the walk: the current interface decides how a class descriptor is read,
    // and acTotal stays at -1 until the audio control header has been met.
    int interfaces = 0, points = 0, formats = 0, acTotal = -1, acDebut = 0;
    int interfaceCourante = -1;
    for (size_t i = 0; i < n;) {
        // A length of 0 would keep the loop on the same descriptor for ever, and the type byte
        // must belong to the descriptor. ASSERT leaves the function here, before any further read.
        ASSERT_GE(d[i], 2) << i;
        ASSERT_LE(i + d[i], n) << i;
        if (d[i + 1] == 4) {
            interfaces++;
            interfaceCourante = d[i + 2];
            EXPECT_EQ(d[i + 5], 1) << "audio class";
            EXPECT_EQ(d[i + 6], interfaceCourante == 0 ? 1 : 2);
            // The alternate setting number, 0 or 1, is also the expected endpoint count, so one
            // comparison covers both settings.
            EXPECT_EQ(d[i + 4], d[i + 3]) << "alt 1 has its one endpoint, alt 0 none";
        } else if (d[i + 1] == 0x24 && interfaceCourante == 0 && d[i + 2] == 1) {
            acTotal = d[i + 5] | d[i + 6] << 8;
            acDebut = (int)i;
            EXPECT_EQ(d[i + 7], micro ? 2 : 1);
        } else if (d[i + 1] == 0x24 && interfaceCourante > 0 && d[i + 2] == 2) {
            formats++;
            EXPECT_EQ(d[i + 3], 1) << "format type I";
            EXPECT_EQ(d[i + 4], 2);
            EXPECT_EQ(d[i + 6], 16);
            // Three bytes, low byte first: 80 BB 00 is 0x00BB80, that is 48000.
            EXPECT_EQ(d[i + 8] | d[i + 9] << 8 | d[i + 10] << 16, 48000);
        } else if (d[i + 1] == 5) {
            points++;
            EXPECT_EQ(d[i], 9) << "audio endpoints carry bRefresh and bSynchAddress";
            EXPECT_EQ(d[i + 2], interfaceCourante == 1 ? 0x01 : 0x82);
            EXPECT_EQ(d[i + 3], interfaceCourante == 1 ? 0x09 : 0x05) << "adaptive OUT, asynchronous IN";
            // A millisecond at 48000 Hz is 48 frames of 4 bytes, 192 bytes; 196 leaves room for
            // one frame more.
            EXPECT_EQ(d[i + 4] | d[i + 5] << 8, 196);
            EXPECT_EQ(d[i + 6], 1);
        }
        // The first setting of interface 1 comes right after the control interface's class
        // descriptors, so its distance from the header must equal the total the header announces.
        if (d[i + 1] == 4 && interfaceCourante == 1 && acTotal >= 0 && !d[i + 3]) {
            EXPECT_EQ((int)i - acDebut, acTotal) << "the AC header's total covers the class descriptors";
        }
        i += d[i];
    }
    // The control interface has one setting and each streaming interface two: 1 + 2 x 2 = 5 with a
    // recording device, 1 + 2 = 3 without.
    EXPECT_EQ(interfaces, micro ? 5 : 3);
    EXPECT_EQ(points, micro ? 2 : 1);
    EXPECT_EQ(formats, micro ? 2 : 1);
    // The header takes 8 bytes plus one per streaming interface. That leaves 40 - 9 = 31 bytes for
    // one direction and 72 - 10 = 62 for two.
    EXPECT_EQ(acTotal, micro ? 72 : 40);
}

TEST_F(Cartes, DescriptorsPassTheHostsRules)
{
    CarteSon& c = CartesSon[0];
    RemplirCarteSon(&c, u"Casque", u"Micro (Casque)");
    uint8_t d[TailleConfigurationComplete];
    EXPECT_EQ(ConfigurationCarteSon(&c, d), 194u);
    VerifierConfiguration(d, 194, true);
    RemplirCarteSon(&c, u"", u"Micro (Casque)");
    EXPECT_EQ(ConfigurationCarteSon(&c, d), 194u) << "a microphone alone still has both streaming interfaces";
    RemplirCarteSon(&c, u"Casque", u"");
    EXPECT_EQ(ConfigurationCarteSon(&c, d), 110u);
    VerifierConfiguration(d, 110, false);
    EXPECT_EQ(DescripteurAppareilSon[0], 18);
    EXPECT_EQ(DescripteurAppareilSon[8] | DescripteurAppareilSon[9] << 8, 0x1209);
    EXPECT_EQ(DescripteurAppareilSon[10] | DescripteurAppareilSon[11] << 8, 0x0C02);
    uint8_t s[2 + 2 * 62];
    // 2 header bytes and five UTF-16 units, as many as in "9-101". The characters are at even
    // offsets: s[2] is the first and s[6] the third.
    ASSERT_EQ(ChaineCarteSon(&c, 3, s), 12u);
    EXPECT_EQ(s[2], '9');
    EXPECT_EQ(s[6], '1');
    FicheUsb f;
    EXPECT_EQ(FicheCarteSon(&f, &c), 2);
    EXPECT_STREQ(f.chemin, "/quilor/bureau-a-distance/son101");
    EXPECT_STREQ(f.busId, "9-101");
    EXPECT_EQ(f.devNum, 101u);
}

TEST_F(Cartes, ControlRequests)
{
    CarteSon* c = Attachee();
    std::vector<uint8_t> d;
    // The bytes 44 AC 00 are 0xAC44, 44100. The index is the endpoint address: 0x01 for playback,
    // 0x82 for recording.
    EXPECT_EQ(Controle(c, Requete(0x22, 0x01, 0x0100, 0x01, 3), {0x44, 0xAC, 0x00}), UrbBloque) << "44100 Hz";
    EXPECT_EQ(Controle(c, Requete(0x22, 0x01, 0x0100, 0x01, 3), {0x80, 0xBB, 0x00}), 0) << "48000 Hz";
    EXPECT_EQ(Controle(c, Requete(0x22, 0x01, 0x0100, 0x82, 2), {0x80, 0xBB}), UrbBloque) << "2 bytes";
    EXPECT_EQ(Controle(c, Requete(0xA2, 0x81, 0x0100, 0x82, 3), {}, &d), 0);
    EXPECT_EQ(d, (std::vector<uint8_t>{0x80, 0xBB, 0x00}));
    // The high byte of the index is the unit and the low byte the interface: 0x0200 is unit 2, the
    // playback mute, and 0x0500 further down is unit 5, the recording mute.
    EXPECT_EQ(Controle(c, Requete(0x21, 0x01, 0x0100, 0x0200, 1), {1}), 0);
    EXPECT_EQ(c->flux->muetLecture, 1);
    EXPECT_EQ(Controle(c, Requete(0x21, 0x01, 0x0100, 0x0500, 1), {1}), 0);
    EXPECT_EQ(c->flux->muetEnregistrement, 1);
    EXPECT_EQ(Controle(c, Requete(0x21, 0x01, 0x0100, 0x0500, 1), {2}), UrbBloque) << "mute is 0 or 1";
    EXPECT_EQ(Controle(c, Requete(0xA1, 0x81, 0x0100, 0x0200, 1), {}, &d), 0);
    EXPECT_EQ(d, std::vector<uint8_t>{1});
    // Standard request 11 selects a setting: the value is the setting, the index the interface.
    // Setting 1 of interface 1 starts playback, of interface 2 recording.
    EXPECT_EQ(Controle(c, Requete(0x01, 11, 1, 1, 0)), 0);
    EXPECT_EQ(c->flux->altLecture, 1);
    EXPECT_EQ(Controle(c, Requete(0x81, 0x0A, 0, 1, 1), {}, &d), 0);
    EXPECT_EQ(d, std::vector<uint8_t>{1});
    EXPECT_EQ(Controle(c, Requete(0x01, 11, 2, 1, 0)), UrbBloque) << "no alternate setting 2";
    EXPECT_EQ(Controle(c, Requete(0x80, 6, 0x0200, 0, 9), {}, &d), 0);
    EXPECT_EQ(d.size(), 9u) << "wLength 9: the configuration's first 9 bytes";
    EXPECT_EQ(Controle(c, Requete(0x80, 6, 0x0304, 0, 255)), UrbBloque) << "string 4";
    EXPECT_EQ(Controle(c, Requete(0x80, 6, 0x0302, 0, 255), {}, &d), 0);
    EXPECT_EQ(d.size(), 2u + 2 * strlen("Carte X (pret)"));
    EXPECT_EQ(Controle(c, Requete(0x40, 1, 0, 0, 0)), UrbBloque) << "unlisted requests stall";

    // Without a recording device, unit 5 and interface 2 do not exist.
    DetacherCarteSon(3);
    // Detaching leaves the stream to the card's thread. No thread runs here, so the test frees it,
    // and clears the table so that Attachee finds entry 0 and bus 101 again.
    LibererFluxCarteSon(c->flux);
    c->flux = nullptr;
    memset(CartesSon, 0, sizeof CartesSon);
    NombreCartesSon = 0;
    c = Attachee(false);
    EXPECT_EQ(Controle(c, Requete(0x21, 0x01, 0x0100, 0x0500, 1), {1}), UrbBloque);
    EXPECT_EQ(Controle(c, Requete(0x01, 11, 1, 2, 0)), UrbBloque);
}

TEST_F(Cartes, AttachSendsTheImportAndRefusesTheRest)
{
    Nom s[1];
    Noms({u"Casque"}, s);
    ApparierCartesSon(s, 1, nullptr, 0);
    EXPECT_EQ(BrancherCarteSon(2, 101), 0) << "not lent";
    CartesSon[0].prete = 1;
    EXPECT_EQ(BrancherCarteSon(2, 102), 0) << "no such bus number";
    ASSERT_EQ(BrancherCarteSon(2, 101), 1);
    EXPECT_EQ(threadsDemarres, 1);
    // 8 bytes of header, with the status at offset 4, then the 312-byte device record that is read
    // back from offset 8.
    ASSERT_EQ(importation.size(), 320u);
    EXPECT_EQ(LireBe32(importation.data() + 4), 0u);
    FicheUsb f;
    LireFicheUsb(importation.data() + 8, &f);
    EXPECT_STREQ(f.busId, "9-101");
    EXPECT_EQ(f.nInterfaces, 2);
    EXPECT_EQ(BrancherCarteSon(4, 101), 0) << "already attached";
    // Set by the attachment itself: no pass has run yet.
    EXPECT_EQ(CartesSon[0].dernier.enMarche, 1);
    DetacherCarteSon(2);
    EXPECT_EQ(CartesSon[0].arret, 1);
    EXPECT_EQ(CartesSon[0].emplacement, -1);
    EXPECT_EQ(UrbCarteSon(2, EnteteUrb{}, nullptr, 0), 0) << "a detached slot closes";
    VerrouAppareilsCartes = nullptr;
    EXPECT_EQ(BrancherCarteSon(5, 101), 0) << "no device lock: refused";
}

TEST_F(Cartes, OutPacketsCompleteAtThePlaybackRule)
{
    for (uint32_t tampons : {3u, 8u}) {
        SetUp();
        // Must come after SetUp, which puts the count back to 3, and before the card is attached.
        SonTampons = tampons;
        CarteSon* c = Attachee();
        Controle(c, Requete(0x01, 11, 1, 1, 0));
        reponses.clear();
        Iso u = UrbIso(10, 0, 1, 1, 192);
        ASSERT_EQ(Envoyer(u), 1);
        EXPECT_EQ(c->flux->lecture.remplissage, 48u) << "192 bytes are 48 frames";
        // The URB has already been answered at this point; its place in the queue still shows the
        // frame count at which it was due.
        EXPECT_EQ(c->flux->sortie[0].du, 48u);
        // Due at 48: completes once frames played + (buffers - 1) x 480 reaches it, at once here.
        ASSERT_EQ(reponses.size(), 1u) << tampons;
        EXPECT_EQ(reponses[0].paquets[0].longueurReelle, 192u);
        // Queue ahead: 15 URBs of 10 packets, 480 frames each.
        reponses.clear();
        for (uint32_t k = 0; k < 15; k++) Envoyer(UrbIso(20 + k, 0, 1, 10, 192));
        // With 3 buffers the limit is 960 frames: 528 passes and 1008 waits, so 1. With 8 it is
        // 3360: 528 to 2928 pass and 3408 waits, so 6.
        size_t avant = reponses.size();
        // Dues 528, 1008, ...: those within (buffers - 1) x 480 frames ahead complete now.
        EXPECT_EQ(avant, (size_t)(((tampons - 1) * 480 - 48) / 480)) << "only what fits in the buffers kept queued";
        uint8_t tampon[OctetsTampon];
        horloge += 20000;  // past the 8 ms pre-buffering
        // Playing 480 frames moves the limit by as much: 960 becomes 1440, beyond the waiting
        // 1008, and 3360 becomes 3840, beyond 3408.
        PrendreLecture(c, tampon, 480, horloge);
        EXPECT_GT(reponses.size(), avant) << "playing 480 frames completes the next URB";
        // The return value 1 keeps the slot open: a stalled URB is an answer to the remote side,
        // not a reason to close.
        EXPECT_EQ(Envoyer(UrbIso(99, 0, 2, 1, 192)), 1);
        EXPECT_EQ(reponses.back().statut, UrbBloque) << "wrong endpoint: stalled at once";
        EXPECT_EQ(reponses.back().paquets[0].statut, UrbBloque);
    }
}

TEST_F(Cartes, InPacketsCompleteWhenTheRingHoldsTheirFrames)
{
    CarteSon* c = Attachee();
    Controle(c, Requete(0x01, 11, 1, 2, 0));
    reponses.clear();
    ASSERT_EQ(Envoyer(UrbIso(5, 1, 2, 10, 192)), 1);
    EXPECT_TRUE(reponses.empty());
    // Ten packets of 192 bytes need 1920 bytes, 480 frames, before the URB can be answered.
    EXPECT_EQ(c->flux->entree[0].du, 480u);
    uint8_t trames[479 * 4];
    for (size_t i = 0; i < sizeof trames; i++) trames[i] = (uint8_t)i;
    // Frames go straight into the ring, with no device or pass involved, so that one missing frame
    // can be tested exactly.
    EcrireAnneau(&c->flux->enregistrement, trames, 479, EnregistrementMaxTrames);
    RendreUrbEntree(c);
    EXPECT_TRUE(reponses.empty()) << "479 frames are not enough";
    EcrireAnneau(&c->flux->enregistrement, trames, 1, EnregistrementMaxTrames);
    RendreUrbEntree(c);
    ASSERT_EQ(reponses.size(), 1u);
    EXPECT_EQ(reponses[0].donnees.size(), 1920u);
    EXPECT_EQ(reponses[0].donnees[5], 5);
    EXPECT_EQ(reponses[0].paquets[9].longueurReelle, 192u);
    // Unlink of a queued URB: -104, gone from the queue.
    Envoyer(UrbIso(6, 1, 2, 10, 192));
    EnteteUrb d = {};
    d.commande = CmdUnlink;
    d.seqnum = 7;
    // In an unlink this field carries the sequence number of the URB to withdraw, here 6, while
    // seqnum is the unlink's own.
    d.drapeaux = 6;
    UrbCarteSon(3, d, nullptr, 0);
    EXPECT_EQ(reponses.back().statut, UrbDelie);
    EXPECT_EQ(c->flux->nEntree, 0u);
}

TEST_F(Cartes, ThresholdRisesAfterAnUnderrunAndFallsAfterAMinute)
{
    CarteSon* c = Attachee();
    Controle(c, Requete(0x01, 11, 1, 1, 0));
    FluxCarteSon* f = c->flux;
    Envoyer(UrbIso(1, 0, 1, 1, 192));
    horloge += 9000;
    uint8_t tampon[OctetsTampon];
    // 9 ms is past the initial 8 ms threshold, so playback starts, but the ring holds 48 of the
    // 480 frames asked for.
    PrendreLecture(c, tampon, 480, horloge);  // starts, then runs short: an underrun
    EXPECT_NE(f->dernierSousDebit, 0u);
    EXPECT_EQ(f->demarre, 0);
    horloge += 10000;
    Envoyer(UrbIso(2, 0, 1, 1, 192));
    EXPECT_EQ(f->seuil, 12000u) << "+4000 µs";
    // Reading without a destination throws the frames away. The ring is empty again when the next
    // URB arrives, more than 60 s after the underrun.
    LireAnneau(&f->lecture, nullptr, 48);
    horloge += 61000000;
    Envoyer(UrbIso(3, 0, 1, 1, 192));
    EXPECT_EQ(f->seuil, 8000u) << "a quiet minute: -4000 µs";
}

namespace {

// Fake devices: playback buffers come back when the test says so.
struct Faux {
    // The status FOuvrir returns: a test changes it to act out a missing or refused device.
    int ouvrir = SonOuvert;
    bool rendus[8] = {};
    int ecrits = 0, fermetures = 0, fermerBon = 1, ouvertures = 0;
} faux;
// Serves playback and recording alike, so ouvertures adds up both directions.
int FOuvrir(const char16_t*, uint8_t (*)[OctetsTampon], int, uintptr_t* a, uint32_t* code, uint8_t* autre)
{
    faux.ouvertures++;
    *a = 1;
    *code = faux.ouvrir == SonRefuse ? 4 : 0;
    *autre = 0;
    return faux.ouvrir;
}
// A written buffer is held by the device until ToutRendre gives it back; without that call the
// device looks silent.
int FEcrire(uintptr_t, int i) { faux.rendus[i] = false, faux.ecrits++; return 1; }
int FRendue(uintptr_t, int i) { return faux.rendus[i]; }
int FFermer(uintptr_t) { faux.fermetures++; return faux.fermerBon; }
int32_t enregistres[6] = {-1, -1, -1, -1, -1, -1};
// The number of bytes recorded in the buffer, or -1 while the device still holds it.
int32_t FEnr(uintptr_t, int i) { return enregistres[i]; }
int FRendreEnr(uintptr_t, int i) { return enregistres[i] = -1, 1; }
// Four functions for playback, then four for recording, in the field order of AppareilsSon; the
// two groups do not list their functions in the same order.
const AppareilsSon Fausses = {FOuvrir, FEcrire, FRendue, FFermer, FOuvrir, FRendreEnr, FEnr, FFermer};

void ToutRendre() { for (bool& r : faux.rendus) r = true; }

}  // namespace

TEST_F(Cartes, RunawayDeviceClosesWithBackOffAndSilentOneFails)
{
    // The fixture does not reset the fake devices, so each test that uses them does so before its
    // first pass.
    faux = Faux{};
    CarteSon* c = Attachee(false);
    Controle(c, Requete(0x01, 11, 1, 1, 0));
    FluxCarteSon* f = c->flux;
    PasseCarteSon(c, &Fausses, horloge);
    EXPECT_EQ(f->sens[0].statut, SonOuvert);
    EXPECT_EQ(f->sens[0].enFile, 3u);
    // Buffers given back at once, again and again: far faster than real time.
    for (int i = 0; i < 40 && f->sens[0].ouvert; i++) {
        // Three buffers of 480 frames are 30 ms of sound, given back after 1 ms. The bound of 40
        // turns a missed detection into a failed check instead of an endless loop.
        horloge += 1000;
        ToutRendre();
        PasseCarteSon(c, &Fausses, horloge);
    }
    EXPECT_EQ(f->sens[0].statut, SonEmballe);
    EXPECT_EQ(f->sens[0].pannes, 1u);
    EXPECT_EQ(f->sens[0].reessai, horloge + 5000000) << "first back-off: 5 s";
    EXPECT_EQ(c->dernier.statutLecture, SonEmballe);
    // Closed: the pacing clock keeps the remote stream going.
    horloge += 4000000;
    PasseCarteSon(c, &Fausses, horloge);
    EXPECT_FALSE(f->sens[0].ouvert) << "not before the back-off";
    // With the 4 s above, this makes 5000001 µs since the close, just past the first back-off.
    horloge += 1000001;
    PasseCarteSon(c, &Fausses, horloge);
    EXPECT_TRUE(f->sens[0].ouvert);
    for (int i = 0; i < 40 && f->sens[0].ouvert; i++) {
        horloge += 1000;
        ToutRendre();
        PasseCarteSon(c, &Fausses, horloge);
    }
    EXPECT_EQ(f->sens[0].reessai, horloge + 10000000) << "second back-off: 10 s";

    // A device that keeps its buffers: failed after a second, retried after 2 s.
    horloge += 10000001;
    PasseCarteSon(c, &Fausses, horloge);
    ASSERT_TRUE(f->sens[0].ouvert);
    // One microsecond over a second with nothing given back. The retry delay is then 2 s, although
    // the back-off for runaways had already reached 10 s.
    horloge += 1000001;
    PasseCarteSon(c, &Fausses, horloge);
    EXPECT_EQ(f->sens[0].statut, SonEnPanne);
    EXPECT_EQ(f->sens[0].reessai, horloge + 2000000);
}

TEST_F(Cartes, UnpluggedDeviceKeepsUrbsCompletingWithSilence)
{
    faux = Faux{};
    faux.ouvrir = SonIntrouvable;
    CarteSon* c = Attachee(false);
    Controle(c, Requete(0x01, 11, 1, 1, 0));
    FluxCarteSon* f = c->flux;
    PasseCarteSon(c, &Fausses, horloge);
    EXPECT_EQ(f->sens[0].statut, SonIntrouvable);
    reponses.clear();
    // 100 ms of URBs, 1 ms each, sent and paced over 100 ms of the fake clock.
    for (uint32_t k = 0; k < 100; k++) {
        Envoyer(UrbIso(k, 0, 1, 1, 192));
        horloge += 1000;
        PasseCarteSon(c, &Fausses, horloge);
    }
    // Up to ten of the 100 URBs may still be waiting at the end. The upper bound below is 4800
    // frames for 100 ms plus one packet, so the stream may not run fast either.
    EXPECT_GE(reponses.size(), 90u) << "the pacing clock completes them at real speed";
    EXPECT_LE(f->tramesJouees, 100u * 48 + 48);
    EXPECT_EQ(faux.ouvertures, 1) << "reopening is tried every 2 s only";
    horloge += 2000000;
    PasseCarteSon(c, &Fausses, horloge);
    EXPECT_EQ(faux.ouvertures, 2);
}

TEST_F(Cartes, ThreeRefusedClosesAndTheDeviceIsNeverReopened)
{
    faux = Faux{};
    faux.fermerBon = 0;
    CarteSon* c = Attachee(false);
    Controle(c, Requete(0x01, 11, 1, 1, 0));
    FluxCarteSon* f = c->flux;
    // Five rounds would give five openings, each round waiting past the 2 s retry delay; the third
    // refused close ends them at three.
    for (int tour = 0; tour < 5; tour++) {
        PasseCarteSon(c, &Fausses, horloge);
        horloge += 1000001;
        PasseCarteSon(c, &Fausses, horloge);  // nothing came back: closed, refused
        horloge += 2000001;
    }
    EXPECT_EQ(faux.ouvertures, 3);
    EXPECT_EQ(f->fermeturesRefusees, 3u);
    EXPECT_EQ(c->dernier.fermeturesRefusees, 3u);
    // The final pass separates the stream from the card, so TearDown does not find it, and f is
    // the one pointer left to it.
    PasseFinale(c, &Fausses);
    EXPECT_EQ(c->flux, nullptr);
    LibererFluxCarteSon(f);
    // Reading f after LibererFluxCarteSon is valid just because the block was kept; after an
    // ordinary release it would be a use of freed memory.
    EXPECT_TRUE(f->sens[0].blocGarde) << "kept allocated: the system may still write into its buffers";
    free(f);  // the fake system is done with it
}

TEST(Anneau, DropsTheOldestAndKeepsTheLastOfALongWrite)
{
    static Anneau a;
    memset(&a, 0, sizeof a);
    uint8_t t[3000 * 4];
    // The first two bytes of a frame hold its number, low byte first, so a frame read back tells
    // where it came from.
    for (int i = 0; i < 3000; i++) t[4 * i] = (uint8_t)i, t[4 * i + 1] = (uint8_t)(i >> 8);
    EcrireAnneau(&a, t, 3000, 2880);
    EXPECT_EQ(a.remplissage, 2880u);
    uint8_t o[4];
    LireAnneau(&a, o, 1);
    EXPECT_EQ(o[0] | o[1] << 8, 120) << "the last 2880 of 3000";
    // A null source writes silence. The ring held 2879 frames after the read, and 10 more would
    // make 2889, so 9 old ones give way.
    EcrireAnneau(&a, nullptr, 10, 2880);
    EXPECT_EQ(a.remplissage, 2880u) << "the oldest frame dropped for the silence";
    memset(&a, 0, sizeof a);
    // Ten frames before the end of the ring: of the 20 written, ten go to 9590..9599 and ten to
    // 0..9. Asking for 30 then returns the 20 there are.
    a.lecture = 9590;
    EcrireAnneau(&a, t, 20, 9600);
    uint8_t l[20 * 4];
    EXPECT_EQ(LireAnneau(&a, l, 30), 20u);
    EXPECT_EQ(l[4 * 19], 19) << "wraps at 9600";
}

TEST_F(Cartes, RecordedBuffersFeedTheInUrbs)
{
    faux = Faux{};
    CarteSon* c = Attachee();
    Controle(c, Requete(0x01, 11, 1, 2, 0));
    FluxCarteSon* f = c->flux;
    reponses.clear();
    Envoyer(UrbIso(8, 1, 2, 10, 192));
    PasseCarteSon(c, &Fausses, horloge);
    EXPECT_EQ(f->sens[1].statut, SonOuvert);
    // Plays the part of the device, which fills the stream's own buffer; the length set next
    // announces it as complete.
    for (int i = 0; i < 1920; i++) f->tamponsEntree[0][i] = (uint8_t)(i + 1);
    enregistres[0] = 1920;
    horloge += 10000;
    PasseCarteSon(c, &Fausses, horloge);
    ASSERT_EQ(reponses.size(), 1u) << "480 recorded frames complete the 10-packet URB";
    EXPECT_EQ(reponses[0].donnees.size(), 1920u);
    EXPECT_EQ(reponses[0].donnees[0], 1);
    EXPECT_EQ(enregistres[0], -1) << "the buffer went back to the device";
    // Buffers are taken in turn: after buffer 0 the stream waits for buffer 1.
    EXPECT_EQ(f->sens[1].prochain, 1u);
    // Nothing recorded for more than a second: failed, and the pacing clock takes over.
    horloge += 1000001;
    PasseCarteSon(c, &Fausses, horloge);
    EXPECT_EQ(f->sens[1].statut, SonEnPanne);
}
