// A lent COM port as the remote side's CDC-ACM driver sees it, on a fake serial port.
#include "port_com.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "essai_tunnel.h"

namespace {

// A test that imports a port feeds URB bytes to slot 2 with Flux and reads the answers through
// FluxEnvoye and Retours. The flags given to Retours tell, answer by answer, whether IN data may
// follow the header. The port's passes run only when a test calls them, so the state between two
// passes can be checked.
class PortComTest : public EssaiTunnel {
protected:
    // COM7 lent, imported on slot 2 and open; the import's answer is dropped.
    PortCom* Importer()
    {
        PortCom* p = InscrirePortCom("COM7");
        p->prete = 1;
        Ouvrir(2);
        // The 7 of "9-7" is the port's COM number. The import only queues a task; calling
        // OuvrirPortCom in its place opens the port without entering the thread's loop.
        Flux(2, DemandeImport("9-7"));
        EXPECT_EQ(taches.size(), 1u);
        EXPECT_TRUE(OuvrirPortCom(p, 2));
        Vider();
        return p;
    }
    // Lays out the eight bytes of a USB setup packet, its 16-bit fields low byte first: valeur
    // 0x0302 becomes 02 03, string descriptor (3) number 2.
    static std::vector<uint8_t> Setup(int type, int requete, int valeur, int index, int longueur)
    {
        return Octets({type, requete, valeur & 0xFF, valeur >> 8, index & 0xFF, index >> 8, longueur & 0xFF, longueur >> 8});
    }
    // One control URB; its answer.
    Retour Controle(std::vector<uint8_t> setup, std::vector<uint8_t> sortie = {})
    {
        Vider();
        bool entree = setup[0] & 0x80;
        // An IN request announces wLength, bytes 6 and 7 of the setup, as its transfer length. An
        // OUT one announces the bytes really supplied, whatever wLength says.
        std::vector<uint8_t> u = Submit(50, entree ? 1 : 0, 0, entree ? setup[6] | setup[7] << 8 : (uint32_t)sortie.size(), setup);
        u.insert(u.end(), sortie.begin(), sortie.end());
        Flux(2, u);
        auto r = Retours(FluxEnvoye(2), {entree});
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? Retour{} : r[0];
    }
    int Passer(PortCom* p)
    {
        // The failure count starts at 0 on each call, so failed passes do not add up through this
        // helper.
        int erreurs = 0, travail;
        return PasserPortCom(p, &erreurs, &travail);
    }
};

TEST_F(PortComTest, NamesRegisterOneEntryPerNumber)
{
    PortCom* a = InscrirePortCom("com3");
    ASSERT_TRUE(a);
    EXPECT_STREQ(a->nom, "COM3");
    EXPECT_EQ(InscrirePortCom("COM03"), a);
    EXPECT_EQ(InscrirePortCom("COM3"), a);
    for (const char* faux : {"COM100", "COM0", "COM3x", "COM", "LPT1", "COM-1", "COM999999999999"})
        EXPECT_FALSE(InscrirePortCom(faux)) << faux;
    // COM3 already holds one entry, so COM11 to COM25 take the other 15 and COM26 to COM30 find
    // the table full.
    for (int i = 1; i <= 20; i++) InscrirePortCom(("COM" + std::to_string(i + 10)).c_str());
    EXPECT_EQ(NombrePortsCom, 16) << "a 17th port is not added";
}

TEST_F(PortComTest, PartagerComKeepsAbsentPortsAndStaysUnder200Bytes)
{
    LirePartagerCom("COM3;com7;COM100;COM12345678901234567;COM9");
    ASSERT_EQ(NombrePortsCom, 3);
    char v[200];
    ComposerPartagerCom(v, sizeof v);
    EXPECT_STREQ(v, "COM3;COM7;COM9");
    PortsCom[1].prete = 0;
    ComposerPartagerCom(v, sizeof v);
    EXPECT_STREQ(v, "COM3;COM9");
    for (int i = 10; i < 26; i++) InscrirePortCom(("COM" + std::to_string(i)).c_str());
    for (int i = 0; i < NombrePortsCom; i++) PortsCom[i].prete = 1;
    ComposerPartagerCom(v, sizeof v);
    EXPECT_LE(strlen(v) , 199u);
    EXPECT_LE(strlen(v) - strlen(strrchr(v, ';')) + 20, 199u) << "the last name went in while there was room";
}

TEST_F(PortComTest, DescriptorsAreTheDevicesBytes)
{
    EXPECT_EQ(DescripteurPort[0], 18);
    EXPECT_EQ(ConfigurationPort[2] | ConfigurationPort[3] << 8, 67);
    PortCom* p = Importer();
    // wLength 9 cuts the 67-byte configuration to its header, the way a host first learns the
    // total length from bytes 2 and 3.
    Retour r = Controle(Setup(0x80, 6, 0x0200, 0, 9));
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.longueur, 9u);
    EXPECT_EQ(r.donnees, std::vector<uint8_t>(ConfigurationPort, ConfigurationPort + 9));
    r = Controle(Setup(0x80, 6, 0x0100, 0, 64));
    EXPECT_EQ(r.donnees, std::vector<uint8_t>(DescripteurPort, DescripteurPort + 18));
    r = Controle(Setup(0x80, 6, 0x0302, 0x0409, 255));
    std::string attendu = "COM7 de l'autre ordinateur";
    // Two header bytes, then UTF-16 units of two bytes each: 26 characters give 54, which the
    // first byte must repeat.
    ASSERT_EQ(r.donnees.size(), 2 + 2 * attendu.size());
    EXPECT_EQ(r.donnees[0], r.donnees.size());
    EXPECT_EQ(r.donnees[1], 3);
    EXPECT_EQ(r.donnees[2], 'C');
    EXPECT_EQ(Controle(Setup(0x80, 6, 0x0300, 0, 255)).donnees, Octets({4, 3, 9, 4}));
    for (int v : {0x0304, 0x0600, 0x0F00}) EXPECT_EQ(Controle(Setup(0x80, 6, v, 0, 64)).statut, UrbBloque) << v;
    (void)p;
}

