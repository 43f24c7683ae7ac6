/*
 * Checks the rules of the log and its list directly on the data, with no window: bands, sorting,
 * filtering, duplicates, changes, statistics, scrolling, clicks and keys. A test builds its log in
 * a JournalEssai, fills it through Remplir or AjouterContact and calls the function under test on
 * the member j. The scroll, click and key functions work on the visible list, so FiltrerContacts
 * has to run before them: it fills visibles and nombreVisibles and clamps premiereLigne.
 */
#include <gtest/gtest.h>

#include "essai_journal.h"

namespace {

// The calls are distinct and the times rise with i: F40000 at 000000, then F40001 at 000001. The
// time is a plain counter, so i = 60 gives 000060. A failed ASSERT_TRUE leaves this helper but not
// the test that called it.
void Remplir(Journal *j, int n, const char *prefixe = "F4") {
  for (int i = 0; i < n; i++) {
    char appel[24], heure[16];
    snprintf(appel, sizeof appel, "%.4s%04d", prefixe, i);
    snprintf(heure, sizeof heure, "%06d", i);
    ContactJournal c = Contact(appel, "20240501", heure);
    ASSERT_TRUE(AjouterContact(j, &c));
  }
}

// Both edges of a band belong to it. The row 14.35 * 1000 reaches the upper edge by a
// multiplication, as a frequency in MHz does, and rounding must not push it out of 20m.
TEST(Bandes, EdgesAreInclusiveAndOneKilohertzMoreIsInNoBand) {
  struct Cas { double khz; const char *bande; };
  const Cas cas[] = {
    {14350, "20m"}, {14351, nullptr}, {14000, "20m"}, {13999, nullptr}, {1810, "160m"}, {1809, nullptr},
    {14.35 * 1000, "20m"}, {7074, "40m"}, {145500, "2m"}, {1300000, "23cm"}, {1300001, nullptr}, {1000, nullptr},
  };
  for (const Cas &c : cas) {
    int b = BandeDeKhz(c.khz);
    if (c.bande) {
      // An assertion that stops the test, since an index of -1 would read before the start of
      // BandesJournal.
      ASSERT_GE(b, 0) << c.khz;
      EXPECT_STREQ(BandesJournal[b].nom, c.bande) << c.khz;
    } else {
      EXPECT_EQ(b, -1) << c.khz;
    }
  }
}

// B1B comes last because of its later date, although it precedes Z1Z as a call. A1A and Z1Z share
// date and time, so the call decides between them.
TEST(Tri, OrdersByDateThenTimeThenCallAsBytes) {
  JournalEssai e;
  ContactJournal cs[] = {Contact("B1B", "20240502", "000000"), Contact("Z1Z", "20240501", "120000"),
                         Contact("A1A", "20240501", "120000"), Contact("A1A", "20240501", "090000")};
  for (auto &c : cs) AjouterContact(&e.j, &c);
  TrierJournal(&e.j);
  EXPECT_STREQ(e.j.contacts[0].heure, "090000");
  EXPECT_STREQ(e.j.contacts[1].indicatif, "A1A");
  EXPECT_STREQ(e.j.contacts[2].indicatif, "Z1Z");
  EXPECT_STREQ(e.j.contacts[3].indicatif, "B1B");
}

// The text may stand anywhere in the call, as in DL1HBX. visibles holds indexes into contacts, the
// last added first, hence 3, 2, 0.
TEST(Filtre, MatchesTheCallIgnoringCaseNewestFirst) {
  JournalEssai e;
  const char *appels[] = {"HB9ABC", "F4XYZ", "DL1HBX", "HB3QQ", "ON4AA"};
  for (const char *a : appels) {
    ContactJournal c = Contact(a);
    AjouterContact(&e.j, &c);
  }
  snprintf(e.j.filtre, sizeof e.j.filtre, "hb");
  FiltrerContacts(&e.j);
  ASSERT_EQ(e.j.nombreVisibles, 3);
  EXPECT_EQ(e.j.visibles[0], 3);
  EXPECT_EQ(e.j.visibles[1], 2);
  EXPECT_EQ(e.j.visibles[2], 0);
  // An empty filter lets every contact through.
  e.j.filtre[0] = 0;
  FiltrerContacts(&e.j);
  EXPECT_EQ(e.j.nombreVisibles, 5);
  EXPECT_EQ(e.j.visibles[0], 4);
}

// Twelve rows are shown, so the first one may be at most count - 12, and 0 when all fit: with 30
// contacts, 19 and 25 both come back to 18.
TEST(Filtre, ClampsTheFirstRowShown) {
  struct Cas { int contacts; int premiere; int attendue; };
  const Cas cas[] = {
    {12, 5, 0}, {5, 3, 0}, {0, 7, 0}, {30, 18, 18}, {30, 19, 18}, {30, 25, 18}, {30, 10, 10}, {13, 1, 1},
  };
  for (const Cas &c : cas) {
    JournalEssai e;
    Remplir(&e.j, c.contacts);
    e.j.premiereLigne = c.premiere;
    FiltrerContacts(&e.j);
    EXPECT_EQ(e.j.premiereLigne, c.attendue) << c.contacts << " " << c.premiere;
  }
}

// Call, date, band and mode have to agree. Contacts 0 and 1 both match here, and the later index
// is returned.
TEST(Doublons, TheFormRuleIgnoresTheTimeAndReportsTheLastMatch) {
  JournalEssai e;
  ContactJournal a = Contact("F4ABC", "20240501", "100000"), b = Contact("F4ABC", "20240501", "110000");
  AjouterContact(&e.j, &a);
  AjouterContact(&e.j, &b);
  ContactJournal nouveau = Contact("F4ABC", "20240501", "235959");
  EXPECT_EQ(DoublonFormulaire(&e.j, &nouveau), 1);
  struct Cas { ContactJournal c; };
  const ContactJournal autres[] = {Contact("F4ABC", "20240502"), Contact("F4ABD"),
                                   Contact("F4ABC", "20240501", "1", "40m"),
                                   Contact("F4ABC", "20240501", "1", "20m", "CW")};
  for (const ContactJournal &c : autres) EXPECT_EQ(DoublonFormulaire(&e.j, &c), -1) << c.indicatif << c.bande;
  // The first contact of the log counts like any other.
  ContactJournal premier = Contact("DL1XYZ", "20240501", "090000");
  ContactJournal suivant = Contact("G4AAA", "20240501", "093000");
  JournalEssai f;
  AjouterContact(&f.j, &premier);
  AjouterContact(&f.j, &suivant);
  ContactJournal encore = Contact("DL1XYZ", "20240501", "120000");
  // Index 0 is a real match; only -1 means none, so callers have to test for >= 0.
  EXPECT_EQ(DoublonFormulaire(&f.j, &encore), 0);
}

// The second argument is the number of contacts present before the import. autreHeure lands at
// index 1, outside that limit of 1, so the last check still does not see it. The result is 1 or 0,
// not an index.
TEST(Doublons, TheImportRuleNeedsTheSameTimeAndOnlyLooksBeforeTheImport) {
  JournalEssai e;
  ContactJournal a = Contact("F4ABC", "20240501", "100000");
  AjouterContact(&e.j, &a);
  ContactJournal memeHeure = Contact("F4ABC", "20240501", "100000");
  ContactJournal autreHeure = Contact("F4ABC", "20240501", "100001");
  EXPECT_EQ(DoublonImport(&e.j, 1, &memeHeure), 1);
  EXPECT_EQ(DoublonImport(&e.j, 1, &autreHeure), 0);
  AjouterContact(&e.j, &autreHeure);
  EXPECT_EQ(DoublonImport(&e.j, 1, &autreHeure), 0);
}

TEST(Contacts, AFullLogRefusesTheNextAddition) {
  JournalEssai e;
  Remplir(&e.j, JournalCapacite);
  ContactJournal c = Contact("F4NEW");
  EXPECT_EQ(AjouterContact(&e.j, &c), 0);
  EXPECT_EQ(e.j.nombre, JournalCapacite);
}

// The selection is an index. Once contact 0 is gone, index 1 would name the former contact 2, so
// the removal resets it to -1.
TEST(Contacts, ChangeKeepsDateTimeAndStationRemoveMovesTheRestUp) {
  JournalEssai e;
  Remplir(&e.j, 3);
  snprintf(e.j.contacts[1].indicatifStation, 14, "F4QLR");
  snprintf(e.j.contacts[1].locatorStation, 8, "JN18du");
  ContactJournal n = Contact("DL1ZZZ", "20991231", "235959", "40m", "CW");
  RemplacerContact(&e.j, 1, &n);
  EXPECT_STREQ(e.j.contacts[1].indicatif, "DL1ZZZ");
  EXPECT_STREQ(e.j.contacts[1].bande, "40m");
  EXPECT_STREQ(e.j.contacts[1].date, "20240501");
  EXPECT_STREQ(e.j.contacts[1].heure, "000001");
  EXPECT_STREQ(e.j.contacts[1].indicatifStation, "F4QLR");
  EXPECT_STREQ(e.j.contacts[1].locatorStation, "JN18du");
  e.j.selection = 1;
  RetirerContact(&e.j, 0);
  EXPECT_EQ(e.j.nombre, 2);
  EXPECT_STREQ(e.j.contacts[0].indicatif, "DL1ZZZ");
  EXPECT_EQ(e.j.selection, -1);
}

// F4ABC appears twice, which leaves 4 distinct calls among 5 contacts. parBande has one slot after
// the known bands, at JournalBandes, which takes both "11m" and the empty band.
TEST(Statistiques, CountsBandsOthersAndDistinctCalls) {
  JournalEssai e;
  ContactJournal cs[] = {Contact("F4ABC", "20240501", "100000"), Contact("F4ABC", "20240501", "110000"),
                         Contact("DL1XY", "20240501", "1", "40m"), Contact("G4AAA", "20240501", "1", "11m"),
                         Contact("G4AAB", "20240501", "1", "")};
  for (auto &c : cs) AjouterContact(&e.j, &c);
  StatistiquesJournal s;
  CompterJournal(&e.j, &s);
  EXPECT_EQ(s.indicatifsDistincts, 4);
  EXPECT_EQ(s.parBande[IndiceBande("20m")], 2);
  EXPECT_EQ(s.parBande[IndiceBande("40m")], 1);
  EXPECT_EQ(s.parBande[JournalBandes], 2);
}

// F40000 to F41999 and F50000 to F51999 have no call in common, so each contact has to count as a
// distinct one.
TEST(Statistiques, AFullLogOfDistinctCallsFitsTheTable) {
  JournalEssai e;
  Remplir(&e.j, 2000, "F4");
  Remplir(&e.j, 2000, "F5");
  StatistiquesJournal s;
  CompterJournal(&e.j, &s);
  EXPECT_EQ(s.indicatifsDistincts, 4000);
}

// The thumb runs in a track 188 pixels high from y = 260. With 12 of 13 contacts shown it is 188 *
// 12 / 13 = 173 high, and the 15 pixels left over are the travel for the one hidden row.
TEST(Defilement, ThumbOfThirteenContactsIs173HighAndMoves15PerRow) {
  JournalEssai e;
  Remplir(&e.j, 13);
  FiltrerContacts(&e.j);
  int haut = 0, hauteur = 0;
  ASSERT_EQ(CurseurDefilement(&e.j, &haut, &hauteur), 1);
  EXPECT_EQ(hauteur, 173);
  EXPECT_EQ(haut, 260);
  e.j.premiereLigne = 1;
  CurseurDefilement(&e.j, &haut, &hauteur);
  EXPECT_EQ(haut, 275);

  // In proportion the thumb would be less than a pixel high, so a minimum of 14 applies. At the
  // last position its bottom must still meet the end of the track.
  JournalEssai grand;
  Remplir(&grand.j, 4000);
  FiltrerContacts(&grand.j);
  CurseurDefilement(&grand.j, &haut, &hauteur);
  EXPECT_EQ(hauteur, 14);
  grand.j.premiereLigne = 4000 - 12;
  CurseurDefilement(&grand.j, &haut, &hauteur);
  EXPECT_EQ(haut + hauteur, 260 + 188);

  JournalEssai douze;
  Remplir(&douze.j, 12);
  FiltrerContacts(&douze.j);
  EXPECT_EQ(CurseurDefilement(&douze.j, &haut, &hauteur), 0);
}

// A page is 11 rows, one less than the list shows, so a row stays in view. The bar is split at its
// middle, y = 354, wherever the thumb is.
TEST(Defilement, ClicksScrollByPagesOrRowsWithinTheList) {
  struct Cas { int premiere; int y; int attendue; };
  const Cas cas[] = {
    {0, 300, 0},     // page up at the top
    {0, 400, 11},    // page down
    {10, 250, 9},    // up arrow: one row
    {10, 455, 11},   // down arrow: one row
    {17, 400, 18},   // page down stops at count - 12
    {5, 353, 0},     // last pixel of the upper half
    {5, 354, 16},
  };
  for (const Cas &c : cas) {
    JournalEssai e;
    Remplir(&e.j, 30);
    FiltrerContacts(&e.j);
    e.j.premiereLigne = c.premiere;
    DefilerClic(&e.j, c.y);
    EXPECT_EQ(e.j.premiereLigne, c.attendue) << c.premiere << " " << c.y;
  }
  // With fewer contacts than rows, count - 12 is negative; the first row must stay at 0.
  JournalEssai peu;
  Remplir(&peu.j, 3);
  FiltrerContacts(&peu.j);
  DefilerClic(&peu.j, 400);
  EXPECT_EQ(peu.j.premiereLigne, 0);
  EXPECT_TRUE(DansDefilement(916, 244));
  EXPECT_TRUE(DansDefilement(929, 463));
  EXPECT_FALSE(DansDefilement(930, 300));
  EXPECT_FALSE(DansDefilement(920, 464));
}

// Rows are 18 pixels high from y = 246, and the twelfth ends at 461. A click there with first row
// 3 gives visible entry 3 + 11 = 14.
TEST(Liste, AClickNamesTheContactOfItsRow) {
  JournalEssai e;
  Remplir(&e.j, 20);
  FiltrerContacts(&e.j);
  e.j.premiereLigne = 3;
  EXPECT_EQ(ContactClique(&e.j, 10, 246), e.j.visibles[3]);
  EXPECT_EQ(ContactClique(&e.j, 913, 263), e.j.visibles[3]);
  EXPECT_EQ(ContactClique(&e.j, 500, 264), e.j.visibles[4]);
  EXPECT_EQ(ContactClique(&e.j, 500, 461), e.j.visibles[14]);
  EXPECT_EQ(ContactClique(&e.j, 500, 462), -1);
  EXPECT_EQ(ContactClique(&e.j, 9, 300), -1);
  e.j.premiereLigne = 10;
  EXPECT_EQ(ContactClique(&e.j, 500, 461), -1);  // past the 20 visible
}

// Up goes towards newer contacts, down towards older ones, and both stop at the ends. The function
// only returns a contact: the second call would give 3 if the first had moved the selection.
TEST(Liste, KeysMoveTheSelectionWithinTheVisibleList) {
  JournalEssai e;
  Remplir(&e.j, 5);
  FiltrerContacts(&e.j);  // visible: 4 3 2 1 0
  EXPECT_EQ(ContactTouche(&e.j, ToucheHaut), 4);  // nothing selected: the newest
  EXPECT_EQ(ContactTouche(&e.j, ToucheBas), 4);
  EXPECT_EQ(ContactTouche(&e.j, ToucheFin), 0);
  EXPECT_EQ(ContactTouche(&e.j, ToucheDebut), 4);
  e.j.selection = 4;
  EXPECT_EQ(ContactTouche(&e.j, ToucheHaut), 4);
  EXPECT_EQ(ContactTouche(&e.j, ToucheBas), 3);
  e.j.selection = 0;
  EXPECT_EQ(ContactTouche(&e.j, ToucheBas), 0);
  EXPECT_EQ(ContactTouche(&e.j, ToucheHaut), 1);
  JournalEssai vide;
  EXPECT_EQ(ContactTouche(&vide.j, ToucheFin), -1);
}

// The list moves no further than needed. Entry 30 becomes the last row, 30 - 11 = 19; entry 25 is
// then already among rows 19 to 30.
TEST(Liste, ChoosingAContactScrollsItIntoView) {
  JournalEssai e;
  Remplir(&e.j, 40);
  FiltrerContacts(&e.j);
  e.j.premiereLigne = 10;
  ChoisirContactVue(&e.j, e.j.visibles[5]);
  EXPECT_EQ(e.j.premiereLigne, 5);
  ChoisirContactVue(&e.j, e.j.visibles[30]);
  EXPECT_EQ(e.j.premiereLigne, 19);
  ChoisirContactVue(&e.j, e.j.visibles[25]);
  EXPECT_EQ(e.j.premiereLigne, 19);
}

}  // namespace
