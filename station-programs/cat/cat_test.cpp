/*
 * Runs the CAT exchange against a scripted port in memory, so no serial port is needed. Each test
 * fills a PortEssai, wraps it in a LiaisonCat through Liaison and calls CatCommandeSur, or
 * CatCommande once the link is installed for the process. The callbacks hand out the scripted
 * bytes one by one and record what was written, and the test then checks both sides. The last
 * tests cover the mode names and the texts of commands and answers.
 */
#include "cat.h"

#include <gtest/gtest.h>
#include <string.h>
#include <string>

namespace {

// A port that answers from a script: the bytes it holds, then time-outs (or a failed read).
struct PortEssai {
  std::string recu;          // what the program wrote
  std::string aLire;         // what the transceiver has sent
  // Index of the next byte to hand out; still 0 when nothing was read.
  size_t position = 0;
  int vidages = 0;
  bool ecritureEnPanne = false;
  // Makes reads past the script fail with -1 instead of timing out with 0.
  bool lectureEnPanne = false;
  // Counts reads that found nothing left, which on a real port would each have cost a time-out.
  int lecturesApresFin = 0;
};

// Only counts the call and leaves aLire alone, since the script is loaded before the command and a
// real discard would lose the answer.
void Vider(void *c) {
  PortEssai *p = (PortEssai *)c;
  p->vidages++;
}
int Ecrire(void *c, const char *o, int n) {
  PortEssai *p = (PortEssai *)c;
  if (p->ecritureEnPanne) return 0;
  p->recu.append(o, (size_t)n);
  return 1;
}
int LireOctet(void *c, char *o) {
  PortEssai *p = (PortEssai *)c;
  if (p->position >= p->aLire.size()) {
    p->lecturesApresFin++;
    return p->lectureEnPanne ? -1 : 0;
  }
  *o = p->aLire[p->position++];
  return 1;
}

// The record points at the PortEssai, which must live as long as it is used. DTR is null, as that
// callback is optional.
LiaisonCat Liaison(PortEssai *p) { return LiaisonCat{p, Vider, Ecrire, LireOctet, nullptr}; }

TEST(CatCommande, ReadsTheAnswerUpToTheSemicolonAfterDiscardingEarlierBytes) {
  PortEssai port;
  // Two answers in a row: reading must stop at the first ';' and leave the second one.
  port.aLire = "ID0650;FA014074000;";
  LiaisonCat l = Liaison(&port);
  char reponse[32];
  EXPECT_EQ(CatCommandeSur(&l, "ID;", reponse, sizeof reponse), 1);
  EXPECT_STREQ(reponse, "ID0650;");
  EXPECT_EQ(port.recu, "ID;");
  EXPECT_EQ(port.vidages, 1);
}

TEST(CatCommande, AnswerCasesGiveTheirResult) {
  struct Cas { const char *aLire; bool lectureEnPanne; int capacite; int resultat; const char *reponse; };
  // With a capacity of 32, 31 characters fill the buffer up to its terminator before any ';' is
  // seen.
  const std::string trenteEtUn(31, 'X');
  const Cas cas[] = {
    {"", false, 32, 0, ""},                       // nobody on the port: time-out at once
    {trenteEtUn.c_str(), false, 32, 0, trenteEtUn.c_str()},  // too long: cut and refused
    {"FA0140", false, 32, 0, "FA0140"},            // stopped short by the time-out
    {"FA0140", true, 32, 0, "FA0140"},             // stopped short by a failed read
    {"MD0C;", false, 6, 1, "MD0C;"},               // exactly fits
    {"MD0C;", false, 5, 0, "MD0C"},                // one byte short
    {"MD0C;", false, 1, 0, ""},                    // no room for an answer
  };
  for (const Cas &c : cas) {
    PortEssai port;
    port.aLire = c.aLire;
    port.lectureEnPanne = c.lectureEnPanne;
    LiaisonCat l = Liaison(&port);
    char reponse[64];
    // Filled with '?' so that a missing terminator would show up in the string comparison.
    memset(reponse, '?', sizeof reponse);
    EXPECT_EQ(CatCommandeSur(&l, "MD0;", reponse, c.capacite), c.resultat) << c.aLire << " " << c.capacite;
    EXPECT_STREQ(reponse, c.reponse) << c.aLire << " " << c.capacite;
    // The command goes out in each case, even when there is no room for an answer.
    EXPECT_EQ(port.recu, "MD0;");
  }
}

TEST(CatCommande, ASettingReturnsAsSoonAsItIsWrittenWithoutReading) {
  PortEssai port;
  // An answer is waiting, so an unwanted read would move position.
  port.aLire = "?;";
  LiaisonCat l = Liaison(&port);
  EXPECT_EQ(CatCommandeSur(&l, "FA014074000;", nullptr, 0), 1);
  EXPECT_EQ(port.position, 0u);
  EXPECT_EQ(port.lecturesApresFin, 0);
}

TEST(CatCommande, AFailedWriteOrNoPortGivesZero) {
  PortEssai port;
  port.aLire = "ID0650;";
  port.ecritureEnPanne = true;
  LiaisonCat l = Liaison(&port);
  char reponse[32] = "";
  EXPECT_EQ(CatCommandeSur(&l, "ID;", reponse, sizeof reponse), 0);
  // After a failed write no answer is read, although one is waiting.
  EXPECT_EQ(port.position, 0u);
  EXPECT_EQ(CatCommandeSur(&l, "FA000007000;", nullptr, 0), 0);

  // Without a link, both the command and the DTR line must give 0 rather than call through null.
  DefinirLiaisonCat(nullptr);
  EXPECT_EQ(CatCommande("ID;", reponse, sizeof reponse), 0);
  EXPECT_EQ(LigneDtrCat(1), 0);
}

TEST(CatCommande, ThePortOfTheProcessServesCatCommande) {
  PortEssai port;
  port.aLire = "FA007074000;";
  LiaisonCat l = Liaison(&port);
  DefinirLiaisonCat(&l);
  char reponse[32];
  EXPECT_EQ(CatCommande("FA;", reponse, sizeof reponse), 1);
  EXPECT_STREQ(reponse, "FA007074000;");
  // The link points at local variables, so it is removed before they go out of scope.
  DefinirLiaisonCat(nullptr);
}

TEST(ModeCat, LettersAndNamesInTheirOrder) {
  EXPECT_STREQ(ModeCat, "123456789ABCD");
  const char *noms[] = {"LSB", "USB", "CW", "FM", "AM", "RTTY-LSB", "CW-R",
                        "DATA-LSB", "RTTY-USB", "DATA-FM", "FM-N", "DATA-USB", "AM-N"};
  for (int i = 0; i < CatNombreModes; i++) EXPECT_STREQ(NomModeCat(ModeCat[i]), noms[i]);
  // The neighbours on either side of the valid letters, then 0, which strchr would otherwise match
  // with the terminator.
  EXPECT_EQ(NomModeCat('E'), nullptr);
  EXPECT_EQ(NomModeCat('0'), nullptr);
  EXPECT_EQ(NomModeCat(0), nullptr);
}

TEST(ReponsesCat, FrequencyNeedsMoreThanElevenCharactersAndModeTheFourth) {
  long hz = -1;
  EXPECT_EQ(FrequenceReponseCat("FA014074000;", &hz), 1);
  EXPECT_EQ(hz, 14074000);
  // Eight digits make 11 characters, one short of a full answer.
  EXPECT_EQ(FrequenceReponseCat("FA01407400;", &hz), 0);
  EXPECT_EQ(FrequenceReponseCat("?;", &hz), 0);
  char lettre = 0;
  EXPECT_EQ(ModeReponseCat("MD0C;", &lettre), 1);
  EXPECT_EQ(lettre, 'C');
  EXPECT_EQ(ModeReponseCat("?;", &lettre), 0);
}

TEST(ReponsesCat, SettingCommandsCarryNineDigitsAndTheLetter) {
  // Sixteen bytes are enough: the longer command takes 12 characters and its terminator.
  char c[16];
  CommandeFrequenceCat(7074000, c, sizeof c);
  EXPECT_STREQ(c, "FA007074000;");
  CommandeModeCat('3', c, sizeof c);
  EXPECT_STREQ(c, "MD03;");
}

}  // namespace
