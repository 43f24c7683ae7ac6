// The locator window under Wine: stations from the settings, typed, clicked and swapped.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "essai_ft891.h"
#include "essais.h"

namespace {

// Through the messages: GetWindowText of another process's edit control reads its caption only.
std::string Champ(HWND f, int id) {
  char texte[64] = "";
  SendMessageA(GetDlgItem(f, id), WM_GETTEXT, sizeof texte, reinterpret_cast<LPARAM>(texte));
  return texte;
}

void Saisir(HWND f, int id, const char *texte) {
  SendMessageA(GetDlgItem(f, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(texte));
}

class LocatorFenetre : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char ancien[32];
    GetPrivateProfileStringA("Radio", "Locator", "", ancien, sizeof ancien, "quilor.ini");
    precedent = ancien;
    WritePrivateProfileStringA("Radio", "Locator", "jn18du", "quilor.ini");
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, "quilor.ini");
  }
  static void TearDownTestSuite() {
    WritePrivateProfileStringA("Radio", "Locator", precedent.empty() ? nullptr : precedent.c_str(), "quilor.ini");
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, "quilor.ini");
  }
  static std::string precedent;
};
std::string LocatorFenetre::precedent;

TEST_F(LocatorFenetre, StationsFromSettingsTypedAndSwapped) {
  ProgrammeLance locator("locator.exe", "Locator");
  ASSERT_NE(nullptr, locator.fenetre);
  HWND f = locator.fenetre;
  // A from the settings, its locator in its usual case, its position with four decimals.
  EXPECT_EQ("JN18du", Champ(f, 10));
  std::string lat = Champ(f, 11);
  ASSERT_NE(std::string::npos, lat.find('.'));
  EXPECT_EQ(4u, lat.size() - lat.find('.') - 1);

  // B typed as a 4-character locator stays as typed.
  Saisir(f, 13, "fn31");
  SendMessageA(f, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  EXPECT_EQ("FN31", Champ(f, 13));
  EXPECT_EQ("41.5000", Champ(f, 14));
  EXPECT_EQ("-73.0000", Champ(f, 15));

  // Editing only the latitude makes latitude and longitude win.
  Saisir(f, 14, "40.7 N");
  SendMessageA(f, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  EXPECT_EQ("40.7000", Champ(f, 14));
  EXPECT_EQ(6u, Champ(f, 13).size());
  EXPECT_EQ("FN30", Champ(f, 13).substr(0, 4));

  // Swapping: A takes B's position and locator text.
  std::string locatorB = Champ(f, 13);
  SendMessageA(f, WM_COMMAND, MAKEWPARAM(30, BN_CLICKED), 0);
  EXPECT_EQ(locatorB, Champ(f, 10));
  EXPECT_EQ("40.7000", Champ(f, 11));
  EXPECT_EQ("JN18du", Champ(f, 13));
  EXPECT_EQ(lat, Champ(f, 14));

  // A click on the map places B with a 6-character locator: (10 + 360, 10 + 180) is 0, 0.
  SendMessageA(f, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(370, 190));
  EXPECT_EQ("-0.2500", Champ(f, 14));
  EXPECT_EQ("0.2500", Champ(f, 15));
  EXPECT_EQ("JI09", Champ(f, 13).substr(0, 4));
}

TEST_F(LocatorFenetre, InvalidEntriesAreRefusedAndKept) {
  ProgrammeLance locator("locator.exe", "Locator");
  ASSERT_NE(nullptr, locator.fenetre);
  HWND f = locator.fenetre;
  Saisir(f, 13, "JS36");
  PostMessageA(f, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  EXPECT_EQ("Locator de la station B invalide.\nIl faut 4 ou 6 caractères, par exemple FN31 ou PM95vq.",
            Avertissement("Locator"));
  EXPECT_EQ("JS36", Champ(f, 13));
  Saisir(f, 13, "");
  Saisir(f, 14, "90.5");
  Saisir(f, 15, "10");
  PostMessageA(f, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  EXPECT_EQ("Latitude invalide : un nombre de degrés entre -90 et 90\n(positif au nord), par exemple 46.52 ou 33.87 S.",
            Avertissement("Locator"));
  EXPECT_EQ("90.5", Champ(f, 14));
  Saisir(f, 14, "-10 S");
  PostMessageA(f, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  EXPECT_NE(std::string::npos, Avertissement("Locator").find("Latitude invalide"));
  Saisir(f, 14, "10");
  Saisir(f, 15, "74 N");
  PostMessageA(f, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  EXPECT_NE(std::string::npos, Avertissement("Locator").find("Longitude invalide"));
  Saisir(f, 10, "");
  Saisir(f, 11, "");
  Saisir(f, 12, "");
  PostMessageA(f, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  EXPECT_EQ("Entrez votre locator (station A), par exemple JN36bm,\nou votre latitude et votre longitude.",
            Avertissement("Locator"));
}

}  // namespace
