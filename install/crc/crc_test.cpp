/*
 * Checks the CRC against known values, for whole blocks and for a text fed one byte at a time.
 */
#include "crc.h"

#include <gtest/gtest.h>

#include <string>

TEST(Crc32, GivesTheStandardCheckValues) {
  struct { std::string texte; uint32_t attendu; } cas[] = {
    {"123456789", 0xCBF43926u},
    {"", 0x00000000u},
    {"a", 0xE8B7BE43u},
    {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const auto& c : cas) EXPECT_EQ(Crc32(c.texte.data(), c.texte.size()), c.attendu) << c.texte;
}

TEST(Crc32, RunningFormOverPiecesEqualsTheWhole) {
  std::string texte = "123456789";
  uint32_t courant = 0xFFFFFFFFu;
  // Each result goes into the next call as it is; only the last one is complemented.
  for (char ch : texte) courant = Crc32Ajouter(courant, &ch, 1);
  EXPECT_EQ(courant ^ 0xFFFFFFFFu, 0xCBF43926u);
}
