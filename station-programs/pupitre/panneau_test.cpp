/*
 * Runs the panel against a transceiver simulated in memory, so that both the exact commands sent
 * and the resulting texts can be checked. The fixture gives each of its tests a new PosteSimule
 * and a freshly initialised Pupitre; Ouvrir attaches the simulator's link in place of a serial
 * port, and Fermer detaches it. Clearing ouvrable makes the opening fail, while muet lets the port
 * open but leaves the commands unanswered.
 */
#include "panneau.h"

#include <gtest/gtest.h>

#include "poste_simule.h"

namespace {

// The opening callback is a plain function pointer with no context argument, so SetUp publishes
// the current fixture's simulator here.
PosteSimule *simule = nullptr;
bool ouvrable = true;

int Ouvrir(const char *) {
  if (!ouvrable) return 0;
  DefinirLiaisonCat(&simule->liaison);
  return 1;
}
void Fermer() { DefinirLiaisonCat(nullptr); }

class PupitreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    simule = &ft891;
    ouvrable = true;
    InitialiserPupitre(&p, Ouvrir, Fermer);
  }
  // The link is a member of the fixture's simulator, so it is detached before ft891 is destroyed.
  void TearDown() override { DefinirLiaisonCat(nullptr); }
  PosteSimule ft891;
  Pupitre p;
};

TEST(PresetPupitre, TenFt8FrequenciesAndSixModes) {
  EXPECT_STREQ("160 m  -  1.840 MHz (FT8)", PresetPupitre[0].etiquette);
  EXPECT_EQ(1840000, PresetPupitre[0].hertz);
  EXPECT_STREQ("20 m  -  14.074 MHz (FT8)", PresetPupitre[4].etiquette);
  EXPECT_EQ(24915000, PresetPupitre[7].hertz);
  EXPECT_STREQ("6 m  -  50.313 MHz (FT8)", PresetPupitre[9].etiquette);
  EXPECT_EQ(50313000, PresetPupitre[9].hertz);
  EXPECT_STREQ("DATA-USB", ModePupitre[5].nom);
  EXPECT_EQ('C', ModePupitre[5].lettre);
  EXPECT_EQ('5', ModePupitre[4].lettre);
}

TEST(IndexPort, FindsTheSettingIgnoringCase) {
  EXPECT_EQ(2, IndexPort("com3"));
  EXPECT_EQ(2, IndexPort("COM3"));
  EXPECT_EQ(5, IndexPort("Com6"));
  EXPECT_EQ(0, IndexPort("COM1"));
  EXPECT_EQ(0, IndexPort("COM7"));
  EXPECT_EQ(0, IndexPort("COM31"));
  EXPECT_EQ(0, IndexPort(""));
}

TEST_F(PupitreTest, ConnectsThenReadsFrequencyAndMode) {
  ft891.hertz = 7074000;
  ft891.mode = 'C';
  ASSERT_EQ(2, ConnecterPupitre(&p, "COM15"));
  EXPECT_STREQ("Connecte sur COM15 : Yaesu FT-891", p.etat);
  ActualiserPupitre(&p);
  EXPECT_STREQ("7.074.000 Hz", p.affichage);
  EXPECT_EQ(5, p.modeLu);
  // Connecting sends only "ID;"; the frequency and mode commands come from ActualiserPupitre.
  EXPECT_EQ((std::vector<std::string>{"ID;", "FA;", "MD0;"}), ft891.commandes);
}

TEST_F(PupitreTest, OtherModelIsNamedByItsAnswer) {
  ft891.identification = "ID0670;";
  ASSERT_EQ(2, ConnecterPupitre(&p, "COM15"));
  EXPECT_STREQ("Connecte sur COM15 : ID0670;", p.etat);
}

TEST_F(PupitreTest, PresetTunesThenReadsBack) {
  ConnecterPupitre(&p, "COM15");
  ft891.commandes.clear();
  RegleurPreset(&p, 9);
  EXPECT_EQ((std::vector<std::string>{"FA050313000;", "FA;", "MD0;"}), ft891.commandes);
  EXPECT_STREQ("50.313.000 Hz", p.affichage);
  ChoisirModePupitre(&p, 2);
  EXPECT_EQ("MD03;", ft891.commandes.back());
  EXPECT_EQ('3', ft891.mode);
}

TEST_F(PupitreTest, DataLsbLeavesTheModeList) {
  // No row of ModePupitre has the letter 8, so the read succeeds but selects nothing.
  ft891.mode = '8';
  ConnecterPupitre(&p, "COM15");
  ActualiserPupitre(&p);
  EXPECT_EQ(-1, p.modeLu);
}

TEST_F(PupitreTest, WithoutTransceiverTheStatusSays) {
  RegleurPreset(&p, 2);
  EXPECT_STREQ("Connectez d'abord le poste.", p.etat);
  ChoisirModePupitre(&p, 1);
  EXPECT_TRUE(ft891.commandes.empty());

  ouvrable = false;
  EXPECT_EQ(0, ConnecterPupitre(&p, "COM4"));
  EXPECT_STREQ("Impossible d'ouvrir COM4.", p.etat);

  ouvrable = true;
  ft891.muet = true;
  EXPECT_EQ(1, ConnecterPupitre(&p, "COM4"));
  EXPECT_STREQ("COM4 ouvert, mais le poste ne repond pas.", p.etat);
  EXPECT_EQ(1, p.ouvert);
  ActualiserPupitre(&p);
  EXPECT_STREQ("Le poste ne repond pas.", p.etat);
  // The failed read returns before touching the display, which keeps its initial text.
  EXPECT_STREQ("--.---.--- Hz", p.affichage);
  EXPECT_EQ(1, p.ouvert);
}

}  // namespace
