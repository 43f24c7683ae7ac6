// The task manager's window under Wine against a scripted stand-in: its process list, and the end
// of a task as the call log sees it.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "essais.h"
#include "programme.h"

TEST(GestionnaireFenetre, TheSystemCannotBeEndedAndAnotherTaskIsAskedOfTheLibrary) {
  std::string fixture = Temporaire("gestionnaire_fenetre.quilor.txt"), journal = Temporaire("gestionnaire_fenetre.log");
  ASSERT_EQ(EcrireFichier(fixture,
                          "QlrTache\t1\t=>\t1\t4\t0\tQUILOR OS\tsystème\t18432\t100\n"
                          "QlrTache\t2\t=>\t1\t120\t4\tbureau\tinterface\t10240\t50\n"
                          "QlrTache\t3\t=>\t1\t7\t4\tcourt\n"
                          "QlrTache\t*\t=>\t0\n"
                          "QlrTacheFin\t*\t=>\t0\n"),
            1);
  DeleteFileA(journal.c_str());
  SetEnvironmentVariableA("QUILOR_STANDIN", fixture.c_str());
  SetEnvironmentVariableA("QUILOR_STANDIN_LOG", journal.c_str());
  {
    ProgrammeLance g("gestionnaire.exe", "Gestionnaire");
    ASSERT_TRUE(g.fenetre);
    HWND liste = GetDlgItem(g.fenetre, 11);
    EXPECT_EQ(SendMessageA(liste, LVM_GETITEMCOUNT, 0, 0), 2);  // the line of three fields is skipped
    PostMessageA(g.fenetre, WM_COMMAND, MAKEWPARAM(12, BN_CLICKED), 0);
    EXPECT_EQ(RepondreAffichee("Gestionnaire des tâches", IDOK), "Choisissez d'abord un programme dans la liste.");
    Pomper(500);  // the closed box is gone before the next press
    SendMessageA(liste, WM_KEYDOWN, VK_DOWN, 0);
    Pomper(300);
    PostMessageA(g.fenetre, WM_COMMAND, MAKEWPARAM(12, BN_CLICKED), 0);
    EXPECT_EQ(RepondreAffichee("Gestionnaire des tâches", IDOK).rfind("Le système lui-même ne peut pas être arrêté ici.", 0), 0u);
    Pomper(500);  // the closed box is gone before the next press
    SendMessageA(liste, WM_KEYDOWN, VK_DOWN, 0);
    Pomper(300);
    PostMessageA(g.fenetre, WM_COMMAND, MAKEWPARAM(12, BN_CLICKED), 0);
    EXPECT_EQ(RepondreAffichee("Fin de tâche", IDYES), "Arrêter « bureau » ?\n\nCe qu'il n'a pas enregistré sera perdu.");
    Pomper(500);  // the closed box is gone before the next press
    EXPECT_EQ(RepondreAffichee("Gestionnaire des tâches", IDOK), "Ce programme est déjà fermé.");
    Pomper(500);  // the closed box is gone before the next press
  }
  SetEnvironmentVariableA("QUILOR_STANDIN", nullptr);
  SetEnvironmentVariableA("QUILOR_STANDIN_LOG", nullptr);
  std::string appels = LireFichier(journal);
  EXPECT_NE(appels.find("QlrTacheFin\t120\n"), std::string::npos) << appels;
  EXPECT_EQ(appels.find("QlrTacheFin\t4\n"), std::string::npos);
  EXPECT_NE(appels.find("QlrTache\t1\t256\n"), std::string::npos);
}

TEST(GestionnaireFenetre, TheSelectionFollowsItsProcessAcrossRefreshes) {
  std::string fixture = Temporaire("gestionnaire_suivi.quilor.txt");
  // Twice system, bureau, scribel (time to select); from the third refresh on, fichiers comes in
  // second.
  ASSERT_EQ(EcrireFichier(fixture,
                          "QlrTache\t1\t=>\t1\t4\t0\tQUILOR OS\tsystème\t18432\t100\n"
                          "QlrTache\t2\t=>\t1\t120\t4\tbureau\tinterface\t10240\t50\n"
                          "QlrTache\t2\t=>\t1\t120\t4\tbureau\tinterface\t10240\t50\n"
                          "QlrTache\t2\t=>\t1\t322\t120\tfichiers\tprogramme\t9216\t40\n"
                          "QlrTache\t3\t=>\t1\t310\t120\tscribel\tprogramme\t6144\t20\n"
                          "QlrTache\t3\t=>\t1\t310\t120\tscribel\tprogramme\t6144\t20\n"
                          "QlrTache\t3\t=>\t1\t120\t4\tbureau\tinterface\t10240\t50\n"
                          "QlrTache\t4\t=>\t0\n"
                          "QlrTache\t4\t=>\t0\n"
                          "QlrTache\t4\t=>\t1\t310\t120\tscribel\tprogramme\t6144\t20\n"
                          "QlrTache\t*\t=>\t0\n"),
            1);
  SetEnvironmentVariableA("QUILOR_STANDIN", fixture.c_str());
  {
    ProgrammeLance g("gestionnaire.exe", "Gestionnaire");
    ASSERT_TRUE(g.fenetre);
    HWND liste = GetDlgItem(g.fenetre, 11);
    ASSERT_EQ(SendMessageA(liste, LVM_GETITEMCOUNT, 0, 0), 3);
    for (int k = 0; k < 3; k++) SendMessageA(liste, WM_KEYDOWN, VK_DOWN, 0);
    Pomper(100);
    EXPECT_EQ(SendMessageA(liste, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED), 2);  // scribel
    for (int k = 0; k < 100 && SendMessageA(liste, LVM_GETITEMCOUNT, 0, 0) != 4; k++) Pomper(50);
    ASSERT_EQ(SendMessageA(liste, LVM_GETITEMCOUNT, 0, 0), 4);
    // scribel moved down one row, and the selection with it.
    EXPECT_EQ(SendMessageA(liste, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED), 3);
    Pomper(1500);
    EXPECT_EQ(SendMessageA(liste, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED), 3);
    Photographier(g.fenetre, "gestionnaire-suivi.bmp");
  }
  SetEnvironmentVariableA("QUILOR_STANDIN", nullptr);
  DeleteFileA(fixture.c_str());
}
