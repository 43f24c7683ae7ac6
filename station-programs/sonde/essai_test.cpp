/*
 * Tests the argument reading alone, then whole runs of ExecuterSonde against a simulated
 * transceiver. The fixture points a global at its own PosteSimule, and the opening function
 * installs that object's link for the process, so CatCommande reaches the simulation. Closing
 * removes the link. Tests set the simulation's fields before calling Executer, then compare the
 * exit code, the report, the commands received and the counts of openings and closings.
 */
#include "essai.h"

#include <gtest/gtest.h>

#include "poste_simule.h"

namespace {

// One command line and the fields expected after parsing, for refused lines too, since they are
// filled before the refusal.
struct CasArguments {
  std::vector<const char *> argv;
  int accepte;
  int portDonne;
  const char *port;
  int hertzDonne;
  long hertz;
};

TEST(LireArgumentsSonde, TakesPortThenHertzAndRefusesFrequenciesOutOfRange) {
  // The long port name is cut to 15 characters, COM123456789012. In "  +7074000xyz" the blanks,
  // the sign and the trailing letters do not disturb the value.
  const CasArguments cas[] = {
      {{"sonde"}, 1, 0, "", 0, 0},
      {{"sonde", "com4", "7074000"}, 1, 1, "com4", 1, 7074000},
      {{"sonde", "14074000"}, 1, 0, "", 1, 14074000},
      {{"sonde", "COM3"}, 1, 1, "COM3", 0, 0},
      {{"sonde", "COM3", "  +7074000xyz"}, 1, 1, "COM3", 1, 7074000},
      {{"sonde", "COM12345678901234567", "1"}, 1, 1, "COM123456789012", 1, 1},
      {{"sonde", "999999999"}, 1, 0, "", 1, 999999999},
      {{"sonde", "COM4", "14074000", "en trop"}, 1, 1, "COM4", 1, 14074000},
      {{"sonde", "0"}, 0, 0, "", 1, 0},
      {{"sonde", "abc"}, 0, 0, "", 1, 0},
      {{"sonde", "COM4", "-7074000"}, 0, 1, "COM4", 1, -7074000},
      {{"sonde", "1000000000"}, 0, 0, "", 1, 1000000000},
      {{"sonde", "99999999999999999999999"}, 0, 0, "", 1, 0},
  };
  for (const CasArguments &c : cas) {
    ArgumentsSonde a;
    std::string ligne;
    for (const char *t : c.argv) ligne += std::string(t) + " ";
    EXPECT_EQ(c.accepte, LireArgumentsSonde(static_cast<int>(c.argv.size()), c.argv.data(), &a)) << ligne;
    EXPECT_EQ(c.portDonne, a.portDonne) << ligne;
    EXPECT_STREQ(c.port, a.port) << ligne;
    EXPECT_EQ(c.hertzDonne, a.hertzDonne) << ligne;
    // A row with hertz 0 leaves the parsed value unchecked.
    if (c.hertz) {
      EXPECT_EQ(c.hertz, a.hertz) << ligne;
    }
  }
}

TEST(LireEntierSonde, ReadsDigitsUpToTheFirstOtherCharacter) {
  EXPECT_EQ(7074000, LireEntierSonde("7074000"));
  // Blanks may be spaces or tabs, and the sign is kept: the result is -12, which the range check
  // would refuse later.
  EXPECT_EQ(-12, LireEntierSonde(" \t-12abc"));
  EXPECT_EQ(0, LireEntierSonde("kHz"));
  EXPECT_EQ(0, LireEntierSonde(""));
  EXPECT_GT(LireEntierSonde("123456789012345678901234567890"), SondeHertzMax);
}

// The port of the test: opening it installs the simulated transceiver as the process's link.
PosteSimule *poste = nullptr;
// When false, Ouvrir fails before it installs any link.
bool ouvrable = true;
int ouvertures = 0, fermetures = 0;
std::string portOuvert;

// PortSonde holds plain function pointers, which cannot carry the fixture, hence the globals. The
// attempt is counted and the name kept before a possible failure, so failed openings are visible
// too.
int Ouvrir(const char *port, int) {
  ouvertures++;
  portOuvert = port;
  if (!ouvrable) return 0;
  DefinirLiaisonCat(&poste->liaison);
  return 1;
}
void Fermer() {
  fermetures++;
  DefinirLiaisonCat(nullptr);
}

class SondeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test has its own fixture object, so the pointer and the counters left by the previous
    // test must be replaced. portOuvert is not reset; it means something only after an opening in
    // the same test.
    poste = &simule;
    ouvrable = true;
    ouvertures = fermetures = 0;
  }
  // Follows the program's main: a refused command line ends with SondeUsage before anything is
  // opened, and COM1 stands for the port from the settings.
  int Executer(std::vector<const char *> argv, std::string *sortie) {
    ArgumentsSonde a;
    if (!LireArgumentsSonde(static_cast<int>(argv.size()), argv.data(), &a)) return SondeUsage;
    PortSonde p = {Ouvrir, Fermer};
    return ExecuterSonde(a, a.portDonne ? a.port : "COM1", 4800, p, sortie);
  }
  PosteSimule simule;
};

