/*
 * These tests drive the task manager's logic with no window and no real library. Small callbacks
 * stand in for the library functions and answer from namespace variables, which a test fills
 * before it builds a FonctionsTaches and compares the results. Those variables keep their contents
 * from one test to the next, so a test must set or clear what it relies on. A null member in the
 * structure plays a function that the library lacks, and console output is collected in a string
 * for exact comparison.
 */
#include "gestionnaire_logique.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Process lines are served in order; a detail entry is written "pid:fields", and the prefix before
// the colon is stripped before the code under test sees it.
std::vector<std::string> taches, details;
// Positions start at 1, and 0 is returned past the last line, which is how the caller learns that
// the list has ended.
int QLR_CC Tache(int n, char *sortie, int taille) {
  if (n < 1 || n > (int)taches.size()) return 0;
  snprintf(sortie, (size_t)taille, "%s", taches[(size_t)n - 1].c_str());
  return 1;
}
int QLR_CC Detail(uint32_t pid, char *sortie, int taille) {
  // strtoul stops at the colon, so "12:3\t40" is compared as 12 and the text after the colon is
  // returned.
  for (const std::string &d : details)
    if (strtoul(d.c_str(), nullptr, 10) == pid) {
      snprintf(sortie, (size_t)taille, "%s", d.c_str() + d.find(':') + 1);
      return 1;
    }
  return 0;
}

// The context pointer must be a std::string; successive writes are appended to it.
void Ajouter(void *c, const char *t) { *(std::string *)c += t; }

}  // namespace

TEST(Taches, LinesAreParsedAndShortOnesSkipped) {
  // The third line has five fields and the fourth none, so both are dropped, yet the fifth is
  // still read: a bad line does not end the enumeration. A seventh field is ignored.
  taches = {"0\t0\tsysteme\tnoyau\t2048\t100", "12\t0\tscribel\tprogramme\t15872\t250\textra",
            "13\t12\tcourt\t1\t2", "", "99999999999\t1\tgros\tg\t1\t1"};
  details = {"12:3\t40\t3725\tC:\\Programmes\\scribel.exe", "0:1\t2"};
  FonctionsTaches f = {Tache, Detail, nullptr, nullptr};
  LigneTache table[TachesMax];
  ASSERT_EQ(ConstruireTaches(&f, nullptr, 0, table), 3);
  EXPECT_STREQ(table[0].nom, "systeme");
  EXPECT_EQ(table[0].fils, 0u);  // detail of fewer than four fields
  EXPECT_EQ(table[1].pid, 12u);
  EXPECT_EQ(table[1].memoireKo, 15872u);
  EXPECT_EQ(table[1].tempsCs, 250u);
  EXPECT_EQ(table[1].fils, 3u);
  EXPECT_EQ(table[1].descripteurs, 40u);
  EXPECT_EQ(table[1].ageS, 3725u);
  EXPECT_STREQ(table[1].chemin, "C:\\Programmes\\scribel.exe");
  // A number too large for 32 bits saturates at the maximum instead of wrapping.
  EXPECT_EQ(table[2].pid, 0xFFFFFFFFu);
  FonctionsTaches aucune = {};
  EXPECT_EQ(ConstruireTaches(&aucune, nullptr, 0, table), 0);
}

TEST(Taches, PreviousTimeFollowsPidAndNameSoAReusedPidShowsZero) {
  taches = {"0\t0\tsysteme\tnoyau\t1\t0", "12\t0\tscribel\tp\t1\t350", "13\t0\tnouveau\tp\t1\t500"};
  details.clear();
  FonctionsTaches f = {Tache, nullptr, nullptr, nullptr};
  LigneTache vivante[2] = {};
  vivante[0].pid = 12;
  strcpy(vivante[0].nom, "scribel");
  vivante[0].tempsCs = 100;
  vivante[1].pid = 13;
  strcpy(vivante[1].nom, "ancien");
  vivante[1].tempsCs = 10;
  LigneTache table[TachesMax];
  ASSERT_EQ(ConstruireTaches(&f, vivante, 2, table), 3);
  // The time grew from 100 to 350, so 250 over 100 would be 250 % and is capped at 100; over 500
  // it is 50 %.
  EXPECT_EQ(PartProcesseur(&table[1], 100), 100u);  // 250 cs over 100 cs
  EXPECT_EQ(PartProcesseur(&table[1], 500), 50u);
  EXPECT_EQ(PartProcesseur(&table[2], 100), 0u);    // pid reused under another name
  EXPECT_EQ(PartProcesseur(&table[1], 0), 0u);
}

