/*
 * Checks the device line and the name shown for a Bluetooth device: address when the name is
 * empty, low-energy mark, and connected winning over paired.
 */
#include "bluetooth_logique.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

TEST(LigneAppareil, NameOrAddressKindAndState) {
  AppareilBt a = {};
  memcpy(a.adresse, "00:11:22:33:44:55", 17);
  memcpy(a.sorte, "casque", 7);
  EXPECT_EQ(LigneAppareil(a), "00:11:22:33:44:55   ·   casque");
  memcpy(a.nom, "Casque", 7);
  a.drapeaux = BasseConsommation | Appaire | Relie;
  EXPECT_EQ(LigneAppareil(a), "Casque   ·   casque (basse consommation)   ·   relié");
  a.drapeaux = Appaire;
  EXPECT_EQ(LigneAppareil(a), "Casque   ·   casque   ·   appairé");
  // Both arrays are filled to the last byte with no NUL, so the reader must stop at the field
  // size: 64 for the name, 18 for the address.
  memset(a.nom, 'n', sizeof a.nom);
  memset(a.adresse, 'a', sizeof a.adresse);
  EXPECT_EQ(NomAppareil(a), std::string(64, 'n'));
  a.nom[0] = 0;
  EXPECT_EQ(NomAppareil(a), std::string(18, 'a'));
}

}  // namespace
