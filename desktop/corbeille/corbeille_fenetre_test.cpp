// The recycle bin's window under Wine against a scripted stand-in: its list, and restore,
// destroy and empty as the call log sees them.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "essais.h"
#include "programme.h"

namespace {

void Cliquer(HWND fenetre, int id) {
  PostMessageA(fenetre, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(fenetre, id));
}

}  // namespace

TEST(CorbeilleFenetre, RestoreDestroyAndEmptyReachTheLibrary) {
  std::string fixture = Temporaire("corbeille_fenetre.quilor.txt"), journal = Temporaire("corbeille_fenetre.log");
  ASSERT_EQ(EcrireFichier(fixture,
                          "QlrCorbeille\t1\t=>\t1\tC\t7\t1024\t951782400\t0\tC:\\\\Documents\\\\a.txt\n"
                          "QlrCorbeille\t2\t=>\t1\tD\t9\t1572864\t0\t0\tD:\\\\b.bin\n"
                          "QlrCorbeille\t*\t=>\t0\n"
                          "QlrCorbeilleRestaure\tC\t7\t=>\t3\n"
                          "QlrCorbeilleDetruit\t*\t=>\t0\n"
                          "QlrCorbeilleVide\t=>\t2\n"),
            1);
  DeleteFileA(journal.c_str());
  SetEnvironmentVariableA("QUILOR_STANDIN", fixture.c_str());
  SetEnvironmentVariableA("QUILOR_STANDIN_LOG", journal.c_str());
  {
    ProgrammeLance c("corbeille.exe", "Corbeille");
    ASSERT_TRUE(c.fenetre);
    HWND liste = GetDlgItem(c.fenetre, 10);
    EXPECT_EQ(SendMessageA(liste, LVM_GETITEMCOUNT, 0, 0), 2);
    // Nothing selected: the information box, and nothing asked of the library.
    Cliquer(c.fenetre, 11);
    EXPECT_EQ(RepondreAffichee("Corbeille", IDOK), "Choisissez d'abord un élément dans la liste.");
    Pomper(500);  // the closed box is gone before the next press
    SendMessageA(liste, WM_KEYDOWN, VK_DOWN, 0);
    Pomper(300);
    Cliquer(c.fenetre, 11);
    EXPECT_EQ(RepondreAffichee("Corbeille", IDOK),
              "C:\\Documents\\a.txt\n\nSon dossier d'origine n'existe plus. (erreur 3)");
    Pomper(500);  // the closed box is gone before the next press
    SendMessageA(liste, WM_KEYDOWN, VK_DOWN, 0);
    Pomper(300);
    Cliquer(c.fenetre, 12);
    EXPECT_EQ(RepondreAffichee("Corbeille", IDYES).rfind("Supprimer définitivement « a.txt » ?", 0), 0u);
    Pomper(500);  // the closed box is gone before the next press
    Cliquer(c.fenetre, 13);
    std::string vider = RepondreAffichee("Corbeille", IDYES);
    EXPECT_EQ(vider.rfind("Vider la Corbeille ?\n\nSes 2 éléments seront recouverts", 0), 0u) << vider;
    Pomper(500);  // the closed box is gone before the next press
  }
  SetEnvironmentVariableA("QUILOR_STANDIN", nullptr);
  SetEnvironmentVariableA("QUILOR_STANDIN_LOG", nullptr);
  std::string appels = LireFichier(journal);
  size_t restaure = appels.find("QlrCorbeilleRestaure\tC\t7\n"), detruit = appels.find("QlrCorbeilleDetruit\tC\t7\n"),
         vide = appels.find("QlrCorbeilleVide\n");
  EXPECT_NE(restaure, std::string::npos) << appels;
  EXPECT_NE(detruit, std::string::npos) << appels;
  EXPECT_NE(vide, std::string::npos) << appels;
  EXPECT_LT(restaure, detruit);
  EXPECT_LT(detruit, vide);
  EXPECT_EQ(appels.find("QlrCorbeilleRestaure"), restaure);  // the first press asked nothing
}
