/*
 * Checks the window helpers' text rules on plain strings, without creating a window. Tables of
 * inputs and expected results cover class names and trimming, and a five-byte buffer covers
 * bounded copying. The cases sit on the limits: one letter too few or too many, empty texts, null,
 * and the largest atom value.
 */
#include <gtest/gtest.h>

#include <string>

#include "fenetres.h"

namespace {

TEST(ClasseTraduite, EditAndRichEditClassesKeepTheirTextEveryOtherIsTranslated) {
  struct Cas {
    const char *classe;
    int traduit;
  } cas[] = {{"EDIT", 0},        {"edit", 0},        {"Edit", 0},          {"RichEdit20A", 0}, {"RICHEDIT50W", 0},
             {"richedit", 0},    {"RICHEDI", 1},     {"EDITX", 1},         {"EDI", 1},         {"BUTTON", 1},
             {"STATIC", 1},      {"", 1},            {"msctls_trackbar32", 1}};
  for (const Cas &c : cas) EXPECT_EQ(ClasseTraduite(c.classe), c.traduit) << c.classe;
  // An atom, and a resource-like number, are never read as a name.
  EXPECT_EQ(ClasseTraduite(reinterpret_cast<const char *>(static_cast<uintptr_t>(0xC001))), 1);
  // The last value still taken as an atom.
  EXPECT_EQ(ClasseTraduite(reinterpret_cast<const char *>(static_cast<uintptr_t>(0xFFFF))), 1);
  EXPECT_EQ(ClasseTraduite(nullptr), 1);
}

TEST(RognerFin, RemovesTrailingLineEndsAndSpacesUpToAnyOtherCharacter) {
  struct Cas {
    const char *texte, *attendu;
  } cas[] = {{"Fait.\r\n  ", "Fait."}, {"", ""},           {"    ", ""},   {"\n\r\n", ""},
             {"a\t", "a\t"},           {"a\t \n", "a\t"}, {"a b ", "a b"}, {" x", " x"}};
  for (const Cas &c : cas) {
    // Trimming works in place, so each literal is first copied into a writable string.
    std::string t = c.texte;
    RognerFin(&t[0]);
    EXPECT_STREQ(t.c_str(), c.attendu) << c.texte;
  }
}

TEST(CopierBorne, CutsAtTheSizeMinusOneAndAlwaysTerminates) {
  char b[5] = "zzzz";
  CopierBorne(b, sizeof b, "abcdefgh");
  EXPECT_STREQ(b, "abcd");
  CopierBorne(b, sizeof b, nullptr);
  EXPECT_STREQ(b, "");
  // A size of 1 leaves room for the terminator alone.
  CopierBorne(b, 1, "abc");
  EXPECT_STREQ(b, "");
}

}  // namespace
