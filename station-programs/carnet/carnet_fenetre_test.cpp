// The logbook window under Wine: a contact added to carnet.txt, and the warnings it gives.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "essai_ft891.h"
#include "essais.h"

namespace {

// A folder left by an earlier run is simply reused, as the result of the creation is ignored.
std::string Dossier(const char *nom) {
  std::string d = Temporaire(nom);
  CreateDirectoryA(d.c_str(), nullptr);
  return d;
}

TEST(CarnetFenetre, AddsTheContactToTheFile) {
  std::string dossier = Dossier("carnet_essai_ajout");
  std::string fichier = dossier + "\\carnet.txt";
  // This line is 32 characters plus CR LF, so the new contact starts at byte 34.
  ASSERT_TRUE(EcrireFichier(fichier, "10:00  F4QLR      20m   FT8   59\r\n"));
  ProgrammeLance carnet("carnet.exe", "Carnet", dossier.c_str());
  ASSERT_NE(nullptr, carnet.fenetre);
  SetWindowTextA(GetDlgItem(carnet.fenetre, 10), "dl1abc");
  SetWindowTextA(GetDlgItem(carnet.fenetre, 13), "-07");
  // SendMessage returns once the program has handled the click, so the file can be read right
  // after it.
  SendMessageA(carnet.fenetre, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  std::string texte = LireFichier(fichier);
  // 34 bytes of the first line plus 35 of the new one, whose report "-07" is one character longer
  // than "59".
  ASSERT_EQ(69u, texte.size()) << texte;
  // The time depends on the clock: the comparison skips its five characters (34 + 5 = 39), and the
  // next check only wants its colon, at 34 + 2.
  EXPECT_EQ("  DL1ABC     20m   FT8   -07\r\n", texte.substr(39));
  EXPECT_EQ(':', texte[36]);
  char appel[32] = "x";
  // Through the message: GetWindowText of another process's edit control reads its caption only.
  SendMessageA(GetDlgItem(carnet.fenetre, 10), WM_GETTEXT, sizeof appel, reinterpret_cast<LPARAM>(appel));
  EXPECT_STREQ("", appel);
  DeleteFileA(fichier.c_str());
}

TEST(CarnetFenetre, AsksForACallFirst) {
  std::string dossier = Dossier("carnet_essai_vide");
  ProgrammeLance carnet("carnet.exe", "Carnet", dossier.c_str());
  ASSERT_NE(nullptr, carnet.fenetre);
  // Posted, not sent: the program answers with a modal box, and SendMessage would wait until that
  // box is closed.
  PostMessageA(carnet.fenetre, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  EXPECT_EQ("Entrez d'abord un indicatif.", Avertissement("Radaza za devora"));
  // A refused contact must not even create the file.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((dossier + "\\carnet.txt").c_str()));
}

TEST(CarnetFenetre, TellsWhenTheContactCannotBeSaved) {
  std::string dossier = Dossier("carnet_essai_refus");
  // A folder in the way of the file: it cannot be opened for appending.
  CreateDirectoryA((dossier + "\\carnet.txt").c_str(), nullptr);
  ProgrammeLance carnet("carnet.exe", "Carnet", dossier.c_str());
  ASSERT_NE(nullptr, carnet.fenetre);
  SetWindowTextA(GetDlgItem(carnet.fenetre, 10), "F4QLR");
  // Posted for the same reason as in the test above: the error box is modal.
  PostMessageA(carnet.fenetre, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  EXPECT_EQ("Impossible d'ouvrir carnet.txt : ce contact n'est pas enregistré.", Avertissement("Radaza za devora"));
  RemoveDirectoryA((dossier + "\\carnet.txt").c_str());
}

}  // namespace