TEST(Taches, SixtyFifthProcessIsNotShown) {
  taches.clear();
  for (int i = 0; i < 70; i++) taches.push_back(std::to_string(i) + "\t0\tp\tk\t1\t1");
  FonctionsTaches f = {Tache, nullptr, nullptr, nullptr};
  LigneTache table[TachesMax];
  // Seventy lines are offered, and the table stops at TachesMax.
  EXPECT_EQ(ConstruireTaches(&f, nullptr, 0, table), 64);
}

TEST(Taches, MemoryDurationAndProcessorTimeTexts) {
  char t[64];
  struct Cas {
    uint32_t ko;
    const char *texte;
  } memoire[] = {{10239, "10239 Ko"}, {10240, "10,0 Mo"}, {15872, "15,5 Mo"}, {0, "0 Ko"}};
  for (const Cas &c : memoire) {
    TexteMemoire(c.ko, t, sizeof t);
    EXPECT_STREQ(t, c.texte);
  }
  struct Duree {
    uint32_t s;
    // 3725 s is 1 h 2 min 5 s: from one hour upward the seconds are dropped.
    const char *texte;
  } durees[] = {{59, "59 s"}, {61, "1 min 01"}, {3725, "1 h 02"}, {3600, "1 h 00"}};
  for (const Duree &d : durees) {
    FormaterDuree(d.s, t, sizeof t);
    EXPECT_STREQ(t, d.texte);
  }
  TexteTempsProcesseur(12345, t, sizeof t);
  EXPECT_STREQ(t, "123,45 s");
}

TEST(Taches, TypedLineSplitsIntoProgramAndArguments) {
  char programme[310], arguments[300];
  struct Cas {
    const char *saisie;
    int resultat;
    const char *programme, *arguments;
  } cas[] = {{"calculette", 1, "calculette.exe", ""},
             {"notes.txt /p", 1, "notes.txt", "/p"},
             {"  scribel   a b", 1, "scribel.exe", "a b"},
             {"   ", 0, "", ""}};
  for (const Cas &c : cas) {
    EXPECT_EQ(DecouperTache(c.saisie, programme, sizeof programme, arguments, sizeof arguments), c.resultat);
    EXPECT_STREQ(programme, c.programme);
    EXPECT_STREQ(arguments, c.arguments);
  }
  // At 295 characters the name is one over the limit for adding ".exe", so it comes back
  // unchanged.
  std::string long295(295, 'a');
  DecouperTache(long295.c_str(), programme, sizeof programme, arguments, sizeof arguments);
  EXPECT_EQ(std::string(programme), long295);
}

namespace {
std::vector<std::vector<uint32_t>> echantillonsCoeurs;  // per call: ticks then idle counters
size_t appelCoeurs;
int QLR_CC Coeurs(uint32_t *inactif, int nombre, uint32_t *tops) {
  if (appelCoeurs >= echantillonsCoeurs.size()) return 0;
  const std::vector<uint32_t> &e = echantillonsCoeurs[appelCoeurs++];
  *tops = e[0];
  // Writing stops at the caller's capacity, while the returned count is that of the scripted
  // sample.
  for (size_t i = 1; i < e.size() && (int)i <= nombre; i++) inactif[i - 1] = e[i];
  return (int)e.size() - 1;
}
uint32_t recus, envoyes;
int QLR_CC Debit(uint32_t *r, uint32_t *e) {
  *r = recus;
  *e = envoyes;
  return 1;
}
}  // namespace

