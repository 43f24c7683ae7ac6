// The CAT port of the process against the FT-891 simulator on a COM port mapped by ft891.py,
// which hands the port name over in FT891_PORT.
#include "cat.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char *PortSimule() {
  const char *port = getenv("FT891_PORT");
  return port ? port : "COM5";
}

TEST(PortCat, TheSimulatedTransceiverAnswersAndTakesSettings) {
  ASSERT_EQ(OuvrirPortCat(PortSimule(), 4800, 200, 1), 1);
  char reponse[32];
  EXPECT_EQ(CatCommande("ID;", reponse, sizeof reponse), 1);
  EXPECT_STREQ(reponse, "ID0650;");
  EXPECT_EQ(CatCommande("FA007074000;", nullptr, 0), 1);
  EXPECT_EQ(CatCommande("FA;", reponse, sizeof reponse), 1);
  EXPECT_STREQ(reponse, "FA007074000;");
  EXPECT_EQ(CatCommande("MD03;", nullptr, 0), 1);
  EXPECT_EQ(CatCommande("MD0;", reponse, sizeof reponse), 1);
  EXPECT_STREQ(reponse, "MD03;");
  FermerPortCat();
  EXPECT_EQ(CatCommande("ID;", reponse, sizeof reponse), 0);
}

TEST(PortCat, AMissingPortDoesNotOpen) {
  EXPECT_EQ(OuvrirPortCat("COM9", 4800, 200, 1), 0);
  EXPECT_EQ(LiaisonCatActive(), nullptr);
}

}  // namespace