TEST_F(PortComTest, StringsAreCutAt62Units)
{
    PortCom p{};
    strcpy(p.nom, "COM99");
    uint8_t s[128];
    EXPECT_EQ(ChaineDescripteurPort(p, 2, s), 2u + 2 * strlen("COM99 de l'autre ordinateur"));
    memset(p.nom, 'X', 15);
    p.nom[15] = 0;
    EXPECT_LE(ChaineDescripteurPort(p, 2, s), 126u);
}

TEST_F(PortComTest, ControlTable)
{
    Importer();
    struct Cas {
        std::vector<uint8_t> setup;
        int32_t statut;
        std::vector<uint8_t> donnees;
    };
    // The first four, among them SET_ADDRESS and SET_CONFIGURATION, get an empty success.
    // GET_STATUS and GET_CONFIGURATION are cut to wLength, down to nothing for 0. The line coding
    // starts at 0x2580, 9600 baud, with 8 data bits. SET_FEATURE and the vendor requests stall.
    const Cas cas[] = {
        {Setup(0x00, 5, 3, 0, 0), 0, {}},
        {Setup(0x00, 9, 1, 0, 0), 0, {}},
        {Setup(0x01, 11, 0, 1, 0), 0, {}},
        {Setup(0x02, 1, 0, 0x81, 0), 0, {}},
        {Setup(0x80, 0, 0, 0, 2), 0, {0, 0}},
        {Setup(0x80, 0, 0, 0, 1), 0, {0}},
        {Setup(0x80, 8, 0, 0, 1), 0, {1}},
        {Setup(0x80, 8, 0, 0, 0), 0, {}},
        {Setup(0xA1, 0x21, 0, 0, 7), 0, {0x80, 0x25, 0, 0, 0, 0, 8}},
        {Setup(0x00, 3, 1, 0, 0), UrbBloque, {}},
        {Setup(0x40, 1, 0, 0, 0), UrbBloque, {}},
        {Setup(0xC0, 1, 0, 0, 4), UrbBloque, {}},
    };
    for (const Cas& c : cas) {
        Retour r = Controle(c.setup);
        EXPECT_EQ(r.statut, c.statut) << (int)c.setup[0] << " " << (int)c.setup[1];
        EXPECT_EQ(r.donnees, c.donnees) << (int)c.setup[0] << " " << (int)c.setup[1];
    }
}

