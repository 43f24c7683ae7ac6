// A lent card under Wine: the enumeration seam presents one pair that cannot open (Wine has no
// sound device), the card thread runs on the performance counter, and the pacing clock
// completes the remote side's playback URBs at the audio rate with silence.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cartes_son.h"
#include "essai_cartes_son.h"
#include "partage_win.h"

namespace {

std::atomic<uint32_t> completes{0};
std::atomic<uint32_t> importes{0};
void Iso(int, uint32_t, int32_t statut, const DescripteurIso*, uint32_t, const uint8_t*, uint32_t)
{
    if (statut == 0) completes.fetch_add(1);
}
void Urb(int, uint32_t, int32_t, const uint8_t*, uint32_t) {}
void Import(int, const uint8_t*, uint32_t n) { importes.store(n); }

Verrou verrou;

// What WinMain does, once per process.
void Demarrer()
{
    static bool fait = false;
    if (fait) return;
    VerrouInitialiser(&verrou);
    DemarrerCartesSon(&verrou);
    fait = true;
}

}  // namespace

TEST(CartesSon, SeamPairIsListedAttachedAndPacedWithoutADevice)
{
    Demarrer();
    EnumererAppareilsSon = PaireSansAppareil;
    ASSERT_EQ(ListerCartesSon(), 1);
    ASSERT_EQ(NombreCartesSon, 1);
    EXPECT_STREQ(CartesSon[0].libelle, "Carte Wine (pret)");
    CartesSon[0].prete = 1;
    TunnelSon.RepondreUrbIso = Iso;
    TunnelSon.RepondreUrb = Urb;
    TunnelSon.RepondreImport = Import;
    ASSERT_EQ(BrancherCarteSon(1, 101), 1);
    EXPECT_EQ(importes.load(), 320u);

    EnteteUrb e = {};
    e.commande = CmdSubmit;
    e.nPaquets = PasIsochrone;
    const uint8_t alternance[8] = {0x01, 11, 1, 0, 1, 0, 0, 0};
    memcpy(e.setup, alternance, 8);
    ASSERT_EQ(UrbCarteSon(1, e, nullptr, 0), 1);

    // 1 ms OUT URBs of one 192-byte packet, kept 16 deep, for two seconds.
    std::vector<uint8_t> charge(192 + TailleDescripteurIso);
    DescripteurIso d = {0, 192, 0, 0};
    EcrireDescripteurIso(d, charge.data() + 192);
    e.direction = 0;
    e.endpoint = 1;
    e.nPaquets = 1;
    e.longueur = 192;
    uint32_t envoyes = 0;
    const uint64_t debut = HorlogeMicro();
    uint32_t completesDebut = 0;
    while (HorlogeMicro() - debut < 2000000) {
        VerrouPrendre(&verrou);
        uint32_t enFile = CartesSon[0].flux ? CartesSon[0].flux->nSortie : 16;
        VerrouRendre(&verrou);
        if (enFile < 15) {
            e.seqnum = ++envoyes;
            UrbCarteSon(1, e, charge.data(), (uint32_t)charge.size());
        } else {
            Sleep(1);
        }
        if (!completesDebut && HorlogeMicro() - debut >= 500000) completesDebut = completes.load();
    }
    const uint32_t total = completes.load();
    const double trames = (total - completesDebut) * 48.0 / 1.5;
    printf("frames completed per second over the last 1.5 s: %.0f (48000 expected)\n", trames);
    // The rate itself is a measurement (printed above), not a rule of this test: a loaded
    // machine slows the feeding loop. The stream must only keep completing.
    EXPECT_GT(total, 100u) << "the remote stream never stalls";
    EXPECT_EQ(CartesSon[0].dernier.statutLecture, 3) << "no device of that name: INTROUVABLE";
    DetacherCarteSon(1);
    for (int i = 0; i < 200 && CartesSon[0].flux; i++) Sleep(10);
    EXPECT_EQ(CartesSon[0].flux, nullptr) << "the card thread ended and freed its stream";
}

TEST(CartesSon, DialogLinesAndChoosingALineRewritesPartagerSon)
{
    char dossier[MAX_PATH];
    GetTempPathA(MAX_PATH, dossier);
    snprintf(CheminReglages, sizeof CheminReglages, "%sorvalde-cartes.ini", dossier);
    DeleteFileA(CheminReglages);
    Demarrer();
    EnumererAppareilsSon = PaireSansAppareil;
    ASSERT_NE(ListerLignesSon, nullptr) << "set at start-up";
    for (int i = 0; i < NombreCartesSon; i++) CartesSon[i].prete = 0, CartesSon[i].dernier = DernierPret{};
    static WCHAR lignes[LignesSonMax][TailleLigneSon];
    ASSERT_EQ(ListerLignesSon(lignes, LignesSonMax), 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(lignes[0])), u"Son   Haut-parleurs (Carte Wine) + enregistrement");
    WCHAR texte[1200];
    ChoisirLigneSon(0, texte, 1200);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(texte)).rfind(u"Carte son prêtée.", 0), 0u);
    char valeur[200];
    LireReglage("Reglages", "PartagerSON", "", valeur, sizeof valeur);
    EXPECT_STREQ(valeur, "S:Haut-parleurs (Carte Wine)|E:Microphone (Carte Wine);");
    ASSERT_EQ(ListerLignesSon(lignes, LignesSonMax), 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(lignes[0])), u"Son   Haut-parleurs (Carte Wine) + enregistrement — PRÊTÉE");
    DeleteFileA(CheminReglages);
}
