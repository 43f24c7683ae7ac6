/*
 * Runs one table of texts through the parser, checking both the verdict and the number stored.
 */
#include "echo_port.h"

#include <gtest/gtest.h>

TEST(EchoPort, ReadsLikeAtoiAndRefusesWhatIsNoPort) {
  struct { const char* texte; int valide; int port; } cas[] = {
    {nullptr, 1, 7777}, {"7", 1, 7}, {"  8080x", 1, 8080}, {"abc", 1, 0}, {"", 1, 0}, {"65535", 1, 65535},
    {"65536", 0, 65536}, {"70000", 0, 70000}, {"-1", 0, -1}, {"99999999999999", 0, 2147483647},
  };
  for (const auto& c : cas) {
    // No case expects -12345, so a port left unwritten fails the check.
    int port = -12345;
    EXPECT_EQ(LirePortEcho(c.texte, &port), c.valide) << (c.texte ? c.texte : "(none)");
    EXPECT_EQ(port, c.port) << (c.texte ? c.texte : "(none)");
  }
}