TEST_F(PortComTest, LineCodingIsCheckedAppliedAndRestoredWhenRefused)
{
    PortCom* p = Importer();
    std::vector<uint8_t> bon = {0x00, 0xC2, 0x01, 0x00, 2, 2, 7};  // 115200, two stops, even, 7 bits
    Retour r = Controle(Setup(0x21, 0x20, 0, 0, 7), bon);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.longueur, 7u);
    EXPECT_EQ(port.dcb.debit, 115200u);
    EXPECT_EQ(port.dcb.bits, 7);
    EXPECT_EQ(port.dcb.parite, 2);
    EXPECT_EQ(port.dcb.arrets, 2);
    std::vector<uint8_t> neuf = bon;
    neuf[6] = 9;
    const std::vector<uint8_t> refus[] = {neuf, std::vector<uint8_t>(bon.begin(), bon.begin() + 6)};
    for (const auto& d : refus) {
        EXPECT_EQ(Controle(Setup(0x21, 0x20, 0, 0, (int)d.size()), d).statut, UrbBloque);
        EXPECT_EQ(p->ligne.bits, 7) << "unchanged";
    }
    // The coding below is valid, 9600 baud with 8 bits, so it is the port that turns it down. The
    // remote side must then see a stall, and ligne must go back to the last coding the port
    // accepted.
    port.reglageRefuse = true;
    std::vector<uint8_t> autre = {0x80, 0x25, 0, 0, 0, 0, 8};
    EXPECT_EQ(Controle(Setup(0x21, 0x20, 0, 0, 7), autre).statut, UrbBloque);
    EXPECT_EQ(p->ligne.debit, 115200u) << "the old coding is restored";
}

TEST_F(PortComTest, AppliquerLigneTable)
{
    struct Cas {
        CodageLigne ligne;
        uint8_t lignes;
        uint32_t debit;
        uint8_t bits, parite, arrets;
        uint32_t drapeauxBas;
    };
    // Kept from the port: 0x80 (fTXContinueOnXoff) and 0x8000; dropped: 0x4 and 0x300 (flow control).
    const Cas cas[] = {
        {{9600, 0, 0, 8}, 0, 9600, 8, 0, 0, 0x8081},
        {{0, 0, 0, 8}, 1, 9600, 8, 0, 0, 0x8091},
        {{19200, 1, 1, 7}, 2, 19200, 7, 1, 1, 0x9083},
        {{57600, 2, 4, 5}, 3, 57600, 5, 4, 2, 0x9093},
        {{300, 3, 5, 9}, 0, 300, 8, 0, 0, 0x8081},
    };
    ReglageDcb actuel{};
    actuel.drapeaux = 0xABCD0000u | 0x80 | 0x8000 | 0x4 | 0x300;
    for (const Cas& c : cas) {
        ReglageDcb r = ReglageDepuisLigne(actuel, c.ligne, c.lignes);
        EXPECT_EQ(r.debit, c.debit);
        EXPECT_EQ(r.bits, c.bits);
        EXPECT_EQ(r.parite, c.parite);
        EXPECT_EQ(r.arrets, c.arrets);
        EXPECT_EQ(r.xon, 0x11);
        EXPECT_EQ(r.xoff, 0x13);
        EXPECT_EQ(r.drapeaux & 0xFFFF, c.drapeauxBas) << c.debit;
        EXPECT_EQ(r.drapeaux >> 16, 0xABCDu);
    }
}

