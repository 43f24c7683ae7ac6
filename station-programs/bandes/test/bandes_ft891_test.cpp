// bandes against the simulated FT-891 (run by ft891.py): the tuning sequence over the real port,
// then the program itself tuned by clicks on its chart.
#include <gtest/gtest.h>

#include "cat.h"
#include "essai_ft891.h"
#include "plan.h"
#include "poste.h"

namespace {

int OuvrirSimule(char *port) {
  snprintf(port, PostePort, "%s", VariableFt891("FT891_PORT").c_str());
  return OuvrirPortCat(port, 4800, 200, 1);
}

// Frequency and mode as the transceiver reports them.
std::string Poste(const char *commande) {
  char reponse[32] = "";
  CatCommande(commande, reponse, sizeof reponse);
  return reponse;
}

void Cliquer(PosteBandes *p, int bande, double kHz) {
  const Bande &b = BandePlan[bande];
  int categorie = CatTous;
  double f = FrequenceSousPointeur(b, BarreX + PositionBarre(b, kHz), 80, &categorie);
  ReglerPoste(p, LettreMode(categorie, f), CategorieBande[categorie].courte, f);
}

TEST(BandesFt891, ClicksAndChipsTuneTheTransceiver) {
  PosteBandes p;
  InitialiserPoste(&p, OuvrirSimule, FermerPortCat);
  CommandeConnecter(&p);
  ASSERT_EQ(1, p.ouvert) << p.etat;
  Cliquer(&p, 3, 7074);
  EXPECT_EQ("FA007074000;", Poste("FA;"));
  EXPECT_EQ("MD01;", Poste("MD0;"));
  EXPECT_STREQ("Poste sur COM16 : 7.074.000 Hz  (TOUS MODES)", p.etat);
  Cliquer(&p, 5, 14230);
  EXPECT_EQ("MD02;", Poste("MD0;"));
  Cliquer(&p, 5, 14100);
  EXPECT_EQ("MD03;", Poste("MD0;"));
  const FrequenceNumerique &ft8 = BandePlan[5].numeriques[0];
  ReglerPoste(&p, 'C', ft8.nom, ft8.frequence);
  EXPECT_EQ("FA014074000;", Poste("FA;"));
  EXPECT_EQ("MD0C;", Poste("MD0;"));
  EXPECT_STREQ("Poste sur COM16 : 14.074.000 Hz  (FT8)", p.etat);
  std::vector<std::string> recus = CommandesRecues();
  std::vector<std::string> fin(recus.end() - 5, recus.end());
  EXPECT_EQ((std::vector<std::string>{"FA014074000;", "MD0C;", "FA;", "FA;", "MD0;"}), fin);
  CommandeDeconnecter(&p);
}

TEST(BandesFt891, ProgramTunesOnAClickOnTheFt8Chip) {
  ReglagePortCat reglage(VariableFt891("FT891_PORT").c_str());
  size_t depuis = CommandesRecues().size();
  ProgrammeLance bandes("bandes.exe", "Bandes");
  ASSERT_NE(nullptr, bandes.fenetre);
  // At start the program connects and polls.
  ASSERT_TRUE(AttendreCommande("ID;", depuis));
  ASSERT_TRUE(AttendreCommande("FA;", depuis));
  // The FT8 chip of 20 m, the band shown at start: chart (14..117, 420..449) at (176, 6).
  PostMessageA(bandes.fenetre, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(176 + 40, 6 + 430));
  ASSERT_TRUE(AttendreCommande("MD0C;", depuis));
  std::vector<std::string> recus = CommandesRecues();
  size_t k = depuis;
  while (k < recus.size() && recus[k] != "FA014074000;") k++;
  ASSERT_LT(k + 1, recus.size());
  EXPECT_EQ("MD0C;", recus[k + 1]);
  // 40 m chosen in the list, then a click on the bar at 7074 kHz: LSB.
  HWND liste = GetDlgItem(bandes.fenetre, 10);
  SendMessageA(liste, LB_SETCURSEL, 3, 0);
  SendMessageA(bandes.fenetre, WM_COMMAND, MAKEWPARAM(10, LBN_SELCHANGE), reinterpret_cast<LPARAM>(liste));
  PostMessageA(bandes.fenetre, WM_LBUTTONDOWN, MK_LBUTTON,
               MAKELPARAM(176 + BarreX + PositionBarre(BandePlan[3], 7074), 6 + 80));
  ASSERT_TRUE(AttendreCommande("FA007074000;", depuis));
  EXPECT_TRUE(AttendreCommande("MD01;", depuis));
}

}  // namespace