TEST(Mesures, CoreLoadsRoundAndTheAverageOfThirtyAndFortyFiveIsThirtyEight) {
  // Core 0: 30 % busy, core 1: 45 %, over 1000 ticks.
  echantillonsCoeurs = {{1000, 0, 0}, {2000, 700, 550}, {3000, 1700, 550}, {3000, 1700, 550}};
  appelCoeurs = 0;
  FonctionsTaches f = {nullptr, nullptr, nullptr, Coeurs};
  EtatCoeurs e = {};
  uint8_t charges[CoeursMax];
  EXPECT_EQ(ChargeCoeurs(&e, &f, charges), -1);  // the first call
  EXPECT_EQ(e.nombre, 2);
  EXPECT_EQ(ChargeCoeurs(&e, &f, charges), 38);
  EXPECT_EQ(charges[0], 30);
  EXPECT_EQ(charges[1], 45);
  EXPECT_EQ(ChargeCoeurs(&e, &f, charges), 50);  // idle as the ticks: 0 %; idle still: 100 %
  EXPECT_EQ(charges[0], 0);
  EXPECT_EQ(charges[1], 100);
  EXPECT_EQ(ChargeCoeurs(&e, &f, charges), 0);  // no tick: both 0
  // The four scripted samples are used up, so the callback returns 0, and the stored core count
  // falls to 0 with it.
  EXPECT_EQ(ChargeCoeurs(&e, &f, charges), -1);  // the library stops answering
  EXPECT_EQ(e.nombre, 0);
}

TEST(Mesures, CountersThatWrapStillGiveTheDifference) {
  FonctionsTaches f = {nullptr, nullptr, Debit, nullptr};
  EtatReseau e = {};
  // Modulo 2^32 the received counter advances by 0x2000, or 8192 bytes; with the 2048 sent that
  // makes 10240 bytes, hence 10 KB.
  recus = 0xFFFFF000u;
  envoyes = 0;
  EXPECT_EQ(DebitReseau(&e, &f), 0u);
  recus = 0x00001000u;  // 8 KiB later, across the wrap
  envoyes = 2048;
  EXPECT_EQ(DebitReseau(&e, &f), 10u);
  FonctionsTaches aucune = {};
  EXPECT_EQ(DebitReseau(&e, &aucune), 0u);
}

TEST(Mesures, OverallLoadFromSystemTimes) {
  EtatProcesseur e = {};
  // The first call only sets the reference: it returns 0 although 200 of the 300 units were busy.
  EXPECT_EQ(ChargeProcesseur(&e, 1, 100, 200, 100), 0);
  // Kernel time includes idle time, so the total goes from 300 to 500; 60 idle units out of 200
  // leave 70 %.
  EXPECT_EQ(ChargeProcesseur(&e, 1, 160, 300, 200), 70);  // 60 idle over 200
  EXPECT_EQ(ChargeProcesseur(&e, 0, 0, 0, 0), 0);
  EXPECT_EQ(ChargeProcesseur(&e, 1, 160, 300, 200), 0);  // no time passed
}