TEST_F(PortComTest, ControlLinesRaiseAndTheWatchdogDropsThem)
{
    PortCom* p = Importer();
    port.fonctions.clear();
    EXPECT_EQ(Controle(Setup(0x21, 0x22, 3, 0, 0)).statut, 0);
    EXPECT_EQ(port.fonctions, (std::vector<int>{FonctionSetDtr, FonctionSetRts}));
    EXPECT_EQ(Controle(Setup(0x21, 0x22, 1, 0, 0)).statut, 0);
    EXPECT_EQ(port.fonctions.back(), FonctionClrRts);
    Controle(Setup(0x21, 0x22, 3, 0, 0));
    // A break of 0xFFFF lasts until it is stopped, so Coupure is called with 1. The 250 ms one
    // succeeds but adds no call.
    EXPECT_EQ(Controle(Setup(0x21, 0x23, 0xFFFF, 0, 0)).statut, 0);
    EXPECT_EQ(Controle(Setup(0x21, 0x23, 250, 0, 0)).statut, 0);
    EXPECT_EQ(port.coupures, std::vector<int>{1});
    port.fonctions.clear();
    // The limit is DelaiVeilleMs, 20000 ms, counted here from clock 1000. At 21000 nothing
    // happens; at 21001 the pass lowers DTR and RTS and ends the break still running.
    horloge = 1000 + 20000;
    Passer(p);
    EXPECT_EQ(p->lignes, 3) << "20 s exactly is not more than 20 s";
    horloge = 1000 + 20001;
    Passer(p);
    EXPECT_EQ(p->lignes, 0);
    EXPECT_EQ(port.fonctions, (std::vector<int>{FonctionClrDtr, FonctionClrRts}));
    EXPECT_EQ(port.coupures.back(), 0);
}

TEST_F(PortComTest, WatchdogSleepsWithoutTheAcknowledgeOption)
{
    PortCom* p = Importer();
    Controle(Setup(0x21, 0x22, 3, 0, 0));
    LaLiaison.accuseEcran = 0;
    horloge = 1000 + 60000;
    Passer(p);
    EXPECT_EQ(p->lignes, 3);
}

TEST_F(PortComTest, BulkDataPassesBothWays)
{
    PortCom* p = Importer();
    std::vector<uint8_t> u = Submit(10, 0, 2, 5);
    for (char c : std::string("hello")) u.push_back((uint8_t)c);
    Flux(2, u);
    // The answer is read before any pass: an OUT URB completes once its bytes are in the port's
    // buffer, and the next pass writes them.
    auto r = Retours(FluxEnvoye(2), {false});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].statut, 0);
    EXPECT_EQ(r[0].longueur, 5u);
    Passer(p);
    EXPECT_EQ(port.ecrit, "hello");
    Vider();
    // One pass reads the 100 bytes ahead of demand. The two URBs then take 64 and 36, in order, so
    // the second begins with byte 64 and ends short instead of waiting.
    for (int i = 0; i < 100; i++) port.aLire.push_back((uint8_t)i);
    Passer(p);
    Flux(2, Submit(11, 1, 2, 64));
    Flux(2, Submit(12, 1, 2, 64));
    r = Retours(FluxEnvoye(2), {true, true});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].seqnum, 11u);
    EXPECT_EQ(r[0].donnees.size(), 64u);
    EXPECT_EQ(r[1].donnees.size(), 36u);
    EXPECT_EQ(r[1].donnees[0], 64);
}

TEST_F(PortComTest, FullOutBufferAndFullQueuesAnswerTheirErrors)
{
    PortCom* p = Importer();
    p->nSortie = TailleSortiePort - 3;
    std::vector<uint8_t> u = Submit(20, 0, 2, 4);
    u.insert(u.end(), 4, 0x41);
    Flux(2, u);
    // Eight bulk URBs, 30 to 37, fill the queue and 38 is refused. Among the interrupt ones 40 is
    // answered at once, 41 to 48 wait and 49 is refused. Waiting URBs send nothing, hence six
    // answers in all.
    for (int i = 0; i < 9; i++) Flux(2, Submit(30 + i, 1, 2, 64));
    for (int i = 0; i < 10; i++) Flux(2, Submit(40 + i, 1, 1, 16));
    Flux(2, Submit(60, 1, 3, 64));
    Flux(2, Submit(61, 0, 2, 0));
    auto r = Retours(FluxEnvoye(2), {false, false, true, false, false, false});
    ASSERT_GE(r.size(), 5u);
    EXPECT_EQ(r[0].statut, UrbSansPlace) << "no room: nothing kept";
    EXPECT_EQ(p->nSortie, (uint32_t)TailleSortiePort - 3);
    EXPECT_EQ(r[1].seqnum, 38u);
    EXPECT_EQ(r[1].statut, UrbFilePleine);
    EXPECT_EQ(r[2].seqnum, 40u) << "the first interrupt URB takes the first notification";
    EXPECT_EQ(r[3].seqnum, 49u) << "eight wait after the answered one";
    EXPECT_EQ(r[3].statut, UrbFilePleine);
    EXPECT_EQ(r[4].statut, UrbBloque) << "endpoint 3";
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[5].seqnum, 61u);
    EXPECT_EQ(r[5].statut, 0);
}

