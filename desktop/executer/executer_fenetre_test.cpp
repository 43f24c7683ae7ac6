// The run dialog under Wine: a line that cannot be opened is reported, kept in quilor.ini and
// offered again at the next start.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "essais.h"
#include "programme.h"

// Starts the program twice to cross a real restart. The user's own stored line is read first and
// put back at the end.
TEST(ExecuterFenetre, AFailedLineIsStoredAndShownAgain) {
  char ancien[300] = "";
  GetPrivateProfileStringA("Executer", "Dernier", "", ancien, sizeof ancien, "quilor.ini");
  {
    ProgrammeLance e("executer.exe", "Executer");
    ASSERT_TRUE(e.fenetre);
    HWND saisie = GetDlgItem(e.fenetre, 10);
    SendMessageA(saisie, WM_SETTEXT, 0, (LPARAM) "  introuvable-xyz   avec  deux");
    // Posted, because a sent message would return only after the warning box had closed, and the
    // test must read that box.
    PostMessageA(e.fenetre, WM_COMMAND, MAKEWPARAM(11, BN_CLICKED), 0);
    EXPECT_EQ(Avertissement("Exécuter"),
              "« introuvable-xyz.exe » est introuvable.\n\nVérifiez le nom, puis recommencez (par exemple : scribel, "
              "calculette, fichiers).");
  }
  // Three nulls make Windows flush its cached copy of the file, so the next read sees what the
  // program wrote.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, "quilor.ini");
  char dernier[300] = "";
  GetPrivateProfileStringA("Executer", "Dernier", "", dernier, sizeof dernier, "quilor.ini");
  EXPECT_STREQ(dernier, "introuvable-xyz   avec  deux");
  {
    ProgrammeLance e("executer.exe", "Executer");
    ASSERT_TRUE(e.fenetre);
    char texte[300] = "";
    SendMessageA(GetDlgItem(e.fenetre, 10), WM_GETTEXT, sizeof texte, (LPARAM)texte);
    EXPECT_STREQ(texte, "introuvable-xyz   avec  deux");
  }
  // A null value deletes the key when there was none before.
  WritePrivateProfileStringA("Executer", "Dernier", ancien[0] ? ancien : nullptr, "quilor.ini");
}
