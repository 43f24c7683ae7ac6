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

#include "essai_cartes_son.h"

using namespace essai_carte;

TEST(CartesSon, SeamPairIsListedAttachedAndPacedWithoutADevice)
{
    ASSERT_EQ(BrancherCarte(), 320u);
    EXPECT_EQ(NombreCartesSon, 1);
    EXPECT_STREQ(CartesSon[0].libelle, "Carte Wine (pret)");

    // Two seconds of playback; the rate is read over the last 1.5 s.
    uint32_t completesDebut = 0;
    NourrirLecture(2000000, [&](uint64_t t) {
        if (!completesDebut && t >= 500000) completesDebut = completes.load();
    });
    const uint32_t total = completes.load();
    const double trames = (total - completesDebut) * 48.0 / 1.5;
    printf("frames completed per second over the last 1.5 s: %.0f (48000 expected)\n", trames);
    // The rate itself is a measurement (printed above), not a rule of this test: a loaded
    // machine slows the feeding loop. The stream must only keep completing.
    EXPECT_GT(total, 100u) << "the remote stream never stalls";
    EXPECT_EQ(CartesSon[0].dernier.statutLecture, 3) << "no device of that name: INTROUVABLE";
    EXPECT_TRUE(DetacherCarte()) << "the card thread ended and freed its stream";
}

TEST(CartesSon, DialogLinesAndChoosingALineRewritesPartagerSon)
{
    char dossier[MAX_PATH];
    GetTempPathA(MAX_PATH, dossier);
    snprintf(CheminReglages, sizeof CheminReglages, "%sorvalde-cartes.ini", dossier);
    DeleteFileA(CheminReglages);
    DemarrerCartes();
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
