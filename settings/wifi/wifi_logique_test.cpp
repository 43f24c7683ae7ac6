/*
 * Pins the exact texts built from a scan record and a count, and the port parsed from a command
 * line, with cases at the edges of each.
 */
#include "wifi_logique.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

TEST(ReseauWifi, TheLineTheHiddenNameAndANameWithoutNul) {
  ReseauWifi r = {};
  memcpy(r.ssid, "Maison", 7);
  r.dbm = -48;
  r.canal = 6;
  r.securite = 7;
  EXPECT_EQ(LigneReseau(r), "Maison   ·   -48 dBm   ·   WPA2/WPA3   ·   canal 6");
  // A zero first byte is enough to make the network hidden, whatever bytes follow it.
  r.ssid[0] = 0;
  r.securite = 9;
  EXPECT_EQ(LigneReseau(r), "(nom caché)   ·   -48 dBm   ·   protection inconnue   ·   canal 6");
  // All 33 bytes are filled, so only the size of the array can end the name.
  memset(r.ssid, 'x', sizeof r.ssid);
  EXPECT_EQ(NomReseau(r), std::string(33, 'x'));
  EXPECT_STREQ(TexteSecurite(6), "protection inconnue");
  EXPECT_STREQ(TexteSecurite(-1), "protection inconnue");
  EXPECT_STREQ(TexteSecurite(3), "WEP (refusé)");
}

TEST(TexteTrouves, PluralFromTwo) {
  EXPECT_EQ(TexteTrouves(0), "0 réseau trouvé.");
  EXPECT_EQ(TexteTrouves(1), "1 réseau trouvé.");
  EXPECT_EQ(TexteTrouves(2), "2 réseaux trouvés.");
}

TEST(PortRadioEssai, AllTheDigitsOfTheFirstCom) {
  EXPECT_EQ(PortRadioEssai("radio-essai COM12"), "COM12");
  EXPECT_EQ(PortRadioEssai("radio-essai COM3 COM4"), "COM3");
  EXPECT_EQ(PortRadioEssai("radio-essai"), "COM2");
  EXPECT_EQ(PortRadioEssai("radio-essai COM"), "COM2");
}

}  // namespace
