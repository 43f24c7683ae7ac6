/*
 * Runs the transceiver logic against a simulated one that records the commands it gets and can be
 * told to stay silent, refuse a frequency or withhold it. The fixture passes Ouvrir and Fermer to
 * the code, which attach and detach the simulator as the CAT link. The tests then compare the
 * recorded commands and the exact status texts.
 */
#include "poste.h"

#include <gtest/gtest.h>

#include "plan.h"
#include "poste_simule.h"

namespace {

PosteSimule *simule = nullptr;
bool ouvrable = true;

// The port name is written even when opening fails, because the failure status quotes it.
int Ouvrir(char *port) {
  snprintf(port, PostePort, "COM15");
  if (!ouvrable) return 0;
  DefinirLiaisonCat(&simule->liaison);
  return 1;
}
void Fermer() { DefinirLiaisonCat(nullptr); }

class PosteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    simule = &ft891;
    ouvrable = true;
    InitialiserPoste(&poste, Ouvrir, Fermer);
  }
  // The link points into the fixture's own simulator, so it must be cleared before that object
  // goes away.
  void TearDown() override { DefinirLiaisonCat(nullptr); }
  // A click on the bar at frequency kHz of band k, as the window handles it.
  void Cliquer(int k, double kHz) {
    const Bande &b = BandePlan[k];
    int categorie = CatTous;
    // PositionBarre gives an offset, hence the added BarreX; y 80 lies within the bar's 66 to 109.
    double f = FrequenceSousPointeur(b, BarreX + PositionBarre(b, kHz), 80, &categorie);
    ASSERT_DOUBLE_EQ(kHz, f);
    ReglerPoste(&poste, LettreMode(categorie, f), CategorieBande[categorie].courte, f);
  }
  PosteSimule ft891;
  PosteBandes poste;
};

TEST_F(PosteTest, ConnectsAndPolls) {
  EXPECT_STREQ("Poste non connecté (menu Poste > Connecter).", poste.etat);
  CommandeConnecter(&poste);
  EXPECT_EQ(1, poste.ouvert);
  EXPECT_EQ(14074000, poste.frequenceLue);
  EXPECT_STREQ("Poste sur COM15 : 14.074.000 Hz", poste.etat);
  EXPECT_EQ((std::vector<std::string>{"ID;", "FA;"}), ft891.commandes);
}

TEST_F(PosteTest, ClicksTuneWithTheModeOfTheirCategory) {
  DemarrerPoste(&poste);
  ft891.commandes.clear();
  Cliquer(3, 7074);
  EXPECT_EQ((std::vector<std::string>{"FA007074000;", "MD01;", "FA;"}), ft891.commandes);
  EXPECT_EQ('1', ft891.mode);
  EXPECT_STREQ("Poste sur COM15 : 7.074.000 Hz  (TOUS MODES)", poste.etat);
  Cliquer(5, 14230);
  EXPECT_EQ('2', ft891.mode);
  EXPECT_EQ(14230000, ft891.hertz);
  // 14100 lies in the beacon segment 14099 to 14101, which brings the CW letter and the label BAL.
  Cliquer(5, 14100);
  EXPECT_EQ('3', ft891.mode);
  EXPECT_STREQ("Poste sur COM15 : 14.100.000 Hz  (BAL)", poste.etat);
}

TEST_F(PosteTest, Ft8ChipSendsFrequencyThenDataUsb) {
  DemarrerPoste(&poste);
  ft891.commandes.clear();
  // x 20 falls in the first chip, which spans 14 to 117, so the index is 0.
  const FrequenceNumerique &ft8 = BandePlan[5].numeriques[PuceSousPointeur(BandePlan[5], 20)];
  ReglerPoste(&poste, 'C', ft8.nom, ft8.frequence);
  ASSERT_GE(ft891.commandes.size(), 2u);
  EXPECT_EQ("FA014074000;", ft891.commandes[0]);
  EXPECT_EQ("MD0C;", ft891.commandes[1]);
  EXPECT_STREQ("Poste sur COM15 : 14.074.000 Hz  (FT8)", poste.etat);
}

TEST_F(PosteTest, FrequencyNotTakenIsReported) {
  DemarrerPoste(&poste);
  ft891.refuseFrequence = true;
  ReglerPoste(&poste, 'C', "FT8", 7074);
  // No "(FT8)" here: the last tuning is 7074000 Hz while the poll still reads 14074000.
  EXPECT_STREQ("Poste sur COM15 : 14.074.000 Hz - le poste n'a pas accepté 7.074 MHz", poste.etat);
}

TEST_F(PosteTest, WithoutTransceiverEveryPathEndsInAStatus) {
  ReglerPoste(&poste, 'C', "FT8", 14074);
  EXPECT_STREQ("FT8 14.074 MHz : poste non connecté (menu Poste > Connecter).", poste.etat);
  EXPECT_TRUE(ft891.commandes.empty());

  ouvrable = false;
  CommandeConnecter(&poste);
  EXPECT_STREQ("Impossible d'ouvrir le port COM15 (voir Paramètres).", poste.etat);
  EXPECT_EQ(0, poste.ouvert);

  ouvrable = true;
  ft891.muet = true;
  CommandeConnecter(&poste);
  EXPECT_STREQ("Le poste ne répond pas sur COM15 (câble, vitesse CAT, alimentation ?).", poste.etat);
  EXPECT_EQ(0, poste.ouvert);

  ft891.muet = false;
  CommandeConnecter(&poste);
  // The link is up when the frequency answer disappears, so it is the poll that closes the port.
  ft891.sansFrequence = true;
  InterrogerPoste(&poste);
  EXPECT_STREQ("Le poste ne répond plus sur COM15 : déconnecté.", poste.etat);
  EXPECT_EQ(0, poste.ouvert);
  EXPECT_EQ(0, poste.frequenceLue);

  ft891.sansFrequence = false;
  CommandeConnecter(&poste);
  CommandeDeconnecter(&poste);
  EXPECT_STREQ("Poste déconnecté.", poste.etat);
  // Shows that disconnecting really called Fermer, not just that the status changed.
  EXPECT_EQ(nullptr, LiaisonCatActive());
}

// Unlike CommandeConnecter, the start reports no failure.
TEST_F(PosteTest, SilentTransceiverAtStartKeepsTheFirstStatus) {
  ft891.muet = true;
  DemarrerPoste(&poste);
  EXPECT_EQ(0, poste.ouvert);
  EXPECT_STREQ("Poste non connecté (menu Poste > Connecter).", poste.etat);
}

}  // namespace
