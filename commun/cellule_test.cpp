#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "commun_interne.h"

namespace {

std::string Cellule(const std::string &texte, int colonnes) {
  char c[CelluleMax + 1];
  memset(c, 'X', sizeof c);
  int n = PreparerCellule(c, texte.c_str(), colonnes);
  EXPECT_EQ(n, static_cast<int>(strlen(c)));
  return std::string(c, static_cast<size_t>(n));
}

TEST(PreparerCellule, CountsUtf8CharactersAndPadsWithSpaces) {
  struct Cas {
    const char *texte;
    int colonnes;
    const char *attendu;
  } cas[] = {
      {"Été", 5, "Été  "},                 // two bytes of é are one character
      {"", 4, "    "},
      {"abcdef", 3, "abc"},
      {"ÉtéÉté", 4, "ÉtéÉ"},                // cut after the last character's continuation bytes
      {"a€b", 2, "a€"},                    // a three-byte character kept whole
      {"😀x", 1, "😀"},                     // four bytes
      {"abc", 3, "abc"},
      {"abc", 0, ""},
      {"abc", -1, ""},
  };
  for (const Cas &c : cas) EXPECT_EQ(Cellule(c.texte, c.colonnes), c.attendu) << c.texte;
}

TEST(PreparerCellule, KeepsAtMost190BytesOfTextAnd198InAll) {
  std::string longue(300, 'a');
  EXPECT_EQ(Cellule(longue, 250), std::string(190, 'a') + std::string(8, ' '));
  EXPECT_EQ(Cellule(longue, 195), std::string(190, 'a') + std::string(5, ' '));
  EXPECT_EQ(Cellule("", 250), std::string(198, ' '));
  // At 190 bytes a character may be cut: "a" and 94 é are 189 bytes, the 95th é is cut in half.
  std::string accents;
  for (int i = 0; i < 100; i++) accents += "é";
  std::string c = Cellule("a" + accents, 120);
  EXPECT_EQ(c.substr(0, 190), ("a" + accents).substr(0, 190));
  EXPECT_EQ(c.size(), 198u);  // 96 characters started, padded up to byte 198
}

}  // namespace
