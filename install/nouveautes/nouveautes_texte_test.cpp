/*
 * Runs the parser, the wrap and the paging on texts built in memory, with no window or font. Lire
 * adds the LF and NUL that the parser needs and keeps the buffer beside the result, and Fixe
 * replaces the font measure so that each break can be worked out by hand. The limit tests chain
 * the three steps in the order the program uses: read, cut, then page.
 */
#include "nouveautes_texte.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A parsed file; the text stays alive with the result.
struct Lu {
  std::vector<char> texte;
  // Moving a Lu moves the vector's storage along with it, so the entries' pointers into texte stay
  // good after Lire returns.
  std::unique_ptr<Nouveautes> n = std::make_unique<Nouveautes>();
};

// The defaults are manual mode, nothing seen yet, French interface.
Lu Lire(const std::string& fichier, uint32_t r, uint32_t vue = 0, int automatique = 0, int anglais = 0) {
  Lu lu;
  lu.texte.assign(fichier.begin(), fichier.end());
  lu.texte.push_back('\n');
  lu.texte.push_back(0);
  LireNouveautes(lu.texte.data(), ChoixRevisions{r, vue, automatique, anglais}, *lu.n);
  return lu;
}

std::vector<uint32_t> Numeros(const Nouveautes& n) {
  std::vector<uint32_t> v;
  for (int i = 0; i < n.nombreRevisions; i++) v.push_back(n.revisions[i].numero);
  return v;
}

// Every byte 10 pixels wide, in both fonts.
int Fixe(void*, const char*, int n, int) { return 10 * n; }

}  // namespace

TEST(Nouveautes, RevisionChoiceFollowsModeAndRevisionInService) {
  std::string f = "[41]\nnouveau: a\n[42]\nnouveau: b\n[43]\nnouveau: c\n[44]\nnouveau: d\n";
  // Each case gives the revision in service, the last one seen, the mode, and the revisions
  // expected in file order.
  struct { uint32_t r, vue; int automatique; std::vector<uint32_t> vues; } cas[] = {
    {43, 41, 1, {42, 43}}, {43, 43, 1, {}}, {43, 0, 0, {41, 42, 43}}, {0, 0, 0, {41, 42, 43, 44}}, {0, 0, 1, {}},
  };
  for (const auto& c : cas) {
    Lu lu = Lire(f, c.r, c.vue, c.automatique);
    EXPECT_EQ(Numeros(*lu.n), c.vues) << c.r << " " << c.vue << " " << c.automatique;
    // One entry a revision, so this also proves that the entries of refused revisions are dropped.
    EXPECT_EQ(lu.n->nombreEntrees, static_cast<int>(c.vues.size()));
  }
}

TEST(Nouveautes, DatesAndBadRevisionLines) {
  // Month 13 costs [12] its date but not its entries. [0], [] and [x] open no block, so the
  // "perdu" lines vanish. [14] shows that the blank before the date and the leading zeros are
  // optional.
  Lu lu = Lire("[12] 2026-13-01\nnouveau: x\n[13] 2026-03-01\ncorrectif: y\n[0]\nnouveau: perdu\n[]\nnouveau: perdu\n"
               "[x]\nnouveau: perdu\n  # commentaire\n\n[14]2026-3-9\necHec: z\n",
               0);
  const Nouveautes& n = *lu.n;
  ASSERT_EQ(Numeros(n), (std::vector<uint32_t>{12, 13, 14}));
  EXPECT_EQ(n.revisions[0].annee, 0);
  EXPECT_EQ(n.revisions[1].annee, 2026);
  EXPECT_EQ(n.revisions[1].mois, 3);
  EXPECT_EQ(n.revisions[1].jour, 1);
  EXPECT_EQ(n.revisions[2].jour, 9);
  ASSERT_EQ(n.nombreEntrees, 3);
  EXPECT_EQ(n.entrees[2].sorte, 2);
}

TEST(Nouveautes, PrefixesTitlesAndSecondBlock) {
  // The literals are split after the hex escapes because the following "c" would be read as one
  // more hex digit. The line starting with a grave accent matches no prefix and the last
  // "nouveau:" is empty, which leaves six entries.
  Lu lu = Lire("[12]\nNOUVEAU:  Carte — une carte plus nette  \nCorrectif: le port - corrigé\n"
               "\xC3\xA9" "chec: a\n\xC3\x89" "CHEC: b\n\xC3\xA8" "chec: non\n[13]\nnouveau: c\n[12]\nnouveau: Suite - ajout\n"
               "nouveau:   \n",
               0);
  const Nouveautes& n = *lu.n;
  ASSERT_EQ(n.nombreEntrees, 6);
  EXPECT_STREQ(n.entrees[0].texte, "Carte — une carte plus nette");
  EXPECT_EQ(n.entrees[0].longueurTitre, 5);
  EXPECT_EQ(n.entrees[1].sorte, 1);
  EXPECT_EQ(n.entrees[1].longueurTitre, 0);
  EXPECT_EQ(n.entrees[2].sorte, 2);
  EXPECT_EQ(n.entrees[3].sorte, 2);
  EXPECT_EQ(n.entrees[5].revision, 0);  // the second [12] block joins the first
  EXPECT_EQ(n.entrees[5].longueurTitre, 5);
}

