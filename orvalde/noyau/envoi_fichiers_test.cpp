#include "envoi_fichiers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "liaison.h"

namespace {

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
    char16_t* p = PrendreProchainChemin();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::u16string(p), u"C:\\un.txt");
    free(p);
    for (int i = 1; i < CheminsEnFileMaximum; i++) ASSERT_EQ(MettreEnFile(u"x"), 1);
    EXPECT_EQ(MettreEnFile(u"y"), 0) << "full at 1000";
    CompterEnvoiCoupe();
    EXPECT_EQ(DetacherFileEnvoi(), 1001u) << "queued plus cut off";
    EXPECT_EQ(PrendreProchainChemin(), nullptr) << "a missing queue reads as empty";
    EXPECT_EQ(DetacherFileEnvoi(), 0u);
}

TEST(FileEnvoi, TeardownDetachesUnderALateSender)
{
    Verrous();
    for (int tour = 0; tour < 20; tour++) {
        ASSERT_EQ(OuvrirFileEnvoi(), 1);
        for (int i = 0; i < 200; i++) MettreEnFile(u"C:\\fichier");
        std::atomic<bool> fin{false};
        std::thread expediteur([&fin] {
            while (!fin.load()) free(PrendreProchainChemin());
        });
        DetacherFileEnvoi();
        fin = true;
        expediteur.join();
    }
}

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
