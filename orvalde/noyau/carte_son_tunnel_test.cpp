// A lent card through the tunnel itself: listed, imported by "9-101", answering its control
// and isochronous URBs on the slot, detached when the slot closes.
#include <gtest/gtest.h>

#include "carte_son.h"
#include "essai_tunnel.h"
#include "flux_son.h"

namespace {

// Feeds raw USB/IP bytes into slots and checks both the bytes sent back and the state left in
// CartesSon. The fixture pairs one speaker with one microphone into a single lent card, and
// replaces the thread starter and the clock with stubs, so no card thread runs and time stands
// still. A slot is opened before it is fed, and a successful import ties the card to that slot for
// the requests that follow.
int threads = 0;
int Demarrer(CarteSon*) { return ++threads, 1; }
uint64_t Maintenant() { return 5000000; }

class CarteTunnel : public EssaiTunnel {
protected:
    void SetUp() override
    {
        EssaiTunnel::SetUp();
        static bool fait = false;
        // SetUp runs before each test, but the locks are initialised only once per process.
        if (!fait) InitialiserVerrousCartes(&VerrouAppareils);
        fait = true;
        BrancherCartesAuTunnel();
        TunnelSon.DemarrerThreadCarte = Demarrer;
        TunnelSon.Maintenant = Maintenant;
        memset(CartesSon, 0, sizeof CartesSon);
        NombreCartesSon = 0;
        const char16_t s[1][NomCarteMax + 1] = {u"Haut-parleurs (Carte X)"};
        const char16_t e[1][NomCarteMax + 1] = {u"Microphone (Carte X)"};
        ApparierCartesSon(s, 1, e, 1);
        CartesSon[0].prete = 1;
    }
    void TearDown() override
    {
        EssaiTunnel::TearDown();
        // Demarrer only counts, so there is no card thread to free the stream; it is freed here,
        // after the base teardown.
        if (CartesSon[0].flux) LibererFluxCarteSon(CartesSon[0].flux), CartesSon[0].flux = nullptr;
    }
};

}  // namespace

TEST_F(CarteTunnel, ListedThenImportedAndAnsweringOnItsSlot)
{
    Ouvrir(0);
    Flux(0, Octets({0x01, 0x11, 0x80, 0x05, 0, 0, 0, 0}));
    std::vector<uint8_t> f = FluxEnvoye(0);
    // An 8-byte header and a 4-byte count, one 312-byte device entry, then 3 interfaces of 4
    // bytes: 336 in all.
    ASSERT_EQ(f.size(), 12u + 312u + 12u);
    EXPECT_EQ(LireBe32(&f[8]), 1u);
    EXPECT_EQ(std::string((const char*)&f[12 + 256]), "9-101");
    EXPECT_EQ(std::vector<uint8_t>(f.end() - 12, f.end()), Octets({1, 1, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0}));
    EXPECT_NE(DemandeListeSon.load(), 0u) << "the list refresher's clock";

    Ouvrir(3);
    Flux(3, DemandeImport("9-101"));
    EXPECT_EQ(threads, 1);
    EXPECT_EQ(Emplacements[3].genre.load(), GenreCarte);
    f = FluxEnvoye(3);
    // The import reply is the 8-byte header and the 312-byte entry, without the interface list.
    ASSERT_EQ(f.size(), 320u);
    FicheUsb fiche;
    LireFicheUsb(&f[8], &fiche);
    EXPECT_EQ(fiche.idProduct, 0x0C02);
    EXPECT_EQ(fiche.nInterfaces, 3);
    Vider();

    // GET_DESCRIPTOR (device) split across two messages, then SET_INTERFACE 1/1 and one OUT packet.
    std::vector<uint8_t> u = Submit(1, 1, 0, 18, Octets({0x80, 6, 0, 1, 0, 0, 18, 0}));
    // 30 bytes is less than the 48-byte USB/IP header, so the slot has to keep a partial header
    // until the rest arrives.
    Flux(3, std::vector<uint8_t>(u.begin(), u.begin() + 30));
    Flux(3, std::vector<uint8_t>(u.begin() + 30, u.end()));
    Flux(3, Submit(2, 0, 0, 0, Octets({0x01, 11, 1, 0, 1, 0, 0, 0})));
    std::vector<uint8_t> iso = Submit(3, 0, 1, 192, std::vector<uint8_t>(8, 0), 1);
    iso.resize(iso.size() + 192, 0x11);
    DescripteurIso d = {0, 192, 0, 0};
    uint8_t o[TailleDescripteurIso];
    EcrireDescripteurIso(d, o);
    iso.insert(iso.end(), o, o + TailleDescripteurIso);
    Flux(3, iso);
    std::vector<Retour> r = Retours(FluxEnvoye(3), {true, false, false});
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].statut, 0);
    EXPECT_EQ(r[0].longueur, 18u);
    EXPECT_EQ(r[0].donnees[0], 0x12);
    EXPECT_EQ(r[1].seqnum, 2u);
    EXPECT_EQ(r[2].seqnum, 3u) << "48 frames are due within the buffers kept queued";
    EXPECT_EQ(r[2].longueur, 192u);
    // The 192 bytes sent are 48 frames of 4 bytes.
    EXPECT_EQ(CartesSon[0].flux->lecture.remplissage, 48u);

    FermerEmplacement(3);
    EXPECT_EQ(CartesSon[0].arret, 1) << "the card thread is told to stop";
    EXPECT_EQ(CartesSon[0].emplacement, -1);
}

TEST_F(CarteTunnel, CardNotLentIsRefusedAndAnEndpointAbove15ClosesTheSlot)
{
    CartesSon[0].prete = 0;
    Ouvrir(1);
    Flux(1, DemandeImport("9-101"));
    EXPECT_EQ(Avis(1, 2), 1) << "refused import closes the slot";
    CartesSon[0].prete = 1;
    Ouvrir(2);
    Flux(2, DemandeImport("9-101"));
    // Shows that the import succeeded, so the closing checked below comes from the URB.
    ASSERT_EQ(Emplacements[2].genre.load(), GenreCarte);
    Flux(2, Submit(9, 1, 16, 0));
    EXPECT_EQ(Avis(2, 2), 1);
    EXPECT_EQ(CartesSon[0].emplacement, -1);
}
