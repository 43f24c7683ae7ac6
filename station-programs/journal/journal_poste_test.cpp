// "Lire le poste" of the traffic log window against the FT-891 simulator, which ft891.py puts on a
// Wine COM port; the port name comes in FT891_PORT and the commands it received in FT891_JOURNAL.
#include "essai_fenetre.h"

#include <stdlib.h>

#include "textes.h"

namespace {

class Poste : public FenetreEssai {
 protected:
  void SetUp() override {
    FenetreEssai::SetUp();
    const char *p = getenv("FT891_PORT");
    port_ = p ? p : "COM5";
    EcrireIni("[Radio]\r\nIndicatif=F4QLR\r\nLocator=JN18du\r\nPortCAT=" + port_ + "\r\nVitesseCAT=4800\r\n");
  }
  // The commands the simulated transceiver received so far.
  std::string Recus() const {
    const char *j = getenv("FT891_JOURNAL");
    if (!j) return "";
    char chemin[MAX_PATH];
    snprintf(chemin, sizeof chemin, "Z:%s", j);
    return LireFichier(chemin);
  }
  std::string port_;
};

size_t Compter(const std::string &texte, const std::string &motif) {
  size_t n = 0;
  for (size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) n++;
  return n;
}

TEST_F(Poste, ReadsFrequencyAndModeAndKeepsFt4ForADataMode) {
  Demarrer();
  ChoisirListe(IdMode, IndiceMode("FT4"));
  Taper(IdRstEnvoye, "+05");
  Cliquer(33);
  EXPECT_EQ(Texte(IdFrequence), "14.074");
  EXPECT_EQ(std::string(w_->etat), "Poste sur " + port_ + " : 14.074.000 Hz, DATA-USB");
  EXPECT_EQ(Liste(IdMode), IndiceMode("FT4"));
  EXPECT_EQ(Texte(IdRstEnvoye), "+05");

  ChoisirListe(IdMode, IndiceMode("SSB"));
  Cliquer(33);
  EXPECT_EQ(Liste(IdMode), IndiceMode("FT8"));
  EXPECT_EQ(Texte(IdRstEnvoye), "-10");
  EXPECT_EQ(Texte(IdRstRecu), "-10");

  // The port stays open: the test tunes the transceiver through it as the band plan would.
  ASSERT_NE(LiaisonCatActive(), nullptr);
  EXPECT_EQ(CatCommande("FA007030000;", nullptr, 0), 1);
  EXPECT_EQ(CatCommande("MD03;", nullptr, 0), 1);
  Cliquer(33);
  EXPECT_EQ(Texte(IdFrequence), "7.030");
  EXPECT_EQ(std::string(w_->etat), "Poste sur " + port_ + " : 7.030.000 Hz, CW");
  EXPECT_EQ(Liste(IdMode), IndiceMode("CW"));
  EXPECT_EQ(Texte(IdRstRecu), "599");
  Pomper(400);
  EXPECT_EQ(Liste(IdBande), IndiceBande("40m"));

  std::string recus = Recus();
  EXPECT_EQ(Compter(recus, "ID;"), 1u) << recus;
  EXPECT_EQ(Compter(recus, "FA;"), 3u) << recus;
  EXPECT_EQ(recus.rfind("ID;\nFA;\nMD0;\n", 0), 0u) << recus;
}

TEST_F(Poste, EveryModeLetterSelectsItsLogMode) {
  Demarrer();
  struct Cas { char lettre; const char *mode, *nom; };
  const Cas cas[] = {{'1', "SSB", "LSB"}, {'2', "SSB", "USB"}, {'3', "CW", "CW"}, {'4', "FM", "FM"},
                     {'5', "AM", "AM"}, {'6', "RTTY", "RTTY-LSB"}, {'7', "CW", "CW-R"}, {'8', "FT8", "DATA-LSB"},
                     {'9', "RTTY", "RTTY-USB"}, {'A', "FT8", "DATA-FM"}, {'B', "FM", "FM-N"}, {'C', "FT8", "DATA-USB"},
                     {'D', "AM", "AM-N"}};
  Cliquer(33);
  for (const Cas &c : cas) {
    char commande[16];
    CommandeModeCat(c.lettre, commande, sizeof commande);
    ASSERT_EQ(CatCommande(commande, nullptr, 0), 1);
    SendMessageA(Champ(IdMode), CB_SETCURSEL, strcmp(c.mode, "RTTY") == 0 ? IndiceMode("CW") : IndiceMode("RTTY"), 0);
    Cliquer(33);
    EXPECT_EQ(Liste(IdMode), IndiceMode(c.mode)) << c.lettre;
    EXPECT_EQ(Texte(IdRstEnvoye), RapportDuMode(IndiceMode(c.mode))) << c.lettre;
    std::string etat = w_->etat;
    EXPECT_EQ(etat.substr(etat.rfind(", ") + 2), c.nom) << c.lettre;
  }
}

// Run with the simulator silent: the port opens but nothing answers.
TEST_F(Poste, SilentTransceiverClosesThePortAndTheNextReadOpensItAgain) {
  Demarrer();
  Taper(IdFrequence, "3.6");
  Cliquer(33);
  EXPECT_EQ(std::string(w_->etat), "Le poste ne répond pas sur " + port_ + ".");
  EXPECT_EQ(LiaisonCatActive(), nullptr);
  EXPECT_EQ(Texte(IdFrequence), "3.6");
  Cliquer(33);
  std::string recus = Recus();
  EXPECT_EQ(recus, "ID;\nID;\n");
}

// Run with a transceiver that answers "ID;" but not "FA;".
TEST_F(Poste, NoFrequencyAnswerIsAFailureToo) {
  Demarrer();
  Cliquer(33);
  EXPECT_EQ(std::string(w_->etat), "Le poste ne répond pas sur " + port_ + ".");
  EXPECT_EQ(LiaisonCatActive(), nullptr);
  EXPECT_EQ(Recus(), "ID;\nFA;\n");
}

}  // namespace
