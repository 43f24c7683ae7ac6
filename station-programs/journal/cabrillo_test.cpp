/*
 * Checks the Cabrillo export piece by piece, then as a whole. FrequenceCabrillo and ModeCabrillo
 * are run against tables, EcrireCabrilloSur writes complete logs into a string through Texte, and
 * EcrireCabrillo writes a real file to show the line ends. A sink that gives up and a folder that
 * doesn't exist cover the failures.
 */
#include <gtest/gtest.h>

#include <string>

#include "essai_journal.h"

namespace {

int AjouterTexte(void *contexte, const char *texte, int longueur) {
  ((std::string *)contexte)->append(texte, (size_t)longueur);
  return 1;
}

std::string Texte(const Journal *j, const char *indicatif, const char *locator) {
  std::string s;
  SortieTexte sortie = {&s, AjouterTexte};
  EXPECT_EQ(EcrireCabrilloSur(j, indicatif, locator, &sortie), 1);
  return s;
}

TEST(Cabrillo, FrequencyFormsFromTheFrequencyOrTheBand) {
  struct Cas { const char *frequence; const char *bande; const char *texte; };
  // 3.5735 MHz is rounded to 3574 kHz, not cut. 49.999 is still written in kHz, while 50 switches
  // to the band's name, and 1239.999 with band 23cm gives 432 because a usable frequency goes
  // before the band. A frequency of 0 counts as none and leaves the choice to the band; 11m isn't
  // in the band table and gives 0.
  const Cas cas[] = {
    {"14.074", "20m", "14074"}, {"144.300", "2m", "144"}, {"", "2m", "144"}, {"", "40m", "7000"},
    {"0", "40m", "7000"},       {"50.313", "6m", "50"},   {"70.2", "4m", "70"}, {"432.2", "70cm", "432"},
    {"", "23cm", "1.2G"},       {"1240", "23cm", "1.2G"}, {"1239.999", "23cm", "432"},
    {"", "11m", "0"},           {"3.5735", "80m", "3574"},
    {"", "6m", "50"},           {"49.999", "6m", "49999"}, {"50", "6m", "50"},
    // Above 23cm each band has its own designator, from its frequency or else its name.
    {"1299.999", "23cm", "1.2G"}, {"2299.999", "", "1.2G"}, {"2320.1", "13cm", "2.3G"}, {"", "13cm", "2.3G"},
    {"3400.1", "9cm", "3.4G"},  {"", "9cm", "3.4G"},      {"5760.1", "6cm", "5.7G"}, {"", "6cm", "5.7G"},
    {"10368.1", "3cm", "10G"},  {"", "3cm", "10G"},       {"24048.1", "1.25cm", "24G"}, {"", "1.25cm", "24G"},
    {"47088.1", "6mm", "47G"},  {"", "6mm", "47G"},       {"76032.1", "4mm", "75G"}, {"", "4mm", "75G"},
    {"122250.1", "2.5mm", "123G"}, {"", "2.5mm", "123G"}, {"134928.1", "2mm", "134G"}, {"", "2mm", "134G"},
    {"241920.1", "1mm", "241G"}, {"", "1mm", "241G"},     {"249999.0", "", "241G"},
  };
  for (const Cas &c : cas) {
    ContactJournal k = Contact("F4ABC", "20240501", "120000", c.bande);
    snprintf(k.frequence, sizeof k.frequence, "%s", c.frequence);
    char texte[16];
    FrequenceCabrillo(&k, texte, sizeof texte);
    EXPECT_STREQ(texte, c.texte) << c.frequence << " " << c.bande;
  }
}

TEST(Cabrillo, ModeMap) {
  struct Cas { const char *mode, *cabrillo; };
  // The last three stand for the default: modes without an entry of their own come out as DG.
  const Cas cas[] = {{"CW", "CW"}, {"RTTY", "RY"}, {"FM", "FM"}, {"SSB", "PH"}, {"AM", "PH"},
                     {"FT8", "DG"}, {"FT4", "DG"}, {"PSK31", "DG"}};
  for (const Cas &c : cas) EXPECT_STREQ(ModeCabrillo(c.mode), c.cabrillo) << c.mode;
}

TEST(Cabrillo, HeaderLinesAndEndWithNocallAndMissingLocators) {
  JournalEssai e;
  ContactJournal a = Contact("DL1XYZ", "20240501", "123456", "20m", "FT8");
  snprintf(a.frequence, 14, "14.074");
  snprintf(a.rstEnvoye, 8, "-10");
  snprintf(a.rstRecu, 8, "-05");
  snprintf(a.locator, 8, "JO62qm");
  snprintf(a.indicatifStation, 14, "F4QLR");
  snprintf(a.locatorStation, 8, "JN18du");
  // This contact has no frequency, reports, locators or station call, so its line shows the
  // defaults together: 7000 from the band, 59 twice, dashes and NOCALL.
  ContactJournal b = Contact("G4AAA", "20240502", "000100", "40m", "AM");
  AjouterContact(&e.j, &a);
  AjouterContact(&e.j, &b);
  std::string t = Texte(&e.j, "", "");
  // The whole text is compared, so the column widths count too: 7000 is padded on the left to five
  // characters, calls on the right to thirteen.
  EXPECT_EQ(t,
            "START-OF-LOG: 3.0\nCREATED-BY: QUILOR OS journal 1.0\nCONTEST: DX\nCALLSIGN: NOCALL\n"
            "GRID-LOCATOR: \nCATEGORY-OPERATOR: SINGLE-OP\nCATEGORY-BAND: ALL\nCATEGORY-MODE: MIXED\n"
            "CATEGORY-POWER: LOW\nCLAIMED-SCORE: 0\nOPERATORS: NOCALL\nNAME: \n"
            "SOAPBOX: Export du journal de trafic (2 QSO)\n"
            "QSO: 14074 DG 2024-05-01 1234 F4QLR         -10 JN18   DL1XYZ        -05 JO62  \n"
            "QSO:  7000 PH 2024-05-02 0001 NOCALL        59  ----   G4AAA         59  ----  \n"
            "END-OF-LOG:\n");
  // With a call and a locator passed in, the same two contacts differ: the second takes F5ZZZ and
  // IN88, the first keeps its own.
  std::string avecAppel = Texte(&e.j, "F5ZZZ", "IN88");
  EXPECT_NE(avecAppel.find("CALLSIGN: F5ZZZ\nGRID-LOCATOR: IN88\n"), std::string::npos);
  EXPECT_NE(avecAppel.find("OPERATORS: F5ZZZ\n"), std::string::npos);
  EXPECT_NE(avecAppel.find("0001 F5ZZZ         59  IN88   G4AAA"), std::string::npos);
  // The contact's own locator goes before the station's.
  EXPECT_NE(avecAppel.find("1234 F4QLR         -10 JN18   DL1XYZ"), std::string::npos);
}

struct FichierEssai {
  const char *nom;
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  explicit FichierEssai(const char *n) : nom(n) { remove(nom); }
  ~FichierEssai() { remove(nom); }
};

TEST(Cabrillo, TheFileHasCrLfEndsAndAFailedWriteReportsFailure) {
  JournalEssai e;
  ContactJournal a = Contact("DL1XYZ");
  AjouterContact(&e.j, &a);
  FichierEssai f("essai.cbr");
  ASSERT_EQ(EcrireCabrillo(&e.j, "F4QLR", "JN18du", f.nom), 1);
  FILE *h = fopen(f.nom, "rb");
  ASSERT_NE(h, nullptr);
  char b[64] = {};
  ASSERT_GT(fread(b, 1, 20, h), 0u);
  fclose(h);
  // 17 characters of the first line and its CR LF make 19 bytes.
  EXPECT_EQ(std::string(b, 19), "START-OF-LOG: 3.0\r\n");
  EXPECT_EQ(EcrireCabrillo(&e.j, "F4QLR", "JN18du", "dossier-absent/journal.cbr"), 0);

  // One write is allowed: the header passes and the first QSO line fails, which must end the
  // export with 0.
  int restantes = 1;
  SortieTexte panne = {&restantes, [](void *c, const char *, int) { return (*(int *)c)-- > 0 ? 1 : 0; }};
  EXPECT_EQ(EcrireCabrilloSur(&e.j, "F4QLR", "", &panne), 0);
}

}  // namespace
