// The system's own file layer on real files in the working folder: a ".partiel" is created only
// if new, the rename never replaces, reads see the size, and a folder is told apart.
#include "couche_fichiers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// File a holds five bytes and b none, so the size found under b tells which file the name leads to
// after each rename.
TEST(CoucheFichiers, CreateOnlyIfNewAndRenameNeverReplaces)
{
    const char16_t* a = u"essai-couche-a.txt";
    const char16_t* b = u"essai-couche-b.txt";
    // Files left by an interrupted run would make the first creation return FichierExiste.
    std::filesystem::remove("essai-couche-a.txt");
    std::filesystem::remove("essai-couche-b.txt");
    intptr_t f;
    ASSERT_EQ(Fichiers.CreerNouveau(a, &f), 1);
    const uint8_t d[5] = {'a', 'b', 'c', 'd', 'e'};
    EXPECT_EQ(Fichiers.Ecrire(f, d, 5), 5u);
    // Created unshared, the file could not be renamed on Windows while this handle stayed open.
    Fichiers.Fermer(f);
    intptr_t g;
    EXPECT_EQ(Fichiers.CreerNouveau(a, &g), FichierExiste);
    ASSERT_EQ(Fichiers.CreerNouveau(b, &g), 1);
    Fichiers.Fermer(g);
    EXPECT_EQ(Fichiers.Renommer(a, b), FichierExiste);
    EXPECT_EQ(std::filesystem::file_size("essai-couche-b.txt"), 0u) << "not replaced";
    Fichiers.Supprimer(b);
    EXPECT_EQ(Fichiers.Existe(b), 0);
    EXPECT_EQ(Fichiers.Renommer(a, b), 1);
    // A successful rename must also take the old name away, which the POSIX version does in a
    // separate step.
    EXPECT_EQ(Fichiers.Existe(a), 0);
    uint64_t taille = 0;
    ASSERT_EQ(Fichiers.OuvrirLecture(b, &f, &taille), 1);
    EXPECT_EQ(taille, 5u);
    uint8_t lu[8];
    EXPECT_EQ(Fichiers.Lire(f, lu, 8), 5);
    EXPECT_EQ(Fichiers.Lire(f, lu, 8), 0) << "the end";
    Fichiers.Fermer(f);
    Fichiers.Supprimer(b);
    EXPECT_EQ(Fichiers.OuvrirLecture(b, &f, &taille), 0);
    std::filesystem::create_directory("essai-couche-dossier");
    EXPECT_EQ(Fichiers.OuvrirLecture(u"essai-couche-dossier", &f, &taille), FichierEstDossier);
    std::filesystem::remove("essai-couche-dossier");
}

TEST(CoucheFichiers, WakeUpEndsTheWaitAndIsTakenOnce)
{
    Fichiers.Reveiller();
    // Unsigned subtraction keeps the elapsed time right even if the tick counter wraps between the
    // two readings.
    uint32_t debut = Fichiers.Tick();
    Fichiers.AttendreReveil(5000);
    EXPECT_LT(Fichiers.Tick() - debut, 1000u) << "already set";
    debut = Fichiers.Tick();
    Fichiers.AttendreReveil(50);
    // The bound lies 10 below the 50 asked for, which leaves room for a coarse clock.
    EXPECT_GE(Fichiers.Tick() - debut, 40u) << "auto-reset: the second wait runs its time";
}