TEST(Mesures, HistoryKeepsSixtySamplesAndTheTopGrowsFrom16To64) {
  HistoriqueMesures h = {};
  for (int i = 0; i < 61; i++) {
    // The per-core sample is taken from courant, so it must be set before the call.
    h.courant[0] = (uint8_t)i;
    AjouterEchantillon(&h, i, 2 * i, 0, 1);
  }
  EXPECT_EQ(h.n, 60);
  EXPECT_EQ(h.processeur[0], 1);
  EXPECT_EQ(h.processeur[59], 60);
  EXPECT_EQ(h.memoire[59], 120);
  EXPECT_EQ(h.coeurs[0][0], 1);
  EXPECT_EQ(h.coeurs[0][59], 60);
  // Over two samples the peak is 10 and 16 suffices; with 40 included, 16 and 32 are too low and
  // the top becomes 64.
  int reseau[3] = {0, 10, 40};
  EXPECT_EQ(HautGraphe(reseau, 2, 0), 16);
  EXPECT_EQ(HautGraphe(reseau, 3, 0), 64);
  EXPECT_EQ(HautGraphe(reseau, 3, 100), 100);
  int px, py;
  PointGraphe(32, 84, 332, 140, 60, 59, 100, 100, &px, &py);
  EXPECT_EQ(px, 32 + 332);  // the newest at the right edge
  // A full-scale value lands at y = 85, one pixel below the top of the box, as the curve uses h -
  // 2 = 138 pixels.
  EXPECT_EQ(py, 84 + 140 - 1 - 138);
  PointGraphe(32, 84, 332, 140, 60, 0, 0, 100, &px, &py);
  EXPECT_EQ(px, 32);
}

TEST(Mesures, EightCoresIn680By352UseThreeColumns) {
  // The lowest score, 151, belongs to three columns, and eight cores in three columns need three
  // rows.
  const int scores[8] = {1228, 416, 151, 188, 356, 502, 634, 886};
  for (int k = 1; k <= 8; k++) EXPECT_EQ(ScoreGrille(8, k, 680, 352), scores[k - 1]) << k;
  int k, r;
  GrilleCoeurs(8, 680, 352, &k, &r);
  EXPECT_EQ(k, 3);
  EXPECT_EQ(r, 3);
}

TEST(Console, ListeWritesOneLinePerProcessAndTheSummary) {
  taches = {"0\t0\tsysteme\tnoyau\t2048\t100", "12\t0\tscribel\tprogramme\t15872\t250"};
  details = {"12:3\t40\t61\tC:\\scribel.exe"};
  FonctionsTaches f = {Tache, Detail, Debit, nullptr};
  std::string sortie;
  EXPECT_EQ(ConsoleListe(&f, Ajouter, &sortie), 0);
  // The system's row is listed but left out of the summary's count. Without a detail entry its
  // numbers stay 0 and its path empty.
  EXPECT_EQ(sortie,
            "0\tsysteme\tparent 0\t0 fil(s)\t0 descripteur(s)\t2048 Ko\t0 s\t\r\n"
            "12\tscribel\tparent 0\t3 fil(s)\t40 descripteur(s)\t15872 Ko\t61 s\tC:\\scribel.exe\r\n"
            "1 programme(s) ; reseau : compte\r\n");
  FonctionsTaches aucune = {};
  sortie.clear();
  ConsoleListe(&aucune, Ajouter, &sortie);
  EXPECT_EQ(sortie, "0 programme(s) ; reseau : sans carte\r\n");
}

TEST(Console, ChargeSamplesTwiceAndWithoutLibraryAveragesMinusOne) {
  echantillonsCoeurs = {{0, 0, 0}, {1000, 700, 550}};
  appelCoeurs = 0;
  FonctionsTaches f = {nullptr, nullptr, nullptr, Coeurs};
  // It is static because a lambda passed as a plain function pointer cannot capture a local
  // variable.
  static int attendu;
  attendu = 0;
  std::string sortie;
  EXPECT_EQ(ConsoleCharge(&f, [](int ms) { attendu += ms; }, Ajouter, &sortie), 0);
  EXPECT_EQ(attendu, 2000);
  EXPECT_EQ(sortie, "coeur 1 : 30 %\r\ncoeur 2 : 45 %\r\n2 coeur(s), moyenne 38 %\r\n");
  FonctionsTaches aucune = {};
  sortie.clear();
  ConsoleCharge(&aucune, [](int) {}, Ajouter, &sortie);
  EXPECT_EQ(sortie, "0 coeur(s), moyenne -1 %\r\n");
}
