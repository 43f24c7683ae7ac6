// pupitre against the simulated FT-891 (run by ft891.py): the panel's commands over the real port,
// then the program itself connected, tuned and refreshed.
#include <gtest/gtest.h>
#include <string.h>

#include "cat.h"
#include "essai_ft891.h"
#include "panneau.h"

namespace {

// InitialiserPupitre takes an opener with the port name as its only argument, so the speed is
// fixed here, at 4800 baud.
int OuvrirSimule(const char *port) { return OuvrirPortCat(port, 4800, 300, 0); }

std::string Texte(HWND fenetre, int id) {
  char texte[256] = "";
  GetWindowTextA(GetDlgItem(fenetre, id), texte, sizeof texte);
  return texte;
}

TEST(PupitrePort, ConnectsReadsAndTunes) {
  Pupitre p;
  InitialiserPupitre(&p, OuvrirSimule, FermerPortCat);
  std::string port = VariableFt891("FT891_PORT");
  ASSERT_EQ(2, ConnecterPupitre(&p, port.c_str())) << p.etat;
  EXPECT_EQ("Connecte sur " + port + " : Yaesu FT-891", std::string(p.etat));
  ActualiserPupitre(&p);
  EXPECT_STREQ("14.074.000 Hz", p.affichage);
  EXPECT_EQ(5, p.modeLu);
  RegleurPreset(&p, 2);
  EXPECT_STREQ("7.074.000 Hz", p.affichage);
  ChoisirModePupitre(&p, 0);
  // Queries the mode over the process's link without going through the panel, so the answer shows
  // what the transceiver holds.
  char reponse[32] = "";
  CatCommande("MD0;", reponse, sizeof reponse);
  EXPECT_STREQ("MD01;", reponse);
  std::vector<std::string> recus = CommandesRecues();
  // Connecting and refreshing account for the first three commands. The preset sends FA007074000;
  // and then reads frequency and mode again, the mode choice sends MD01;, and the last MD0; is the
  // test's own query.
  EXPECT_EQ((std::vector<std::string>{"ID;", "FA;", "MD0;", "FA007074000;", "FA;", "MD0;", "MD01;", "MD0;"}), recus);
  FermerPupitre(&p);
}

TEST(PupitreFenetre, ConnectsStoresThePortAndTunes) {
  std::string port = VariableFt891("FT891_PORT");
  std::string minuscule = "com" + port.substr(3);
  // Declared before the program, so the setting is in place when the program starts and is
  // destroyed after it.
  ReglagePortCat reglage(minuscule.c_str());
  ProgrammeLance pupitre("pupitre.exe", "Pupitre");
  ASSERT_NE(nullptr, pupitre.fenetre);
  HWND f = pupitre.fenetre;
  // The setting in lower case still selects its port.
  EXPECT_EQ(std::stoi(port.substr(3)) - 1, SendMessageA(GetDlgItem(f, 10), CB_GETCURSEL, 0, 0));
  HWND presets = GetDlgItem(f, 12);
  // LB_SETCURSEL raises no LBN_SELCHANGE by itself, so the notification is sent by hand.
  SendMessageA(presets, LB_SETCURSEL, 4, 0);
  SendMessageA(f, WM_COMMAND, MAKEWPARAM(12, LBN_SELCHANGE), reinterpret_cast<LPARAM>(presets));
  EXPECT_EQ("Connectez d'abord le poste.", Texte(f, 16));
  EXPECT_TRUE(CommandesRecues().empty());

  // Replaces the stored port, so the read after connecting shows whether the program wrote its
  // selected one back.
  ReglagePortCat::Ecrire("COM1");
  SendMessageA(f, WM_COMMAND, MAKEWPARAM(11, BN_CLICKED), 0);
  EXPECT_EQ("Connecte sur " + port + " : Yaesu FT-891", Texte(f, 16));
  EXPECT_EQ("14.074.000 Hz", Texte(f, 15));
  EXPECT_EQ(5, SendMessageA(GetDlgItem(f, 13), CB_GETCURSEL, 0, 0));
  EXPECT_EQ(port, ReglagePortCat::Lire());

  // Entry 4 is still selected from the refused attempt; the same notification now tunes.
  SendMessageA(f, WM_COMMAND, MAKEWPARAM(12, LBN_SELCHANGE), reinterpret_cast<LPARAM>(presets));
  EXPECT_TRUE(AttendreCommande("FA014074000;"));
  SendMessageA(presets, LB_SETCURSEL, 1, 0);
  SendMessageA(f, WM_COMMAND, MAKEWPARAM(12, LBN_SELCHANGE), reinterpret_cast<LPARAM>(presets));
  EXPECT_EQ("3.573.000 Hz", Texte(f, 15));

  // Ticked, the box makes the panel read the transceiver every second.
  size_t avant = CommandesRecues().size();
  SendMessageA(GetDlgItem(f, 14), BM_SETCHECK, BST_CHECKED, 0);
  // 2.6 seconds hold two one-second periods, and a refresh sends FA; and MD0;, hence at least four
  // more commands.
  Sleep(2600);
  EXPECT_GE(CommandesRecues().size(), avant + 4);
}

}  // namespace