TEST(Nouveautes, EnglishLineReplacesOnlyOutsideFrenchAndOnlyOnce) {
  // The note keeps the link to the first entry, "en: second" comes after the link was used, and
  // "autre ligne" cuts it for the last entry.
  std::string f = "[12]\nnouveau: Carte — nette\n# note\nen: Map — sharper\nen: second\ncorrectif: c\nnouveau: d\n"
                  "en: D\nnouveau: e\nautre ligne\nen: E\n";
  Lu fr = Lire(f, 0, 0, 0, 0);
  EXPECT_STREQ(fr.n->entrees[0].texte, "Carte — nette");
  Lu en = Lire(f, 0, 0, 0, 1);
  const Nouveautes& n = *en.n;
  EXPECT_STREQ(n.entrees[0].texte, "Map — sharper");
  EXPECT_EQ(n.entrees[0].longueurTitre, 3);
  EXPECT_STREQ(n.entrees[2].texte, "D");
  EXPECT_STREQ(n.entrees[3].texte, "e");  // another line broke the link
}

TEST(Nouveautes, LimitsOfRevisionsEntriesAndPages) {
  std::string f;
  // Revision 0 in manual mode accepts every number, so only the limit of 24 can stop the 25th.
  for (int r = 1; r <= 25; r++) f += "[" + std::to_string(r) + "]\nnouveau: x\n";
  Lu lu = Lire(f, 0);
  EXPECT_EQ(lu.n->nombreRevisions, 24);
  f = "[1]\n";
  for (int i = 0; i < 241; i++) f += "correctif: c" + std::to_string(i) + "\n";
  lu = Lire(f, 0);
  EXPECT_EQ(lu.n->nombreEntrees, 240);
  Nouveautes& n = *lu.n;
  for (int i = 0; i < n.nombreEntrees; i++) CouperEntree(n.entrees[i], Fixe, nullptr);
  PaginerNouveautes(n);
  // One-line entries of one kind: 30 + 19, then 23 each: 8 a page within 218 pixels.
  ASSERT_GT(n.nombrePages, 1);
  EXPECT_EQ(n.pages[0].nombre, 8);
  EXPECT_EQ(n.pages[0].suite, 0);
  EXPECT_EQ(n.pages[1].suite, 1);
  int places = 0;
  for (int p = 0; p < n.nombrePages; p++) {
    EXPECT_LE(n.pages[p].nombre, 14);
    places += n.pages[p].nombre;
  }
  // 240 entries at 8 a page make 30 pages, well under the page limit, so none may be missing.
  EXPECT_EQ(places, 240);
}

TEST(Nouveautes, EightyPagesAtMost) {
  std::string f;
  for (int r = 1; r <= 24; r++) {
    f += "[" + std::to_string(r) + "]\n";
    // Eight lines each: one entry a page.
    for (int i = 0; i < 10; i++) {
      f += "nouveau:";
      // A word takes 500 pixels and a second would pass 544, so each gets its own line and the
      // ninth stays on the eighth. An entry then needs 8 * 19 + 30 = 182 of the 218 pixels, and
      // 240 pages would be wanted.
      for (int w = 0; w < 9; w++) f += " " + std::string(50, 'x');
      f += "\n";
    }
  }
  Lu lu = Lire(f, 0);
  Nouveautes& n = *lu.n;
  ASSERT_EQ(n.nombreEntrees, 240);
  for (int i = 0; i < n.nombreEntrees; i++) CouperEntree(n.entrees[i], Fixe, nullptr);
  PaginerNouveautes(n);
  EXPECT_EQ(n.nombrePages, 80);
  EXPECT_EQ(n.revisions[n.pages[0].revision].numero, 24u);  // highest revision first
}

TEST(Nouveautes, WrapWithFixedWidthMeasure) {
  struct { std::string texte; int lignes; std::vector<int> debuts; } cas[] = {
    {"court", 1, {}},
    // 54 bytes then a word of 5: 540 + 10 (space) + 50 > 544.
    {std::string(54, 'a') + " bbbbb", 2, {55}},
    {std::string(60, 'a') + " b", 2, {61}},  // one word past the width stays on line 1
    {std::string(54, 'a') + " !", 1, {}},    // a blank before "!" belongs to the word
    // The blanks inside guillemets never break: "« c" moves as one word, "dd »" too.
    {std::string(50, 'a') + " « c d »", 2, {51}},
    {std::string(45, 'a') + " « cc dd »", 2, {52}},
  };
  for (auto& c : cas) {
    EntreeNouveaute e{};
    e.texte = c.texte.c_str();
    CouperEntree(e, Fixe, nullptr);
    EXPECT_EQ(e.lignes, c.lignes) << c.texte;
    for (size_t i = 0; i < c.debuts.size() && i < 7; i++) EXPECT_EQ(e.debuts[i], c.debuts[i]) << c.texte;
  }
  std::string long_texte;
  // 200 words, far more than 8 lines can hold one by one; the count must stop at 8, as debuts has
  // only 7 places.
  for (int i = 0; i < 100; i++) long_texte += "mot" + std::to_string(i) + " " + std::string(50, 'z') + " ";
  EntreeNouveaute e{};
  e.texte = long_texte.c_str();
  CouperEntree(e, Fixe, nullptr);
  EXPECT_EQ(e.lignes, 8);
}
