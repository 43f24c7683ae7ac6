/*
 * Checks the command-line parser, the file round trip and the print arithmetic without opening the
 * editor. File tests use real files in the test directory, including very large ones made by
 * seeking, and a block writer that fails on purpose. Print tests collect the splitter's callback
 * output and compare texts, page openings and heights.
 */
#if !defined(_WIN32)
// FichierCreux converts sizes above 4 GiB to off_t, so 64 bits are needed here too.
#define _FILE_OFFSET_BITS 64
#endif
#include "scribel_logique.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "essais.h"

namespace {

std::string Chemin(const char *nom) {
  return std::string(testing::TempDir()) + nom;
}

// A file whose size is taille with a single byte written at its end (sparse where it can be).
bool FichierCreux(const std::string &chemin, unsigned long long taille) {
  FILE *f = fopen(chemin.c_str(), "wb");
  if (!f) return false;
#if defined(_WIN32)
  bool ok = _fseeki64(f, (long long)taille - 1, SEEK_SET) == 0;
#else
  bool ok = fseeko(f, (off_t)(taille - 1), SEEK_SET) == 0;
#endif
  ok = ok && fputc('z', f) != EOF;
  // fclose comes first in the condition so that the file is closed even after a failure. Its
  // result counts because buffered bytes may be written at that point.
  return fclose(f) == 0 && ok;
}

}  // namespace

TEST(CommandeScribel, PrintFlagAndFileNameFollowTheCommandLineRules) {
  // The cases include leading spaces, either case of the flag, a flag without a file, "/px" as a
  // plain name and a quote left open.
  struct Cas {
    const char *ligne;
    int imprimer;
    const char *fichier;
  } cas[] = {
      {"", 0, ""},
      {"  C:\\RAPPORT.TXT", 0, "C:\\RAPPORT.TXT"},
      {"\"C:\\mes notes\\a b.txt\"", 0, "C:\\mes notes\\a b.txt"},
      {"/P  \"a b.txt\"", 1, "a b.txt"},
      {"/p notes.txt", 1, "notes.txt"},
      {"/p", 1, ""},
      {"/px", 0, "/px"},
      {"\"sans fin", 0, "sans fin"},
  };
  for (const Cas &c : cas) {
    CommandeScribel commande;
    AnalyserCommandeScribel(c.ligne, &commande);
    EXPECT_EQ(commande.imprimer, c.imprimer) << c.ligne;
    EXPECT_STREQ(commande.fichier, c.fichier) << c.ligne;
  }
}

TEST(DocumentScribel, SavedAndLoadedBytesStayExactlyAsTheyWere) {
  // The third text is not valid UTF-8 and has its length given explicitly. The empty one must
  // still load as a buffer holding just the NUL.
  const std::string textes[] = {std::string("ligne 1\r\nligne 2\r\n"), std::string("a\nb\nc"),
                                std::string("\xe9t\xe9 \xff\x80\x01", 7), std::string()};
  std::string chemin = Chemin("scribel_aller_retour.txt");
  for (const std::string &t : textes) {
    ASSERT_EQ(EcrireDocument(chemin.c_str(), t.data(), t.size(), nullptr), 1);
    EXPECT_EQ(LireFichier(chemin), t);
    char *octets;
    size_t longueur;
    ASSERT_EQ(LireDocument(chemin.c_str(), &octets, &longueur), 1);
    EXPECT_EQ(std::string(octets, longueur), t);
    EXPECT_EQ(octets[longueur], 0);
    free(octets);
  }
}

TEST(DocumentScribel, FilesAboveTheBoundAreRefusedAtOnce) {
  // In 32 bits, the first size plus one would wrap to 0 and the second would shrink to 10, so both
  // catch a check made after narrowing. The third is one byte over the bound.
  for (unsigned long long taille : {0xFFFFFFFFull, 0x10000000Aull, ScribelTailleMax + 1}) {
    std::string chemin = Chemin("scribel_trop_grand.txt");
    ASSERT_TRUE(FichierCreux(chemin, taille)) << taille;
    // Starting from a non-null pointer and a non-zero length shows that a refusal resets both
    // outputs.
    char *octets = (char *)1;
    size_t longueur = 7;
    EXPECT_EQ(LireDocument(chemin.c_str(), &octets, &longueur), 0) << taille;
    EXPECT_EQ(octets, nullptr);
    EXPECT_EQ(longueur, 0u);
    remove(chemin.c_str());
  }
  char *octets;
  size_t longueur;
  EXPECT_EQ(LireDocument(Chemin("scribel_absent.txt").c_str(), &octets, &longueur), 0);
}

