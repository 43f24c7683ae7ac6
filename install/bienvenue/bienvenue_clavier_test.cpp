#include "bienvenue_clavier.h"

#include <gtest/gtest.h>

TEST(Bienvenue, KeyboardRows) {
  EXPECT_EQ(RangClavier("fr"), 0);
  EXPECT_EQ(RangClavier("SG"), 2);
  EXPECT_EQ(RangClavier("es"), 8);
  EXPECT_EQ(RangClavier("xx"), 0);
  EXPECT_EQ(RangClavier(""), 0);
  EXPECT_TRUE(ClavierDefini("Langue\0clavier\0"));
  EXPECT_FALSE(ClavierDefini("Langue\0Claviers\0"));
  EXPECT_FALSE(ClavierDefini(""));
}

TEST(Bienvenue, ProposalTable) {
  struct { ChoixClavier c; int rang; } cas[] = {
    // first page: French without Clavier keeps the system's row; English proposes us.
    {{1, 0, 0, 0, 3, -1, 3}, 3},
    {{1, 0, 0, 1, 3, -1, 3}, 5},
    // Clavier exists: the system's current keyboard, in either language.
    {{1, 1, 0, 1, 3, -1, 3}, 3},
    // rebuild after a change of language: untouched list goes to us and back.
    {{0, 0, 0, 1, 0, 3, 3}, 5},
    {{0, 0, 0, 0, 0, 5, 3}, 3},
    // the user picked a row: it is kept across rebuilds.
    {{0, 0, 1, 1, 0, 7, 3}, 7},
    {{0, 1, 0, 0, 0, 6, 3}, 6},
  };
  for (const auto& c : cas) EXPECT_EQ(ProposerClavier(c.c), c.rang);
}
