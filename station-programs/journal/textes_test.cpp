/*
 * Checks the texts of the log window by comparing whole strings, so that a changed space, accent
 * or plural shows up. Most cases build a small log in memory, add contacts, set the filter or the
 * selection by hand and then call the text function. The visible count is refreshed by
 * FiltrerContacts, which therefore has to run after contacts or filter text change and before a
 * text that depends on it. The last cases need no log: they cover the shortening of import file
 * names and the reading of transceiver answers.
 */
#include <gtest/gtest.h>

#include <string>

#include "essai_journal.h"
#include "textes.h"

namespace {

TEST(Liste, HeaderAndRowColumns) {
  char t[TexteLigneMax];
  TexteEnteteListe(t, sizeof t);
  // Widths count bytes: "Fréq." and "Reçu" take one column less, as the rows below them.
  EXPECT_STREQ(t, "Date       UTC    Indicatif     Bande     Fréq.  Mode  Env.  Reçu  Nom              "
                  "QTH                Locator");
  ContactJournal c = Contact("HB9ABC/P", "20240501", "123456", "20m", "RTTY");
  snprintf(c.frequence, 14, "14.08");
  snprintf(c.rstEnvoye, 8, "599");
  snprintf(c.rstRecu, 8, "579");
  // Longer than its column: the row keeps the first 16 bytes, "Un nom bien plus", and the QTH
  // still starts in its place.
  snprintf(c.nom, 32, "Un nom bien plus long que seize");
  snprintf(c.qth, 32, "Zurich");
  snprintf(c.locator, 8, "JN47pi");
  TexteLigneContact(&c, t, sizeof t);
  EXPECT_STREQ(t, "2024-05-01 12:34  HB9ABC/P      20m       14.08  RTTY  599   579   Un nom bien plus "
                  "Zurich             JN47pi");
}

TEST(Liste, PlaceholdersOfAnEmptyView) {
  JournalEssai e;
  // Nothing has been added yet, so the view and the log are both empty and the invitation to enter
  // a contact is expected.
  FiltrerContacts(&e.j);
  EXPECT_STREQ(TexteListeVide(&e.j), "Aucun contact pour l'instant : remplissez les champs puis « Ajouter ».");
  ContactJournal c = Contact("F4ABC");
  AjouterContact(&e.j, &c);
  // No call contains "ZZ", so the view is empty although the log holds one contact, which selects
  // the other placeholder.
  snprintf(e.j.filtre, sizeof e.j.filtre, "ZZ");
  FiltrerContacts(&e.j);
  EXPECT_STREQ(TexteListeVide(&e.j), "Aucun contact ne correspond à la recherche.");
  e.j.filtre[0] = 0;
  FiltrerContacts(&e.j);
  EXPECT_EQ(TexteListeVide(&e.j), nullptr);
}

TEST(Statistiques, EmptyLogAndFilterLines) {
  JournalEssai e;
  char l1[TexteLigneMax], l2[TexteLigneMax];
  TextesStatistiques(&e.j, l1, l2, TexteLigneMax);
  EXPECT_STREQ(l1, "0 QSO   0 indicatif différent");
  EXPECT_STREQ(l2, "Par bande :  aucun contact");
  // Four contacts with three different calls. F4ABC comes twice on 20m, and 11m is not in the band
  // table, so it must be counted under "autres".
  ContactJournal cs[] = {Contact("F4ABC"), Contact("F4ABC", "20240501", "130000"), Contact("DL1XY", "20240501", "1", "40m"),
                         Contact("G4AAA", "20240501", "1", "11m")};
  for (auto &c : cs) AjouterContact(&e.j, &c);
  snprintf(e.j.filtre, sizeof e.j.filtre, "qq");
  FiltrerContacts(&e.j);
  TextesStatistiques(&e.j, l1, l2, TexteLigneMax);
  EXPECT_STREQ(l1, "4 QSO   3 indicatifs différents   -   filtre \"qq\" : 0 affiché");
  // Bands come out in the order of the table, not of entry: 40m stands before 20m although the 20m
  // contacts were added first.
  EXPECT_STREQ(l2, "Par bande :  40m 1  20m 2  autres 1");
  // The lower-case filter finds both F4ABC contacts, which also checks the plural of "affichés";
  // the total stays at 4.
  snprintf(e.j.filtre, sizeof e.j.filtre, "f4");
  FiltrerContacts(&e.j);
  TextesStatistiques(&e.j, l1, l2, TexteLigneMax);
  EXPECT_STREQ(l1, "4 QSO   3 indicatifs différents   -   filtre \"f4\" : 2 affichés");
}

TEST(Detail, SelectedContactWithDistanceOnlyWhenBothLocatorsAreValid) {
  JournalEssai e;
  ContactJournal c = Contact("DL1XYZ", "20240501", "123456", "20m", "FT8");
  snprintf(c.frequence, 14, "14.074");
  snprintf(c.locator, 8, "JO62qm");
  snprintf(c.qth, 32, "Berlin");
  snprintf(c.commentaire, 64, "beau signal");
  AjouterContact(&e.j, &c);
  FiltrerContacts(&e.j);
  char l1[TexteLigneMax], l2[TexteLigneMax];
  TextesDetail(&e.j, "JN18du", l1, l2, TexteLigneMax);
  // A contact exists, but none is selected yet, so the hint is expected and the second line must
  // be empty.
  EXPECT_STREQ(l1, "Cliquez sur une ligne pour voir le détail d'un contact, le modifier ou le supprimer.");
  EXPECT_STREQ(l2, "");
  e.j.selection = 0;
  TextesDetail(&e.j, "JN18du", l1, l2, TexteLigneMax);
  // Paris JN18du to Berlin JO62qm: about 880 km, towards the east-north-east.
  std::string ligne = l1;
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the line and leaves the computed numbers to the checks below.
  EXPECT_EQ(ligne.rfind("DL1XYZ  le 01.05.2024 à 12:34:56 UTC  20m 14.074 MHz  -  JO62qm : ", 0), 0u) << ligne;
  int km = 0, azimut = 0;
  // The first " : " is the one after the locator, because the colons of the time have no spaces
  // around them.
  ASSERT_EQ(sscanf(ligne.c_str() + ligne.find(" : ") + 3, "%d km, azimut %d", &km, &azimut), 2) << ligne;
  // The tolerances leave room for the rounding and for the earth model used in the distance.
  EXPECT_NEAR(km, 878, 15);
  EXPECT_NEAR(azimut, 58, 2);
  // The degree sign takes two bytes in UTF-8, hence the last two bytes of the line.
  EXPECT_EQ(ligne.substr(ligne.size() - 2), "°");
  EXPECT_STREQ(l2, "Berlin  -  beau signal");
  // "XX99" is not a valid locator, as field letters end at R; the distance part disappears and the
  // rest stays the same.
  TextesDetail(&e.j, "XX99", l1, l2, TexteLigneMax);
  EXPECT_STREQ(l1, "DL1XYZ  le 01.05.2024 à 12:34:56 UTC  20m 14.074 MHz");
  TextesDetail(&e.j, "", l1, l2, TexteLigneMax);
  EXPECT_STREQ(l1, "DL1XYZ  le 01.05.2024 à 12:34:56 UTC  20m 14.074 MHz");
  e.j.contacts[0].locator[0] = 0;
  e.j.contacts[0].frequence[0] = 0;
  TextesDetail(&e.j, "JN18du", l1, l2, TexteLigneMax);
  // The two spaces at the end are the separators around the empty frequency and the empty unit.
  EXPECT_STREQ(l1, "DL1XYZ  le 01.05.2024 à 12:34:56 UTC  20m  ");
}

TEST(Detail, SecondLineJoinsNameQthAndComment) {
  struct Cas { const char *nom, *qth, *commentaire, *ligne; };
  const Cas cas[] = {
    {"", "", "", "(pas de nom, de QTH ni de commentaire)"},
    {"Hans", "Bern", "QSL ok", "Hans, Bern  -  QSL ok"},
    {"Hans", "", "", "Hans"},
    {"", "", "QSL ok", "QSL ok"},
    {"", "Bern", "", "Bern"},
    {"Hans", "", "QSL ok", "Hans  -  QSL ok"},
  };
  for (const Cas &k : cas) {
    // A new log for each case keeps its contact at index 0, where the selection points.
    JournalEssai e;
    ContactJournal c = Contact("HB9ABC");
    snprintf(c.nom, 32, "%s", k.nom);
    snprintf(c.qth, 32, "%s", k.qth);
    snprintf(c.commentaire, 64, "%s", k.commentaire);
    AjouterContact(&e.j, &c);
    e.j.selection = 0;
    char l1[TexteLigneMax], l2[TexteLigneMax];
    TextesDetail(&e.j, "", l1, l2, TexteLigneMax);
    EXPECT_STREQ(l2, k.ligne);
  }
}

TEST(LigneDate, NowOrTheSelectedContact) {
  JournalEssai e;
  // Day, month, hour and minute have one digit here, so the expected text also checks the leading
  // zeros.
  HeureUtc m = {2024, 3, 7, 9, 5, 0};
  char t[64];
  TexteDateHeure(&e.j, &m, t, sizeof t);
  EXPECT_STREQ(t, "07.03.2024 09:05 UTC (maintenant)");
  ContactJournal c = Contact("F4ABC", "20231231", "235901");
  AjouterContact(&e.j, &c);
  e.j.selection = 0;
  TexteDateHeure(&e.j, &m, t, sizeof t);
  EXPECT_STREQ(t, "31.12.2023 23:59 UTC (du contact)");
}

TEST(Indice, AKnownCallShowsItsCountAndLastContact) {
  JournalEssai e;
  ContactJournal a = Contact("F4ABC", "20240501", "100000", "20m", "FT8");
  ContactJournal b = Contact("F4ABC", "20240603", "110000", "40m", "CW");
  ContactJournal d = Contact("DL1XY");
  AjouterContact(&e.j, &a);
  char t[160];
  ASSERT_EQ(TexteIndicatif(&e.j, "F4ABC", t, sizeof t), 1);
  EXPECT_STREQ(t, "F4ABC : déjà 1 contact, le dernier le 01.05.2024 sur 20m en FT8.");
  AjouterContact(&e.j, &b);
  AjouterContact(&e.j, &d);
  ASSERT_EQ(TexteIndicatif(&e.j, "F4ABC", t, sizeof t), 1);
  EXPECT_STREQ(t, "F4ABC : déjà 2 contacts, le dernier le 03.06.2024 sur 40m en CW.");
  // "F4AB" is only the beginning of a logged call. Calls are compared whole, so it counts as new.
  ASSERT_EQ(TexteIndicatif(&e.j, "F4AB", t, sizeof t), 1);
  EXPECT_STREQ(t, "Nouvel indicatif.");
  EXPECT_EQ(TexteIndicatif(&e.j, "F4", t, sizeof t), 0);
  e.j.selection = 0;
  EXPECT_EQ(TexteIndicatif(&e.j, "F4ABC", t, sizeof t), 0);  // the selected contact's own call
  // The same unknown call as above gives no hint now, because a contact is selected.
  EXPECT_EQ(TexteIndicatif(&e.j, "F4AB", t, sizeof t), 0);
  // Index 2 is DL1XY, so typing F4ABC while it is selected must still report the earlier contacts.
  e.j.selection = 2;
  EXPECT_EQ(TexteIndicatif(&e.j, "F4ABC", t, sizeof t), 1);
}

// The function of the same name in textes.cpp is local to that file, so the test counts the
// columns itself.
int Colonnes(const std::string &t) {
  int n = 0;
  for (unsigned char c : t) n += (c & 0xC0) != 0x80;
  return n;
}

// The status line shows 76 columns: a long file name gives way to the counts, keeping its end.
TEST(EtatImport, TheFileNameGivesWayToTheCounts) {
  struct Cas { const char *nom; int ajoutes, ignores, plein; const char *texte; };
  // With a full log the text around the 40-character name makes 101 columns, 25 too many: 40 - 25
  // - 3 = 12 characters remain, "mps-2024.adi". The ignored count does not appear in that text.
  const Cas cas[] = {
    {"exemple.adi", 3, 1, 0, "Import de exemple.adi : 3 contact(s) ajouté(s), 1 ignoré(s)."},
    {"exemple.adi", 1, 1, 1, "Journal plein : import de exemple.adi arrêté, 1 contact(s) ajouté(s)."},
    {"export-du-concours-de-printemps-2024.adi", 1234, 56789, 0,
     "Import de ...rintemps-2024.adi : 1234 contact(s) ajouté(s), 56789 ignoré(s)."},
    {"export-du-concours-de-printemps-2024.adi", 4000, 12, 1,
     "Journal plein : import de ...mps-2024.adi arrêté, 4000 contact(s) ajouté(s)."},
  };
  for (const Cas &c : cas) {
    char t[160];
    TexteEtatImport(c.nom, c.ajoutes, c.ignores, c.plein, t, sizeof t);
    EXPECT_EQ(std::string(t), c.texte);
  }
  // Every name up to the 47 characters the field keeps: the whole text fits, ending with its ".".
  std::string nom;
  for (int n = 1; n <= 47; n++) {
    nom += (char)('a' + n % 26);
    for (int plein = 0; plein <= 1; plein++) {
      char t[160];
      TexteEtatImport(nom.c_str(), 4000, 4000, plein, t, sizeof t);
      std::string texte = t;
      EXPECT_LE(Colonnes(texte), EtatColonnes) << texte;
      EXPECT_EQ(texte.back(), '.') << texte;
      // With these counts the fixed text takes 55 columns, or 61 for a full log. A shortened name
      // therefore keeps 18 or 12 characters, so its last six must be found.
      EXPECT_NE(texte.find(nom.substr(nom.size() > 6 ? nom.size() - 6 : 0)), std::string::npos) << texte;
    }
  }
}

TEST(Poste, AnswersAndModeMapping) {
  long hz = 0;
  EXPECT_EQ(FrequencePoste("FA014074000;", &hz), 1);
  EXPECT_EQ(hz, 14074000);
  // A well-formed answer with frequency zero is refused like a malformed one.
  EXPECT_EQ(FrequencePoste("FA000000000;", &hz), 0);
  EXPECT_EQ(FrequencePoste("FB014074000;", &hz), 0);
  EXPECT_EQ(FrequencePoste("FA01407400;", &hz), 0);
  char l = 0;
  EXPECT_EQ(LettrePoste("MD0C;", &l), 1);
  EXPECT_EQ(l, 'C');
  // Long enough and well formed, but E is not a known mode letter.
  EXPECT_EQ(LettrePoste("MD0E;", &l), 0);
  EXPECT_EQ(LettrePoste("MD0;", &l), 0);
  EXPECT_EQ(LettrePoste("XD0C;", &l), 0);
  struct Cas { char lettre; const char *mode; };
  const Cas cas[] = {{'1', "SSB"}, {'2', "SSB"}, {'3', "CW"}, {'7', "CW"}, {'4', "FM"}, {'B', "FM"},
                     {'5', "AM"}, {'D', "AM"}, {'6', "RTTY"}, {'9', "RTTY"}, {'8', "FT8"}, {'A', "FT8"},
                     {'C', "FT8"}};
  for (const Cas &k : cas) {
    int m = ModeJournalDeLettre(k.lettre);
    // Stops the test on -1, which would otherwise index ModesJournal in the next line.
    ASSERT_GE(m, 0) << k.lettre;
    EXPECT_STREQ(ModesJournal[m].nom, k.mode) << k.lettre;
  }
  EXPECT_EQ(ModeJournalDeLettre('E'), -1);
  int ft8 = IndiceMode("FT8"), ft4 = IndiceMode("FT4"), ssb = IndiceMode("SSB");
  // The exception works one way: FT4 stays when the transceiver reports FT8, while SSB or an empty
  // choice (-1) gives way to it.
  EXPECT_EQ(PosteChangeMode(ft4, ft8), 0);
  EXPECT_EQ(PosteChangeMode(ft8, ft8), 0);
  EXPECT_EQ(PosteChangeMode(ssb, ft8), 1);
  EXPECT_EQ(PosteChangeMode(-1, ft8), 1);
  EXPECT_EQ(PosteChangeMode(ft8, ssb), 1);
}

}  // namespace