TEST_F(PortComTest, SerialStateCarriesCtsInBit7AndIsSentOnChange)
{
    PortCom* p = Importer();
    Flux(2, Submit(1, 1, 1, 16));
    auto r = Retours(FluxEnvoye(2), {true});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].donnees, Octets({0xA1, 0x20, 0, 0, 0, 0, 2, 0, 0, 0})) << "the first one whatever the state";
    Vider();
    Flux(2, Submit(2, 1, 1, 16));
    Passer(p);
    EXPECT_TRUE(FluxEnvoye(2).empty()) << "no change";
    port.modem = ModemCts | ModemDsr | ModemRlsd | ModemRing;
    Passer(p);
    r = Retours(FluxEnvoye(2), {true});
    ASSERT_EQ(r.size(), 1u);
    // SERIAL_STATE has its own bit order: ring is 0x08, DSR 0x02 and RLSD 0x01, with CTS added as
    // 0x80. The four give 0x8B.
    EXPECT_EQ(r[0].donnees[8], 0x80 | 0x08 | 0x02 | 0x01);
    Vider();
    Flux(2, Submit(3, 1, 1, 9));
    port.modem = 0;
    Passer(p);
    EXPECT_TRUE(FluxEnvoye(2).empty()) << "an interrupt URB below 10 bytes waits";
}

TEST_F(PortComTest, UnlinkRemovesAQueuedUrbForGood)
{
    PortCom* p = Importer();
    Flux(2, Submit(5, 1, 2, 64));
    // Unlinking 5 finds it queued and answers UrbDelie; 99 is not there and gets 0. Neither
    // produces a RET_SUBMIT, hence the empty flag list.
    Flux(2, Unlink(6, 5));
    Flux(2, Unlink(7, 99));
    auto r = Retours(FluxEnvoye(2), {});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].commande, (uint32_t)RetUnlink);
    EXPECT_EQ(r[0].seqnum, 6u);
    EXPECT_EQ(r[0].statut, UrbDelie);
    EXPECT_EQ(r[1].statut, 0);
    Vider();
    port.aLire.push_back(1);
    Passer(p);
    EXPECT_TRUE(FluxEnvoye(2).empty()) << "the unlinked URB is never answered";
}

TEST_F(PortComTest, BytesNobodyReadsFor500MsAreDropped)
{
    PortCom* p = Importer();
    // At 400 ms with no read from the remote side the byte is kept; at 501 ms the limit of 500 is
    // passed, and the buffer is emptied along with the byte just read.
    horloge += 400;
    port.aLire.push_back(1);
    Passer(p);
    EXPECT_EQ(p->nEntree, 1u);
    horloge += 101;
    port.aLire.push_back(2);
    Passer(p);
    EXPECT_EQ(p->nEntree, 0u);
    // A waiting URB exempts the port from the limit: after 1000 ms more, byte 3 is delivered, and
    // bytes 1 and 2 do not come back.
    Flux(2, Submit(8, 1, 2, 64));
    horloge += 1000;
    port.aLire.push_back(3);
    Passer(p);
    auto r = Retours(FluxEnvoye(2), {true});
    ASSERT_EQ(r.size(), 1u) << "a pending URB takes fresh bytes";
    EXPECT_EQ(r[0].donnees, Octets({3}));
}