TEST_F(SondeTest, IdentifiesTunesAndReadsBack) {
  simule.mode = 'C';
  std::string sortie;
  EXPECT_EQ(SondeRepond, Executer({"sonde", "com4", "7074000"}, &sortie));
  EXPECT_EQ("com4", portOuvert);
  EXPECT_EQ(std::string("Port com4 a 4800 bauds.\n"
                        "Identification : ID0650; (Yaesu FT-891)\n"
                        "Frequence demandee : FA007074000;\n"
                        "Frequence VFO-A  : 7074.000 kHz\n"
                        "Mode             : DATA-USB\n"),
            sortie);
  // The order matters: tuning comes after identification and before the readings, so the report
  // shows the new frequency.
  EXPECT_EQ((std::vector<std::string>{"ID;", "FA007074000;", "FA;", "MD0;"}), simule.commandes);
  EXPECT_EQ(1, fermetures);
}

TEST_F(SondeTest, WithoutArgumentsOnlyReads) {
  simule.identification = "ID0670;";
  // Z is not among the known mode letters, so the report must show "?".
  simule.mode = 'Z';
  std::string sortie;
  EXPECT_EQ(SondeRepond, Executer({"sonde"}, &sortie));
  EXPECT_EQ("COM1", portOuvert);
  EXPECT_NE(std::string::npos, sortie.find("Identification : ID0670; (autre modele)\n"));
  EXPECT_NE(std::string::npos, sortie.find("Frequence VFO-A  : 14074.000 kHz\n"));
  EXPECT_NE(std::string::npos, sortie.find("Mode             : ?\n"));
  EXPECT_EQ((std::vector<std::string>{"ID;", "FA;", "MD0;"}), simule.commandes);
}

// The answer to ID; alone decides success: without a frequency answer its line is left out, yet
// the code remains SondeRepond.
TEST_F(SondeTest, AnswerToIdentificationAloneStillSucceeds) {
  simule.sansFrequence = true;
  std::string sortie;
  EXPECT_EQ(SondeRepond, Executer({"sonde", "14074000"}, &sortie));
  EXPECT_EQ(std::string::npos, sortie.find("Frequence VFO-A"));
  EXPECT_NE(std::string::npos, sortie.find("Frequence demandee : FA014074000;\n"));
}

TEST_F(SondeTest, ExitCodesTellPortFromTransceiver) {
  std::string sortie;
  ouvrable = false;
  EXPECT_EQ(SondePortFerme, Executer({"sonde", "COM9"}, &sortie));
  EXPECT_EQ("Impossible d'ouvrir COM9.\n", sortie);
  // Nothing was opened, so nothing may be closed.
  EXPECT_EQ(0, fermetures);

  sortie.clear();
  ouvrable = true;
  simule.muet = true;
  EXPECT_EQ(SondeMuet, Executer({"sonde", "COM9"}, &sortie));
  EXPECT_EQ("Port COM9 a 4800 bauds.\nLe poste ne repond pas (cable, vitesse CAT, alimentation ?).\n", sortie);
  // A silent transceiver still leaves an open port, which must be closed once.
  EXPECT_EQ(1, fermetures);
}

TEST_F(SondeTest, RefusedFrequencyOpensNothingAndSendsNothing) {
  for (const char *hertz : {"0", "-1", "1000000000", "abc"}) {
    std::string sortie;
    EXPECT_EQ(SondeUsage, Executer({"sonde", "COM4", hertz}, &sortie)) << hertz;
    EXPECT_TRUE(sortie.empty());
  }
  // The counters run across all four values, so one opening for any of them would fail here.
  EXPECT_EQ(0, ouvertures);
  EXPECT_TRUE(simule.commandes.empty());
}

}  // namespace
