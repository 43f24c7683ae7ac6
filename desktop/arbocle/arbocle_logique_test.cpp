/*
 * Checks the text shown for registry values and the path strings of keys, without opening the
 * registry or a window. Raw bytes go through Texte into FormaterValeur, and both the returned type
 * name and the written text are compared. The cases cover sizes that do not fit the type, missing
 * terminators, empty data, cut output and the longest path accepted.
 */
#include "arbocle_logique.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace {
// The default longueur means the real size of donnees; another value announces a length that the
// bytes do not back.
std::string Texte(uint32_t type, const std::string &donnees, std::string *nom = nullptr, size_t longueur = (size_t)-1) {
  char texte[TexteValeurMax];
  const char *n = FormaterValeur(type, (const unsigned char *)donnees.data(),
                                 longueur == (size_t)-1 ? donnees.size() : longueur, texte);
  if (nom) *nom = n;
  return texte;
}
}  // namespace

TEST(Arbocle, ValuesAreShownByType) {
  struct Cas {
    uint32_t type;
    std::string donnees, nom, texte;
  } cas[] = {
      {4, std::string("\x00\x10\x00\x00", 4), "REG_DWORD", "0x00001000 (4096)"},
      {4, std::string("\x01\x02", 2), "REG_NONE", "01 02"},
      {11, std::string("\x01\x00\x00\x00\x02\x00\x00\x00", 8), "REG_QWORD", "0x0000000200000001"},
      {11, std::string("\x01\x00\x00", 3), "REG_NONE", "01 00 00"},
      {1, std::string("C:\\quilor\0reste", 15), "REG_SZ", "C:\\quilor"},
      {2, "%SystemRoot%\\x", "REG_EXPAND_SZ", "%SystemRoot%\\x"},
      {1, "sans fin", "REG_SZ", "sans fin"},
      {7, std::string("a\0b\0c\0\0", 7), "REG_MULTI_SZ", "a b c"},
      {7, std::string("a\0bc", 4), "REG_MULTI_SZ", "a bc"},
      {7, "", "REG_MULTI_SZ", ""},
      {3, "", "REG_BINARY", "(valeur binaire de longueur nulle)"},
      {3, std::string("\xff\x00", 2), "REG_BINARY", "ff 00"},
      {0, "A", "REG_NONE", "41"},
      {42, "", "REG_NONE", "(valeur binaire de longueur nulle)"},
  };
  for (const Cas &c : cas) {
    std::string nom;
    EXPECT_EQ(Texte(c.type, c.donnees, &nom), c.texte) << c.type << " " << c.nom;
    EXPECT_EQ(nom, c.nom);
  }
}

TEST(Arbocle, LongDataIsCutOrMarked) {
  std::string dump65;
  for (int i = 0; i < 64; i++) dump65 += "00 ";
  // Byte 65 is replaced by "...", after the space that follows byte 64; with exactly 64 bytes that
  // last space is dropped.
  EXPECT_EQ(Texte(3, std::string(65, '\0')), dump65 + "...");
  EXPECT_EQ(Texte(3, std::string(64, '\0')), dump65.substr(0, dump65.size() - 1));
  EXPECT_EQ(Texte(1, std::string(2000, 'x')).size(), 699u);
  std::string multi;
  for (int i = 0; i < 200; i++) multi += std::string("abcdefgh") + '\0';
  std::string t = Texte(7, multi);
  // The joined text would need about 1800 characters, so it is cut to 696 or 697.
  EXPECT_LE(t.size(), 697u);
  EXPECT_GT(t.size(), 695u);
  std::string nom;
  // No byte may be read here: the buffer is empty and only the length says 5000. The type name is
  // still given.
  EXPECT_EQ(Texte(4, "", &nom, 5000), "(données trop longues pour être montrées)");
  EXPECT_EQ(nom, "REG_DWORD");
}

TEST(Arbocle, SubKeyPathsAndPathLine) {
  char chemin[700];
  ASSERT_EQ(CheminSousCle("", "Software", chemin, sizeof chemin), 1);
  EXPECT_STREQ(chemin, "Software");
  ASSERT_EQ(CheminSousCle("Software", "Quilor", chemin, sizeof chemin), 1);
  EXPECT_STREQ(chemin, "Software\\Quilor");
  // 590 + 1 + 8 = 599 characters pass and 600 fail, although the buffer holds 700: the limit does
  // not come from the buffer.
  std::string p(590, 'p');
  EXPECT_EQ(CheminSousCle(p.c_str(), "12345678", chemin, sizeof chemin), 1);
  EXPECT_EQ(CheminSousCle(p.c_str(), "123456789", chemin, sizeof chemin), 0);
  LigneChemin("HKEY_CURRENT_USER", "Software", chemin, sizeof chemin);
  EXPECT_STREQ(chemin, "Ordinateur\\HKEY_CURRENT_USER\\Software");
  LigneChemin("HKEY_USERS", "", chemin, sizeof chemin);
  EXPECT_STREQ(chemin, "Ordinateur\\HKEY_USERS");
}