TEST_F(PortComTest, IsochronousSubmitStallsEveryPacket)
{
    Importer();
    // The two 16-byte packet descriptors follow the header. In the answer the second starts at 16:
    // its offset of 64 comes back, and its status, 12 bytes in, is the stall.
    std::vector<uint8_t> u = Submit(9, 1, 2, 0, std::vector<uint8_t>(8, 0), 2);
    for (int i = 0; i < 2; i++) {
        uint8_t d[16];
        EcrireDescripteurIso({(uint32_t)i * 64, 64, 0, 0}, d);
        u.insert(u.end(), d, d + 16);
    }
    Flux(2, u);
    auto r = Retours(FluxEnvoye(2), {false});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].statut, UrbBloque);
    EXPECT_EQ(r[0].paquets, 2u);
    EXPECT_EQ(r[0].erreurs, 2u);
    EXPECT_EQ(LireBe32(&r[0].donnees[16]), 64u);
    EXPECT_EQ((int32_t)LireBe32(&r[0].donnees[16 + 12]), UrbBloque);
}

TEST_F(PortComTest, MalformedHeadersEndTheSlot)
{
    struct Cas {
        std::vector<uint8_t> urb;
        const char* quoi;
    };
    std::vector<uint8_t> commande = Submit(1, 1, 2, 64);
    EcrireBe32(&commande[0], 3);
    Cas cas[] = {
        {commande, "a RET_SUBMIT from the server"},
        {Submit(1, 2, 2, 64), "direction 2"},
        {Submit(1, 1, 2, 0, std::vector<uint8_t>(8, 0), 65), "65 packets"},
        {Submit(1, 0, 2, 65537), "OUT above 65536"},
    };
    for (const Cas& c : cas) {
        // Each case ends slot 2, so the next one needs a fresh tunnel and a new import.
        TearDown();
        SetUp();
        Importer();
        Flux(2, c.urb);
        EXPECT_EQ(Avis(2, 2), 1) << c.quoi;
        EXPECT_TRUE(FluxEnvoye(2).empty()) << c.quoi;
    }
}

TEST_F(PortComTest, PortThatWillNotOpenRefusesTheImport)
{
    PortCom* p = InscrirePortCom("COM7");
    p->prete = 1;
    port.ouvrable = false;
    Ouvrir(2);
    Flux(2, DemandeImport("9-7"));
    ASSERT_EQ(taches.size(), 1u);
    // Runs the queued task to its end, as the port thread would. The reply is version 0x0111, code
    // 3 and status 1, with no device after it; the port is then free for another import.
    taches[0].first(taches[0].second);
    EXPECT_EQ(FluxEnvoye(2), Octets({1, 0x11, 0, 3, 0, 0, 0, 1}));
    EXPECT_EQ(Avis(2, 2), 1);
    EXPECT_FALSE(p->branche);
    EXPECT_EQ(p->emplacement, -1);
    EXPECT_TRUE(p->prete) << "still lent";
}

TEST_F(PortComTest, A201stFailedPassClosesTheSlot)
{
    PortCom* p = Importer();
    port.lectureRatee = true;
    // Passes 1 to 200 fail and still return 1; the 201st, PassesRatesMax, returns 0. The 1000
    // bound only stops the test from running forever.
    int erreurs = 0, travail, passes = 0;
    while (PasserPortCom(p, &erreurs, &travail) && passes < 1000) passes++;
    EXPECT_EQ(passes, 200);
    FinirPortCom(p, 2);
    EXPECT_EQ(Avis(2, 2), 1);
    EXPECT_EQ(port.fermetures, 1);
    EXPECT_EQ(Emplacements[2].generation.load(), 0u);
    EXPECT_FALSE(p->branche);
}

TEST_F(PortComTest, ListedOnlyWhenLentFreeAndKnown)
{
    InscrirePortCom("COM1")->prete = 1;
    InscrirePortCom("COM2");
    uint8_t liste[2000];
    size_t n;
    EXPECT_EQ(ListerPortsPretes(liste, sizeof liste, &n), 1);
    // The 320 bytes are one USB/IP device record of 312 and two interface entries of 4, for COM1
    // alone since COM2 is not lent.
    EXPECT_EQ(n, 320u);
    port.connu = false;
    EXPECT_EQ(ListerPortsPretes(liste, sizeof liste, &n), 0);
}

}  // namespace