TEST(DocumentScribel, AFailingWriteKeepsTheOldFileWhole) {
  std::string chemin = Chemin("scribel_panne.txt");
  ASSERT_EQ(EcrireFichier(chemin, "ancien contenu"), 1);
  // 3 MiB makes three blocks of 1 MiB, so a failure on the second falls in the middle of the save.
  std::string nouveau(3 << 20, 'x');
  // Static because a lambda must capture nothing to become a plain function pointer.
  static int appels;
  appels = 0;
  EcrireBloc panne = [](FILE *f, const char *o, size_t n) { return ++appels < 2 && fwrite(o, 1, n, f) == n ? 1 : 0; };
  EXPECT_EQ(EcrireDocument(chemin.c_str(), nouveau.data(), nouveau.size(), panne), 0);
  // Two calls show that the third block was not tried after the failure.
  EXPECT_EQ(appels, 2);
  EXPECT_EQ(LireFichier(chemin), "ancien contenu");
  // The temporary neighbour must be gone too.
  EXPECT_EQ(fopen((chemin + ".tmp").c_str(), "rb"), nullptr);
}

TEST(ImpressionScribel, MarginsSwitchAtOneHundredMillimetres) {
  // At 254 pixels per inch a pixel is a tenth of a millimetre, so the width reads directly as the
  // tested value.
  EXPECT_EQ(MargeDixiemesMm(999, 254), 30);   // 99.9 mm
  EXPECT_EQ(MargeDixiemesMm(1000, 254), 150);  // 100 mm
  EXPECT_EQ(MargeDixiemesMm(4800, 600), 150);
  EXPECT_EQ(MultiplierDiviser(150, 600, 254), 354);  // 354.33
  EXPECT_EQ(MultiplierDiviser(30, 127, 254), 15);    // 15.0
  EXPECT_EQ(MultiplierDiviser(1, 1, 2), 1);          // half away from zero
  EXPECT_EQ(MultiplierDiviser(-1, 1, 2), -1);
  // (4800 - 708) / 50 is 81.84, cut to 81. Next, a character width of 0 counts as 1, giving 20;
  // then 10 / 10 = 1 is raised to 8, and 100000 is lowered to 511.
  EXPECT_EQ(ColonnesParLigne(4800, 354, 50), 81);
  EXPECT_EQ(ColonnesParLigne(100, 40, 0), 20);
  EXPECT_EQ(ColonnesParLigne(100, 45, 10), 8);
  EXPECT_EQ(ColonnesParLigne(100000, 0, 1), 511);
}

namespace {
// Three parallel vectors: the same index describes one printed line.
struct Imprime {
  std::vector<std::string> lignes;
  std::vector<int> pages, ys;
};
// Copies the n bytes at once, because the splitter reuses its buffer for the next line.
void Noter(void *c, const char *t, int n, int nouvelle, int y) {
  Imprime *i = (Imprime *)c;
  i->lignes.emplace_back(t, n);
  i->pages.push_back(nouvelle);
  i->ys.push_back(y);
}
}  // namespace

TEST(ImpressionScribel, LinesAreCutAtTheColumnCountAndTabsReachMultiplesOfEight) {
  const PageImpression page = {1000, 50, 50, 20};
  // The second case yields an empty line because the 80th character has already printed the full
  // line when LF arrives. In the third, "ab" needs six spaces to reach column 8; in the fourth,
  // the tab stops at column 80 and "z" starts the next line.
  struct Cas {
    std::string texte;
    std::vector<std::string> lignes;
  } cas[] = {
      {std::string(90, 'a'), {std::string(80, 'a'), std::string(10, 'a')}},
      {std::string(80, 'b') + "\nc", {std::string(80, 'b'), "", "c"}},
      {"\tx\r\nab\tc", {"        x", "ab      c"}},
      {std::string(78, 'd') + "\tz", {std::string(78, 'd') + "  ", "z"}},
      {"", {}},
      {"\n", {""}},
  };
  for (const Cas &c : cas) {
    Imprime i;
    EXPECT_EQ(DecouperLignes(c.texte.data(), c.texte.size(), 80, &page, Noter, &i), (int)c.lignes.size());
    EXPECT_EQ(i.lignes, c.lignes) << c.texte;
  }
}

TEST(ImpressionScribel, ALineThatDoesNotFitOpensTheNextPage) {
  const PageImpression page = {200, 30, 50, 40};  // lines at 30, 70, 110; 150 + 40 > 150
  // The fifth line has no LF, so it is printed by the final flush, second on page 2.
  std::string texte = "1\n2\n3\n4\n5";
  Imprime i;
  EXPECT_EQ(DecouperLignes(texte.data(), texte.size(), 80, &page, Noter, &i), 5);
  EXPECT_EQ(i.pages, (std::vector<int>{1, 0, 0, 1, 0}));
  EXPECT_EQ(i.ys, (std::vector<int>{30, 70, 110, 30, 70}));
}
