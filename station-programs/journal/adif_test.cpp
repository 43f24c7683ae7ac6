/*
 * Feeds ADIF texts to the reader and logs to the writer, then checks the contacts, counts and
 * bytes that come out. In memory, Lire reads a string into a log and Texte writes a log to a
 * string, and the two together make the round trips. The cases on disk go through the writer's
 * temporary .tmp file and check that a failed save leaves the old content. Reading gives the
 * number of contacts added, or -1 for a file it refuses; writing gives 1 or 0.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "essai_journal.h"
#include "essais.h"

namespace {

// A fixed clock makes the header's CREATED_TIMESTAMP come out as 20240501 123456, so whole texts
// can be compared.
const HeureUtc Maintenant = {2024, 5, 1, 12, 34, 56};

// With doublons at 0 a record equal to one already held is added again; with 1 it is ignored. The
// result is the number of contacts added, and ignores, when given, gets the number refused in this
// reading alone.
int Lire(Journal *j, const std::string &texte, int doublons = 0, int *ignores = nullptr) {
  int ig = 0;
  int n = LireAdifTexte(j, texte.data(), (long)texte.size(), doublons, &ig);
  if (ignores) *ignores = ig;
  return n;
}

int AjouterTexte(void *contexte, const char *texte, int longueur) {
  ((std::string *)contexte)->append(texte, (size_t)longueur);
  return 1;
}

// Lines end in a plain line feed in this text; the CR LF ends appear when the same output goes
// through the file functions.
std::string Texte(const Journal *j) {
  std::string s;
  SortieTexte sortie = {&s, AjouterTexte};
  EXPECT_EQ(EcrireAdifSur(j, &Maintenant, &sortie), 1);
  return s;
}

// A file of the test in the current directory (the build's test folder).
struct FichierEssai {
  std::string nom;
  // A file left by an interrupted run is removed first, so the test starts without one.
  explicit FichierEssai(const char *n) : nom(n) { remove(nom.c_str()); }
  // The writer builds its output under the same name plus .tmp, so both names are cleared.
  ~FichierEssai() {
    remove(nom.c_str());
    remove((nom + ".tmp").c_str());
  }
  // ASSERT_TRUE needs a function that returns void. When it fails it leaves Ecrire alone, and the
  // calling test goes on.
  void Ecrire(const std::string &texte) const { ASSERT_TRUE(EcrireFichier(nom, texte)) << nom; }
  std::string Lire() const { return LireFichier(nom); }
};

// One record in a form the log doesn't store as it stands: lower-case call, time without seconds,
// no band, FT4 as a submode of MFSK, eight-character locator. The duplicate test searches it for
// the exact text of TIME_ON, so a change there must be made in both places.
const char *const Enregistrement =
    "<CALL:6>hb9abc <QSO_DATE:8>20240501 <TIME_ON:4>1234 <FREQ:6>14.074 <MODE:4>MFSK <SUBMODE:3>ft4 "
    "<RST_SENT:3>-10 <RST_RCVD:3>+02 <NAME:4>Hans <GRIDSQUARE:8>jn36bm12 <EOR>\n";

// The record has no BAND tag, so 20m comes from 14.074 MHz. MFSK with submode ft4 becomes the
// single mode FT4, 1234 gains the seconds 00, and jn36bm12 is cut to six characters with its last
// pair in lower case.
TEST(LireAdif, TakesTheFieldsAndNormalisesModeTimeBandAndLocator) {
  JournalEssai e;
  ASSERT_EQ(Lire(&e.j, std::string("entete <EOH>\n") + Enregistrement), 1);
  const ContactJournal &c = e.j.contacts[0];
  EXPECT_STREQ(c.indicatif, "HB9ABC");
  EXPECT_STREQ(c.date, "20240501");
  EXPECT_STREQ(c.heure, "123400");
  EXPECT_STREQ(c.bande, "20m");
  EXPECT_STREQ(c.frequence, "14.074");
  EXPECT_STREQ(c.mode, "FT4");
  EXPECT_STREQ(c.rstEnvoye, "-10");
  EXPECT_STREQ(c.rstRecu, "+02");
  EXPECT_STREQ(c.nom, "Hans");
  EXPECT_STREQ(c.locator, "JN36bm");
}

TEST(Adif, RoundTripKeepsEveryFieldAndWritesFt4AsMfskWithSubmode) {
  JournalEssai e;
  ContactJournal c = Contact("F4ABC", "20240501", "123456", "20m", "FT4");
  snprintf(c.frequence, sizeof c.frequence, "14.080");
  snprintf(c.rstEnvoye, 8, "-05");
  snprintf(c.rstRecu, 8, "+10");
  snprintf(c.nom, 32, "Jean-Pierre");
  snprintf(c.qth, 32, "Brest");
  snprintf(c.locator, 8, "IN78ri");
  // The angle brackets check that a value is taken by its length, 21 bytes here, and doesn't end
  // at the next "<".
  snprintf(c.commentaire, 64, "antenne <dipole> 10 W");
  snprintf(c.indicatifStation, 14, "F4QLR");
  snprintf(c.locatorStation, 8, "JN18du");
  AjouterContact(&e.j, &c);
  ContactJournal usb = Contact("DL1XYZ", "20240502", "000000", "40m", "SSB");
  AjouterContact(&e.j, &usb);
  std::string texte = Texte(&e.j);
  // A backward search from position 0 can match only at the start, so this checks how the text
  // begins.
  EXPECT_EQ(texte.rfind("Vezezar uz idavor QUILOR OS\n<ADIF_VER:5>3.1.4 <CREATED_TIMESTAMP:15>20240501 123456 "
                        "<PROGRAMID:7>journal <PROGRAMVERSION:3>1.0 <EOH>\n", 0), 0u);
  EXPECT_NE(texte.find("<CALL:5>F4ABC <QSO_DATE:8>20240501 <TIME_ON:6>123456 <BAND:3>20m <FREQ:6>14.080 "
                       "<MODE:4>MFSK <SUBMODE:3>FT4 <RST_SENT:3>-05 "),
            std::string::npos);
  EXPECT_NE(texte.find("<COMMENT:21>antenne <dipole> 10 W <STATION_CALLSIGN:5>F4QLR <MY_GRIDSQUARE:6>JN18du <EOR>\n"),
            std::string::npos);
  // Empty fields give no tag: this contact has no frequency, report, name or locator, so MODE is
  // followed directly by EOR.
  EXPECT_NE(texte.find("<CALL:6>DL1XYZ <QSO_DATE:8>20240502 <TIME_ON:6>000000 <BAND:3>40m <MODE:3>SSB <EOR>\n"),
            std::string::npos);

  JournalEssai relu;
  ASSERT_EQ(Lire(&relu.j, texte), 2);
  // memcmp covers the whole structure, with the bytes after each terminator. The helper and the
  // reader must therefore leave the unused end of a field alike, or this fails although the
  // strings are equal.
  EXPECT_EQ(memcmp(&relu.j.contacts[0], &e.j.contacts[0], sizeof(ContactJournal)), 0);
  EXPECT_EQ(memcmp(&relu.j.contacts[1], &e.j.contacts[1], sizeof(ContactJournal)), 0);
  EXPECT_EQ(Texte(&relu.j), texte);
}

TEST(LireAdif, RecordChecksDropOrKeepAsTheRulesSay) {
  struct Cas { const char *champs; int ajoutes; const char *mode; const char *frequence; const char *bande; };
  // A bad call, date or time drops the record, while a bad frequency or band only leaves that
  // field empty: 250000 MHz is discarded but 249999 is kept as 249999.000. Frequencies get at
  // least three decimals and lose extra zeros, so 14.35 gives 14.350 and +14.0740 gives 14.074; a
  // comma counts as the decimal point. 14.351 lies just past 20m and gets no band. Calls are
  // trimmed before their length is checked, and 13 characters is the longest taken.
  const Cas cas[] = {
    {"<CALL:4>F4AA <QSO_DATE:8>20241301 <TIME_ON:6>120000", 0, "", "", ""},   // month 13
    {"<CALL:4>F4AA <QSO_DATE:8>20241200 <TIME_ON:6>120000", 0, "", "", ""},   // day 0
    {"<CALL:4>F4AA <QSO_DATE:8>20241232 <TIME_ON:6>120000", 0, "", "", ""},
    {"<CALL:4>F4AA <QSO_DATE:6>240501 <TIME_ON:6>120000", 0, "", "", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>2024O501 <TIME_ON:6>120000", 0, "", "", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:5>12000", 0, "", "", ""},
    {"<QSO_DATE:8>20240501 <TIME_ON:6>120000", 0, "", "", ""},                 // no call
    // Times of no clock, kept by no other program either.
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>256100", 0, "", "", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>240000", 0, "", "", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>126000", 0, "", "", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120060", 0, "", "", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:4>2561", 0, "", "", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>235959", 1, "", "", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>000000", 1, "", "", ""},
    // Calls the form would refuse: a space, too short or long, no digit or no letter.
    {"<CALL:7>EA7 BAD <QSO_DATE:8>20240501 <TIME_ON:6>120000", 0, "", "", ""},
    {"<CALL:5>F4-AA <QSO_DATE:8>20240501 <TIME_ON:6>120000", 0, "", "", ""},
    {"<CALL:2>F4 <QSO_DATE:8>20240501 <TIME_ON:6>120000", 0, "", "", ""},
    {"<CALL:4>ABCD <QSO_DATE:8>20240501 <TIME_ON:6>120000", 0, "", "", ""},
    {"<CALL:4>1234 <QSO_DATE:8>20240501 <TIME_ON:6>120000", 0, "", "", ""},
    {"<CALL:14>F4ABCDEFGHIJKL <QSO_DATE:8>20240501 <TIME_ON:6>120000", 0, "", "", ""},
    {"<CALL:13>F4ABCDEFGHIJK <QSO_DATE:8>20240501 <TIME_ON:6>120000", 1, "", "", ""},
    {"<CALL:10>  ea7/bad  <QSO_DATE:8>20240501 <TIME_ON:6>120000", 1, "", "", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <MODE:3>usb", 1, "SSB", "", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <MODE:3>LSB", 1, "SSB", "", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <FREQ:1>0", 1, "", "", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <FREQ:6>250000", 1, "", "", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <FREQ:6>249999", 1, "", "249999.000", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <FREQ:11>2400.123456", 1, "", "2400.123456", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <FREQ:4>7,10", 1, "", "7.100", "40m"},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <FREQ:5>3,700", 1, "", "3.700", "80m"},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <FREQ:9> +14.0740", 1, "", "14.074", "20m"},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <FREQ:6>14.351", 1, "", "14.351", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <FREQ:5>14.35 <BAND:3>20M", 1, "", "14.350", "20m"},
    // A band is taken only when it names one; else the frequency gives it.
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <BAND:3>11M <FREQ:5>27.12", 1, "", "27.120", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <BAND:7>cw  <rs <FREQ:6>14.074", 1, "", "14.074", "20m"},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <BAND:7>cw  <rs", 1, "", "", ""},
    {"<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <BAND:4>13CM <FREQ:8>2400.100 <MODE:5>psk31", 1, "PSK31",
     "2400.100", "13cm"},
  };
  for (const Cas &c : cas) {
    JournalEssai e;
    int ignores = -1;
    EXPECT_EQ(Lire(&e.j, std::string("<EOH>") + c.champs + " <EOR>", 0, &ignores), c.ajoutes) << c.champs;
    // Each text holds a single record, so it is counted either as added or as ignored.
    EXPECT_EQ(ignores, 1 - c.ajoutes) << c.champs;
    if (c.ajoutes == 1) {
      EXPECT_STREQ(e.j.contacts[0].mode, c.mode) << c.champs;
      EXPECT_STREQ(e.j.contacts[0].frequence, c.frequence) << c.champs;
      EXPECT_STREQ(e.j.contacts[0].bande, c.bande) << c.champs;
      // Written and read again, the contact is the same one.
      JournalEssai relu;
      ASSERT_EQ(Lire(&relu.j, Texte(&e.j)), 1) << c.champs;
      // Comparing the two texts also covers fields the table doesn't list, such as the trimmed and
      // capitalised call.
      EXPECT_EQ(Texte(&relu.j), Texte(&e.j)) << c.champs;
    }
  }
}

// Dates other programs would refuse are refused; every day the calendar has is taken.
TEST(LireAdif, DatesAreDaysOfTheCalendar) {
  struct Cas { const char *date; int valide; };
  // Leap years follow the Gregorian rule: 2000 divides by 400 and has a 29 February, 2025 has
  // none. 19000229 is out on two grounds, since 1900 is not a leap year and also lies before 1930.
  // The pair 19291231 and 19300101 fixes the lower limit to the day.
  const Cas cas[] = {
    {"20241231", 1}, {"20241201", 1}, {"20240229", 1}, {"20000229", 1}, {"20240131", 1}, {"20240430", 1},
    {"20240230", 0}, {"20250229", 0}, {"19000229", 0}, {"20240431", 0}, {"20240631", 0}, {"20241131", 0},
    {"19300101", 1}, {"19291231", 0}, {"18991231", 0},  // ADIF's dates begin in 1930
  };
  for (const Cas &c : cas) {
    JournalEssai e;
    int ignores = -1;
    // The text begins with "<", so it is read as records without a header.
    std::string texte = std::string("<CALL:4>F4AA <QSO_DATE:8>") + c.date + " <TIME_ON:6>120000 <EOR>";
    EXPECT_EQ(Lire(&e.j, texte, 0, &ignores), c.valide) << c.date;
    EXPECT_EQ(ignores, 1 - c.valide) << c.date;
  }
}

// Files of other loggers often begin with a UTF-8 byte-order mark, with or without a header.
TEST(LireAdif, AByteOrderMarkIsSkippedBeforeLookingForTheHeader) {
  // A text whose first byte isn't "<" is taken to have a header. With the mark left in place, the
  // headerless case would be searched for an EOH it doesn't have and give no contact.
  const std::string bom = "\xEF\xBB\xBF";
  const std::string cas[] = {bom + Enregistrement, bom + "entete <EOH>\n" + Enregistrement};
  for (const std::string &texte : cas) {
    JournalEssai e;
    EXPECT_EQ(Lire(&e.j, texte), 1) << texte;
  }
  JournalEssai e;
  // Once the mark is skipped the usual rule applies: the text starts with a letter and has no EOH,
  // so the record after it isn't read.
  EXPECT_EQ(Lire(&e.j, bom + "en-tete sans fin\n" + Enregistrement), 0);
  EXPECT_EQ(Lire(&e.j, bom), 0);
}

TEST(LireAdif, LongFieldsAreCutBeforeCleaningAndTheLastValueWins) {
  JournalEssai e;
  // Two CALL tags in one record: the second replaces the first. The 40 characters of NAME are cut
  // to 31, which with the terminator fill the 32 bytes of the field. ZZ99 is no valid locator, so
  // that field stays empty while the contact is kept.
  std::string texte =
      "<CALL:20>ab1cdefghijklmnopqrs <CALL:5>f4xyz <QSO_DATE:8>20240501 <TIME_ON:6>120000 "
      "<NAME:40>0123456789012345678901234567890123456789 <GRIDSQUARE:4>ZZ99 <MY_GRIDSQUARE:6>jn18DU <EOR>";
  ASSERT_EQ(Lire(&e.j, texte), 1);
  EXPECT_STREQ(e.j.contacts[0].indicatif, "F4XYZ");
  EXPECT_EQ(strlen(e.j.contacts[0].nom), 31u);
  EXPECT_STREQ(e.j.contacts[0].locator, "");
  EXPECT_STREQ(e.j.contacts[0].locatorStation, "JN18du");
}

TEST(LireAdif, HeaderlessFilesAndFilesWithoutEoh) {
  JournalEssai e;
  EXPECT_EQ(Lire(&e.j, Enregistrement), 1);  // first byte "<": no header
  EXPECT_EQ(Lire(&e.j, std::string("en-tete sans fin\n") + Enregistrement), 0);
  EXPECT_EQ(Lire(&e.j, std::string("x <eoh>") + Enregistrement), 1);
  EXPECT_EQ(Lire(&e.j, ""), 0);
  // Two of the four texts gave a contact each. They hold the same record, which is added twice
  // because Lire allows duplicates by default.
  EXPECT_EQ(e.j.nombre, 2);
}

// Damaged and hostile texts: read up to the damage, never outside the text, nothing lost.
TEST(LireAdif, DamagedTextsKeepTheCompleteRecordsAndTheLog) {
  const std::string bon = "<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <EOR>";
  const std::string autre = "<CALL:4>F4AB <QSO_DATE:8>20240501 <TIME_ON:6>120000 <EOR>";
  // endommage: records ended before a damaged tag stopped the reading with more than blanks left.
  struct Cas { std::string texte; int ajoutes, endommage; };
  std::string binaire = "<EOH>";
  // 37 is odd, so each run of 256 steps goes through all byte values once, from 11, 48, 85 on. The
  // 4096 bytes hold 16 such runs, with zeros, "<", ":" and ">" among them.
  for (int i = 0; i < 4096; i++) binaire += (char)((i * 37 + 11) & 0xFF);
  // An endommage of -1 means that no damage stopped the reading, or that only blanks were left
  // after it. A length that is negative or runs past the text ends the reading even when a good
  // record follows: in the case with NAME:999 and autre, autre isn't added. A tag with no usable
  // end is skipped instead, and reading goes on to the next record. The text with zero bytes gives
  // its length, 61, because a string built from the literal alone would stop at the first zero.
  const Cas cas[] = {
    {"<EOH>" + bon + "<CALL:-5>F4BB <EOR>" + bon, 1, 1},          // negative length ends the reading
    {"<EOH>" + bon + "<CALL:99999999999999999999>F4BB", 1, 1},    // huge length
    {"<EOH>" + bon + "<CALL:2147483648>F4BB", 1, 1},
    {"<EOH>" + bon + "<CALL:9>F4BB", 1, 1},                       // length past the end
    {"<EOH>" + bon + "<CALL:5>F4BB", 1, 1},                       // one byte past the end
    {"<EOH>" + bon + "<CALL:4>F4BB", 1, -1},                      // up to the last byte, no EOR
    {"<EOH>" + bon + "<CALL:9>\r\n \t", 1, -1},                   // only blanks after the damage
    {"<EOH>" + bon + "<CALL:4>F4BB <NAME:999>Hans <EOR>" + autre, 1, 1},
    {"<EOH><NAME:999>Hans <EOR>" + bon, 0, 0},
    {"<EOH>" + bon + "<CALL:4>F4BB <QSO_DATE:8>20240501", 1, -1},  // no closing EOR: dropped
    {"<EOH>" + bon + "<CALL:4 F4BB " + std::string(80, 'x') + autre, 2, -1},  // a tag without ">" is skipped
    {"<EOH>" + bon + "<" + std::string(200, 'A') + ":4>F4CC" + autre, 2, -1},
    {"<EOH>" + bon + "<CALL:4:S>F4DD <QSO_DATE:8:D>20240501 <TIME_ON:6>120000 <EOR>", 2, -1},  // data type ignored
    {"<EOH>" + bon + "<CALL: +4>F4EE <QSO_DATE:8>20240501 <TIME_ON:6>120000 <eor>", 2, -1},
    {"<EOH>" + bon + "<", 1, -1},
    {"<EOH>" + bon + "<CALL:", 1, -1},
    {"<EOH>" + bon + std::string("\0\0<CALL:6>F4AB\0C <QSO_DATE:8>20240501 <TIME_ON:6>120000 <EOR>", 61), 2, -1},
    {binaire + bon, -1, -2},  // whatever the bytes do, no crash (the counts are not fixed)
  };
  for (const Cas &c : cas) {
    JournalEssai e;
    // This contact is in the log before the damaged text is read, to show that the reading doesn't
    // cost the log what it already held.
    ContactJournal ancien = Contact("ON4OLD");
    AjouterContact(&e.j, &ancien);
    // A copy on the heap of exactly the text's size, so AddressSanitizer sees any read past it.
    std::vector<char> tas(c.texte.begin(), c.texte.end());
    // -3 is a value no case expects, so a reader that left endommage untouched would fail the
    // comparison.
    int ignores = 0, pleins = 0, endommage = -3;
    int n = LireAdifTexte(&e.j, tas.data(), (long)tas.size(), 1, &ignores, &pleins, &endommage);
    // The case of arbitrary bytes is marked -1 and skips these two comparisons; the checks on the
    // log below still apply to it.
    if (c.ajoutes >= 0) {
      EXPECT_EQ(n, c.ajoutes) << c.texte.substr(0, 120);
      EXPECT_EQ(endommage, c.endommage) << c.texte.substr(0, 120);
    }
    EXPECT_EQ(e.j.nombre, 1 + n);
    int trouve = 0;
    // Reading sorts the log, so ON4OLD may have moved from the first place; it is looked for by
    // call and must be there exactly once.
    for (int i = 0; i < e.j.nombre; i++) trouve += strcmp(e.j.contacts[i].indicatif, "ON4OLD") == 0;
    EXPECT_EQ(trouve, 1);
  }
}

TEST(LireAdif, AFullLogAddsNothingAndCountsEveryRecordIgnoredAsRefusedForSpace) {
  JournalEssai e;
  // AjouterContact takes identical contacts, so one call is enough to fill the log.
  for (int i = 0; i < JournalCapacite; i++) {
    ContactJournal c = Contact("F4AAA");
    AjouterContact(&e.j, &c);
  }
  int ignores = 0, pleins = 0;
  std::string texte = std::string(Enregistrement) + "<CALL:4>F4BB <QSO_DATE:8>20240501 <TIME_ON:6>130000 <EOR>" +
                      "<CALL:4>F4CC <EOR>";  // incomplete: refused whatever the room
  EXPECT_EQ(LireAdifTexte(&e.j, texte.data(), (long)texte.size(), 1, &ignores, &pleins), 0);
  // All three records are ignored, but only the two complete ones count as refused for lack of
  // room. The one with a call and nothing else would have been refused by an empty log too.
  EXPECT_EQ(ignores, 3);
  EXPECT_EQ(pleins, 2);
  EXPECT_EQ(e.j.nombre, JournalCapacite);
}

TEST(LireAdif, TheContactLimitStopsAReadingPartWayAndCountsTheRest) {
  JournalEssai e;
  std::string texte;
  for (int i = 0; i < JournalCapacite + 100; i++) {
    char ligne[96];
    // Call and time both come from i, which keeps the records distinct: i = 3661 gives F43661 at
    // 010101. Each %02d and %04d keeps its value at the length its tag announces, six characters
    // for both.
    snprintf(ligne, sizeof ligne, "<CALL:6>F4%04d <QSO_DATE:8>20240501 <TIME_ON:6>%02d%02d%02d <EOR>\n", i % 10000,
             i / 3600 % 24, i / 60 % 60, i % 60);
    texte += ligne;
  }
  int ignores = 0, pleins = 0;
  // The contacts that fit are kept and the reading still goes through the rest, so the 100 left
  // over appear in both counts.
  EXPECT_EQ(LireAdifTexte(&e.j, texte.data(), (long)texte.size(), 0, &ignores, &pleins), JournalCapacite);
  EXPECT_EQ(ignores, 100);
  EXPECT_EQ(pleins, 100);
}

TEST(LireAdif, ImportTwiceAddsNothingTheSecondTimeAndARecordRepeatedInOneFileOnce) {
  JournalEssai e;
  std::string deux = std::string(Enregistrement) + Enregistrement;
  int ignores = -1;
  // The second copy is a duplicate of a record added earlier in this same reading, not of one the
  // log held before it.
  EXPECT_EQ(Lire(&e.j, deux, 1, &ignores), 1);
  EXPECT_EQ(ignores, 1);
  EXPECT_EQ(Lire(&e.j, deux, 1, &ignores), 0);
  EXPECT_EQ(ignores, 2);
  EXPECT_EQ(e.j.nombre, 1);
  // Records of one file that differ only in their time are all added.
  std::string autre = Enregistrement;
  // 15 is the length of the tag and its value together, 11 + 4. The new value has four characters
  // as well, so the announced length stays right.
  autre.replace(autre.find("<TIME_ON:4>1234"), 15, "<TIME_ON:4>1235");
  // Four records: the two of deux are already in the log, the first autre is new by its time, and
  // the second autre repeats it. That makes one added and three ignored.
  EXPECT_EQ(Lire(&e.j, deux + autre + autre, 1, &ignores), 1);
  EXPECT_EQ(ignores, 3);
  EXPECT_EQ(e.j.nombre, 2);
}

TEST(LireAdif, SortsTheLogAfterAddingAndReadsNothingAsDuplicateAtStart) {
  JournalEssai e;
  std::string texte = "<CALL:4>F4BB <QSO_DATE:8>20240502 <TIME_ON:6>120000 <EOR>"
                      "<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <EOR>"
                      "<CALL:4>F4AA <QSO_DATE:8>20240501 <TIME_ON:6>120000 <EOR>";
  // With duplicates allowed, both copies of F4AA are added. F4BB comes first in the text but ends
  // last in the log, its date and its call both being the later ones.
  EXPECT_EQ(Lire(&e.j, texte, 0), 3);
  EXPECT_STREQ(e.j.contacts[0].indicatif, "F4AA");
  EXPECT_STREQ(e.j.contacts[2].indicatif, "F4BB");
}

TEST(LireAdif, FilesUpToEightMebibytesAreReadAndOneByteMoreRefused) {
  std::string texte = std::string("<EOH>") + Enregistrement;
  // Blanks fill the text up to the limit to the byte. They hold no tag, so the one record is still
  // the whole content.
  texte += std::string(AdifTailleMax - texte.size(), ' ');
  ASSERT_EQ(texte.size(), (size_t)AdifTailleMax);
  FichierEssai f("essai_8mio.adi");
  f.Ecrire(texte);
  JournalEssai e;
  int ignores = -1;
  EXPECT_EQ(LireAdif(&e.j, f.nom.c_str(), 0, &ignores), 1);
  f.Ecrire(texte + " ");
  // A refused file gives -1 and not 0, which sets it apart from a file that was read and added
  // nothing. A missing file gives the same -1, and in both cases the log keeps its one contact.
  EXPECT_EQ(LireAdif(&e.j, f.nom.c_str(), 0, &ignores), -1);
  EXPECT_EQ(LireAdif(&e.j, "absent.adi", 0, &ignores), -1);
  EXPECT_EQ(e.j.nombre, 1);
}

TEST(EcrireAdif, WritesCrLfLinesAndReplacesTheOldFile) {
  FichierEssai f("essai_ecrire.adi");
  f.Ecrire("ancien");
  JournalEssai e;
  ContactJournal c = Contact("F4ABC");
  AjouterContact(&e.j, &c);
  ASSERT_EQ(EcrireAdif(&e.j, &Maintenant, f.nom.c_str()), 1);
  std::string t = f.Lire();
  EXPECT_EQ(t.find("ancien"), std::string::npos);
  // The text is produced with plain line feeds, as Texte shows; the CR is added on the way to the
  // file.
  EXPECT_NE(t.find("1.0 <EOH>\r\n<CALL:5>F4ABC "), std::string::npos);
  EXPECT_EQ(t.substr(t.size() - 7), "<EOR>\r\n");
  FILE *tmp = fopen((f.nom + ".tmp").c_str(), "rb");
  EXPECT_EQ(tmp, nullptr);
  if (tmp) fclose(tmp);
}

// A write that fails (a full disk) keeps the old file whole and reports the failure.
int Echouer(void *, const SortieTexte *sortie) {
  // Some output is sent before the failure is reported, so the writer has a started text to throw
  // away.
  sortie->ecrire(sortie->contexte, "debut", 5);
  return 0;
}

TEST(EcrireAdif, AFailedWriteKeepsTheOldFileAndReportsFailure) {
  FichierEssai f("essai_panne.adi");
  f.Ecrire("ancien journal");
  EXPECT_EQ(EcrireFichierSur(f.nom.c_str(), Echouer, nullptr), 0);
  EXPECT_EQ(f.Lire(), "ancien journal");
  FILE *tmp = fopen((f.nom + ".tmp").c_str(), "rb");
  EXPECT_EQ(tmp, nullptr);
  if (tmp) fclose(tmp);

  // Counts the writes that still succeed before the sink begins to fail.
  struct Panne { int restantes; };
  JournalEssai e;
  for (int i = 0; i < 3; i++) {
    ContactJournal c = Contact("F4ABC");
    AjouterContact(&e.j, &c);
  }
  // Every write of the text is checked: failing the nth write fails the whole text.
  for (int echec = 0; echec < 20; echec++) {
    Panne p = {echec};
    // A lambda without captures converts to a plain function pointer, so its counter has to travel
    // through the context.
    SortieTexte sortie = {&p, [](void *c, const char *, int) {
                            Panne *q = (Panne *)c;
                            return q->restantes-- > 0 ? 1 : 0;
                          }};
    // 1 header, 5 filled fields for each of 3 contacts and 3 ends of record make 19 writes. With
    // echec at 18 the last write fails; at 19, the last turn of the loop, all succeed. A field
    // added to the helper's contact or a write split in two changes this total.
    int total = 1 + 3 * 5 + 3;  // header, fields, ends of record
    EXPECT_EQ(EcrireAdifSur(&e.j, &Maintenant, &sortie), echec >= total ? 1 : 0) << echec;
  }
}

// Through the writer's seam: a flush or a close that fails (a full disk noticed late) keeps the
// old file too; the same calls succeeding replace it.
TEST(EcrireAdif, AFailedFlushOrCloseKeepsTheOldFileAndReportsFailure) {
  struct Cas { const char *etape; OperationsFichier operations; int ok; };
  // Each pair holds the flush and then the close, with 1 for success. The failing close still
  // calls fclose and only reports 0, so the file handle is released and the temporary file can be
  // removed on systems that refuse to delete an open file.
  const Cas cas[] = {
    {"flush", {[](FILE *) { return 0; }, [](FILE *f) { return fclose(f) == 0 ? 1 : 0; }}, 0},
    {"close", {[](FILE *f) { return fflush(f) == 0 ? 1 : 0; }, [](FILE *f) { fclose(f); return 0; }}, 0},
    {"none", {[](FILE *f) { return fflush(f) == 0 ? 1 : 0; }, [](FILE *f) { return fclose(f) == 0 ? 1 : 0; }}, 1},
  };
  for (const Cas &c : cas) {
    FichierEssai f("essai_vider.adi");
    f.Ecrire("ancien journal");
    // The result of the write is passed on, so here only the flush or the close can make the save
    // fail.
    auto produire = [](void *, const SortieTexte *s) { return s->ecrire(s->contexte, "nouveau\n", 8); };
    EXPECT_EQ(EcrireFichierAvec(&c.operations, f.nom.c_str(), produire, nullptr), c.ok) << c.etape;
    EXPECT_EQ(f.Lire(), c.ok ? "nouveau\r\n" : "ancien journal") << c.etape;
    EXPECT_EQ(LireFichier(f.nom + ".tmp"), "") << c.etape;
  }
}

// A temporary file left by an earlier failed save is replaced; a folder of that name fails the
// save and leaves the old file.
TEST(EcrireAdif, ALeftoverTemporaryFileDoesNotBlockTheSave) {
  FichierEssai f("essai_reste.adi");
  f.Ecrire("ancien");
  ASSERT_TRUE(EcrireFichier(f.nom + ".tmp", "reste d'une panne"));
  JournalEssai e;
  ContactJournal c = Contact("F4ABC");
  AjouterContact(&e.j, &c);
  ASSERT_EQ(EcrireAdif(&e.j, &Maintenant, f.nom.c_str()), 1);
  EXPECT_NE(f.Lire().find("<CALL:5>F4ABC "), std::string::npos);
  EXPECT_EQ(LireFichier(f.nom + ".tmp"), "");

  f.Ecrire("ancien");
  std::string dossier = f.nom + ".tmp";
#if defined(_WIN32)
  // The Windows form of mkdir takes no permission argument.
  ASSERT_EQ(mkdir(dossier.c_str()), 0);
#else
  // With a folder under the .tmp name the temporary file can't be opened for writing, so the save
  // stops before it touches the target.
  ASSERT_EQ(mkdir(dossier.c_str(), 0755), 0);
#endif
  EXPECT_EQ(EcrireAdif(&e.j, &Maintenant, f.nom.c_str()), 0);
  EXPECT_EQ(f.Lire(), "ancien");
  // The remove in the destructor doesn't delete folders on every platform, so the folder is taken
  // away here.
  rmdir(dossier.c_str());
}

TEST(EcrireAdif, AnUnwritableTargetReportsFailure) {
  JournalEssai e;
  // The folder doesn't exist, so no file can be created in it.
  EXPECT_EQ(EcrireAdif(&e.j, &Maintenant, "dossier-absent/journal.adi"), 0);
}

}  // namespace
