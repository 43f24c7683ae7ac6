/*
 * Runs the contact form's checks without a window, from typed texts to the finished contact or the
 * first fault. The tests start from a form that is already valid, change a field or two, and
 * compare the stored contact, or the message and the id of the field to focus. Tables of cases
 * cover calls, frequencies, reports and kept values, with many entries sitting just inside or
 * outside a limit. Messages are compared as French text, so a change of wording in the form must
 * be made here too. Band and mode are given as row numbers, which ties the tests to the order of
 * the tables in journal.cpp.
 */
#include <gtest/gtest.h>

#include <string>

#include "commun.h"
#include "formulaire.h"

namespace {

// The defaults make a valid 20m FT8 contact with no frequency, so a fault in a test comes from
// what that test changed.
struct Formulaire {
  std::string indicatif = "F4ABC", frequence = "", envoye = "-10", recu = "-10", nom = "", qth = "",
              locator = "", commentaire = "";
  int bande = 5, mode = 2;  // 20m, FT8
  const char *bandeGardee = nullptr, *frequenceGardee = nullptr, *modeGardee = nullptr;

  int Valider(ContactJournal *c, std::string *message = nullptr, int *champ = nullptr) const {
    // The structure borrows the strings' own buffers, which is enough because they outlive the
    // call just below.
    ChampsFormulaire f = {indicatif.c_str(), frequence.c_str(), envoye.c_str(), recu.c_str(), nom.c_str(),
                          qth.c_str(), locator.c_str(), commentaire.c_str(), bande, mode,
                          bandeGardee, frequenceGardee, modeGardee};
    char texte[MessageFormulaireMax];
    int id = -1;
    int r = ValiderFormulaire(&f, c, texte, &id);
    if (message) *message = texte;
    if (champ) *champ = id;
    return r;
  }
};

TEST(Formulaire, CallIsCleanedAndUpperCased) {
  Formulaire f;
  f.indicatif = "  hb9abc/p  ";
  ContactJournal c;
  ASSERT_EQ(f.Valider(&c), 1);
  EXPECT_STREQ(c.indicatif, "HB9ABC/P");
  EXPECT_STREQ(c.bande, "20m");
  EXPECT_STREQ(c.mode, "FT8");
  EXPECT_STREQ(c.frequence, "");
}

TEST(Formulaire, CallFaultsAndTheirField) {
  struct Cas { const char *indicatif; const char *debut; };
  // Blanks around a call are dropped but one inside it is a forbidden character. The last four
  // entries share one message for different reasons: too short, 14 characters, no digit, no
  // letter.
  const Cas cas[] = {
    {"", "Entrez d'abord l'indicatif du correspondant."},
    {"   ", "Entrez d'abord l'indicatif du correspondant."},
    {"F4-ABC", "L'indicatif ne peut contenir que des lettres"},
    {"F4 ABC", "L'indicatif ne peut contenir que des lettres"},
    {"F4", "Indicatif invalide : il faut 3 à 13 caractères"},
    {"F4ABCDEFGHIJKL", "Indicatif invalide"},
    {"ABCDEF", "Indicatif invalide"},
    {"123456", "Indicatif invalide"},
  };
  for (const Cas &k : cas) {
    Formulaire f;
    f.indicatif = k.indicatif;
    ContactJournal c;
    std::string m;
    int champ = 0;
    EXPECT_EQ(f.Valider(&c, &m, &champ), 0) << k.indicatif;
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the expected text.
    EXPECT_EQ(m.rfind(k.debut, 0), 0u) << k.indicatif << " -> " << m;
    EXPECT_EQ(champ, IdIndicatif);
  }
  Formulaire f;
  f.indicatif = "F4";
  ContactJournal c;
  std::string m;
  f.Valider(&c, &m);
  EXPECT_EQ(m, "Indicatif invalide : il faut 3 à 13 caractères, avec au moins une lettre et un chiffre\n"
               "(exemples : F4ABC, DL1XYZ, HB9ABC/P).");
}

TEST(Formulaire, FrequencyAndBandTable) {
  struct Cas { const char *frequence; int bande; int ok; const char *stockee; const char *nomBande; };
  // The selected row often differs from the expected band, to show that the frequency wins:
  // "7.074" with 20m selected gives 40m. "14350" is the top edge of 20m and still inside, "14351"
  // is out. With an empty frequency the row decides, and row -1 is a fault.
  const Cas cas[] = {
    {"14074", 0, 1, "14.074", "20m"},  {"14.074", 0, 1, "14.074", "20m"}, {"14,074", 3, 1, "14.074", "20m"},
    {"145.5", 5, 1, "145.500", "2m"},  {"999.99", 5, 0, "", ""},          {"1000", 5, 0, "", ""},
    {"14350", 5, 1, "14.350", "20m"},  {"14351", 5, 0, "", ""},           {"7.074", 5, 1, "7.074", "40m"},
    {"0", 5, 0, "", ""},               {"-7", 5, 0, "", ""},              {"abc", 5, 0, "", ""},
    {"", 3, 1, "", "40m"},             {"", -1, 0, "", ""},
    // With a decimal separator the value is MHz whatever its size; a whole number from 1000 is kHz.
    {"1296.200", 5, 1, "1296.200", "23cm"}, {"1296,2", 5, 1, "1296.200", "23cm"}, {"1296200", 5, 1, "1296.200", "23cm"},
    {"1000.0", 5, 0, "", ""},          {"14074.0", 5, 0, "", ""},         {"1296", 5, 0, "", ""},
  };
  for (const Cas &k : cas) {
    Formulaire f;
    f.frequence = k.frequence;
    f.bande = k.bande;
    ContactJournal c;
    std::string m;
    int champ = 0;
    EXPECT_EQ(f.Valider(&c, &m, &champ), k.ok) << k.frequence << " " << m;
    if (k.ok) {
      EXPECT_STREQ(c.frequence, k.stockee) << k.frequence;
      EXPECT_STREQ(c.bande, k.nomBande) << k.frequence;
    } else {
      // Whether the number does not read, lies in no band or is missing with no band chosen, the
      // focus goes to the frequency field.
      EXPECT_EQ(champ, IdFrequence) << k.frequence;
    }
  }
  Formulaire f;
  f.frequence = "1000";
  ContactJournal c;
  std::string m;
  f.Valider(&c, &m);
  EXPECT_EQ(m, "Cette fréquence n'est dans aucune bande amateur (Région 1).\n"
               "Corrigez-la, ou videz le champ et choisissez la bande.");
  // The form is reused, so only the frequency changes between this message and the one before.
  f.frequence = "x";
  f.Valider(&c, &m);
  EXPECT_EQ(m, "Fréquence invalide. Exemples : 14.074 (en MHz) ou 14074 (en kHz).\n"
               "Laissez le champ vide pour ne noter que la bande.");
  f.frequence = "";
  f.bande = -1;
  f.Valider(&c, &m);
  EXPECT_EQ(m, "Choisissez la bande, ou entrez la fréquence.");
}

// What the field shows for a chosen contact (FormatMhz) reads back to the same frequency and band.
TEST(Formulaire, EveryBandsShownFrequencyReadsBackToItself) {
  for (const BandeJournal &b : BandesJournal) {
    // Both edges and the middle of each band; for 60m these are 5351, 5367 and 5359 kHz. The edges
    // matter most, since a rounding error there could push the value out of the band.
    const double bords[] = {(double)b.basseKhz, (double)b.hauteKhz, (b.basseKhz + b.hauteKhz) / 2.0};
    for (double k : bords) {
      char texte[FormatMhzTaille];
      ASSERT_GT(FormatMhz(texte, k / 1000.0), 0);
      double mhz = 0, khz = 0;
      ASSERT_EQ(FrequenceSaisie(texte, &mhz, &khz), 1) << texte;
      // The tolerance equals the margin BandeDeKhz allows at the edges, so a value that passes
      // here is also found in its band on the next line.
      EXPECT_NEAR(khz, k, 1e-6) << texte;
      EXPECT_STREQ(BandesJournal[BandeDeKhz(khz)].nom, b.nom) << texte;
    }
  }
}

TEST(Formulaire, NoModeSelectedKeepsTheFocus) {
  Formulaire f;
  f.mode = -1;
  ContactJournal c;
  std::string m;
  // Starting from -1 shows that the 0 expected below was really written by the form.
  int champ = -1;
  EXPECT_EQ(f.Valider(&c, &m, &champ), 0);
  EXPECT_EQ(m, "Choisissez le mode.");
  EXPECT_EQ(champ, 0);
}

TEST(Formulaire, ReportValidityPerMode) {
  struct Cas { const char *mode; const char *rapport; int ok; };
  // For the dB modes the entries sit on both sides of +49 and -30 and try missing digits. For CW,
  // "509" fails on its zero and "699" on its first digit. "11" is the lowest report SSB accepts.
  const Cas cas[] = {
    {"FT8", "+49", 1}, {"FT8", "-30", 1}, {"FT8", "0", 1},   {"FT8", "5", 1},   {"FT8", "-05", 1},
    {"FT8", "+50", 0}, {"FT8", "-31", 0}, {"FT8", "123", 0}, {"FT8", "", 0},    {"FT8", "+", 0},
    {"FT4", "-12", 1}, {"FT4", "+03", 1}, {"FT4", "49", 1},  {"FT4", "a1", 0},
    {"CW", "599", 1},  {"CW", "579", 1},  {"CW", "509", 0},  {"CW", "59", 0},   {"CW", "699", 0},
    {"RTTY", "111", 1}, {"RTTY", "5990", 0},
    {"SSB", "59", 1},  {"SSB", "50", 0},  {"SSB", "599", 0}, {"SSB", "11", 1},  {"SSB", "61", 0},
    {"FM", "55", 1},   {"AM", "09", 0},
    {"PSK31", "", 1},  {"PSK31", "599", 1}, {"", "x", 1},  // modes the form does not offer
  };
  for (const Cas &k : cas) EXPECT_EQ(RapportValide(k.rapport, k.mode), k.ok) << k.mode << " " << k.rapport;
}

// A changed contact keeps a band and mode the lists do not offer; its mode then takes no report
// check. A frequency typed anew is checked and gives the band as for a new contact.
TEST(Formulaire, AContactsOwnBandAndModeStandInForTheLists) {
  // A null bande or mode means that the list's own choice applies, while an empty string is a kept
  // value that happens to be empty. The last three members are what the contact must hold
  // afterwards.
  struct Cas { const char *frequence; const char *bande, *frequenceGardee, *mode; int ok;
               const char *bandeLue, *frequenceLue, *modeLu; };
  // The second entry differs from the kept frequency only by blanks and still counts as unchanged.
  // In the fifth, 14.074 replaces the kept frequency, so the band becomes 20m in spite of the kept
  // 13cm.
  const Cas cas[] = {
    {"2400.100", "13cm", "2400.100", "PSK31", 1, "13cm", "2400.100", "PSK31"},
    {" 2400.100 ", "13cm", "2400.100", "PSK31", 1, "13cm", "2400.100", "PSK31"},
    {"", "13cm", "2400.100", "PSK31", 1, "13cm", "", "PSK31"},
    {"", "", "", "", 1, "", "", ""},
    {"14.074", "13cm", "2400.100", nullptr, 1, "20m", "14.074", "FT8"},
    {"2400.2", "13cm", "2400.100", nullptr, 0, "", "", ""},  // typed anew: in no band of the plan
    {"", nullptr, nullptr, "PSK31", 1, "20m", "", "PSK31"},
  };
  for (const Cas &k : cas) {
    Formulaire f;
    f.frequence = k.frequence;
    // These reports would fail for FT8; they pass here because neither PSK31 nor an empty mode is
    // in the table of modes.
    f.envoye = "599";
    f.recu = "";
    f.bandeGardee = k.bande;
    f.frequenceGardee = k.frequenceGardee;
    f.modeGardee = k.mode;
    // Without a kept mode the list gives FT8, so both reports must be valid in dB for the entry to
    // test the band alone.
    if (!k.mode) f.recu = f.envoye = "-10";
    ContactJournal c;
    ASSERT_EQ(f.Valider(&c), k.ok) << k.frequence;
    // After a refusal the contact is only partly filled, so there is nothing to compare.
    if (!k.ok) continue;
    EXPECT_STREQ(c.bande, k.bandeLue) << k.frequence;
    EXPECT_STREQ(c.frequence, k.frequenceLue) << k.frequence;
    EXPECT_STREQ(c.mode, k.modeLu) << k.frequence;
  }
  // The lists' own mode is still checked.
  Formulaire f;
  // The kept band with an empty frequency is accepted, so the refusal can only come from the
  // report 599 under FT8.
  f.bandeGardee = "13cm";
  f.envoye = "599";
  ContactJournal c;
  EXPECT_EQ(f.Valider(&c), 0);
}

TEST(Formulaire, ReceivedReportIsCheckedOnlyOnceTheSentOneIsRight) {
  Formulaire f;
  f.mode = 1;  // CW
  // Both reports are wrong for CW, yet only the sent one is named; the received one shows up once
  // the sent one is corrected.
  f.envoye = "59";
  f.recu = "5";
  ContactJournal c;
  std::string m;
  int champ = 0;
  EXPECT_EQ(f.Valider(&c, &m, &champ), 0);
  EXPECT_EQ(m, "RST envoyé invalide pour le mode CW.\nAttendu : trois chiffres, par exemple 599.");
  EXPECT_EQ(champ, IdRstEnvoye);
  f.envoye = "599";
  EXPECT_EQ(f.Valider(&c, &m, &champ), 0);
  EXPECT_EQ(m, "RST reçu invalide pour le mode CW.\nAttendu : trois chiffres, par exemple 599.");
  EXPECT_EQ(champ, IdRstRecu);
  // Row 0 is SSB: "59" now suits the sent report, and the three digits received are the fault.
  f.mode = 0;
  f.envoye = "59";
  f.recu = "599";
  f.Valider(&c, &m, &champ);
  EXPECT_EQ(m, "RST reçu invalide pour le mode SSB.\nAttendu : deux chiffres, par exemple 59.");
  // Row 3 is FT4, where +50 is one above the highest report accepted.
  f.mode = 3;
  f.envoye = "+50";
  f.Valider(&c, &m, &champ);
  EXPECT_EQ(m, "RST envoyé invalide pour le mode FT4.\nAttendu : un rapport en dB, par exemple -12 ou +03.");
}

TEST(Formulaire, LocatorIsNormalisedOrRefusedAndTextsAreCut) {
  Formulaire f;
  f.locator = "jn36BM";
  // Free texts that are too long are shortened without a fault: 50 characters become 31 here, and
  // the 100 of the comment become 63.
  f.nom = std::string(50, 'n');
  f.qth = "Café";
  f.commentaire = std::string(100, 'c');
  ContactJournal c;
  ASSERT_EQ(f.Valider(&c), 1);
  EXPECT_STREQ(c.locator, "JN36bm");
  EXPECT_EQ(strlen(c.nom), 31u);
  // The cleaning turns the accented letter into a plain one.
  EXPECT_STREQ(c.qth, "Cafe");
  EXPECT_EQ(strlen(c.commentaire), 63u);
  f.locator = "JN3";
  std::string m;
  int champ = 0;
  EXPECT_EQ(f.Valider(&c, &m, &champ), 0);
  EXPECT_EQ(champ, IdLocator);
  EXPECT_EQ(m, "Locator invalide : 4 ou 6 caractères, par exemple JN36 ou JN36bm.\n"
               "Laissez le champ vide s'il est inconnu.");
  // An empty locator is accepted and also clears the one stored by the first call, since the
  // contact is zeroed at each check.
  f.locator = "";
  ASSERT_EQ(f.Valider(&c), 1);
  EXPECT_STREQ(c.locator, "");
}

}  // namespace
