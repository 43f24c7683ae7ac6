// manuel under Wine with the prefix's D: mapped to a temporary folder (lecteur_d.sh runs it so):
// the one-time notice and its marker, No reading the summary in the scribel stand-in, Firefox's
// stand-in started once the notice was given, and a D: without the manual.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "essais.h"
#include "programme.h"
#include "temoin.h"

namespace {

std::string Marqueur() {
  char appdata[MAX_PATH];
  GetEnvironmentVariableA("APPDATA", appdata, MAX_PATH);
  return std::string(appdata) + "\\manuel-prevenu.txt";
}

}  // namespace

TEST(ManuelFenetre, TheNoticeOnceThenFirefoxAndWithoutTheManualExit1) {
  if (!getenv("QUILOR_LECTEUR_D")) GTEST_SKIP() << "needs D: mapped by lecteur_d.sh";
  Temoins t("manuel-temoins", {"manuel.exe"}, {"scribel.exe"});
  ASSERT_TRUE(CreateDirectoryA("D:\\Firefox", nullptr));
  ASSERT_TRUE(CreateDirectoryA("D:\\Manuel", nullptr));
  t.CopierTemoin("D:\\Firefox\\firefox.exe");
  EcrireFichier("D:\\Manuel\\index.html", "<html></html>");
  EcrireFichier("D:\\Manuel\\LISEZMOI.TXT", "Manuel");
  DeleteFileA(Marqueur().c_str());
  // First run: the notice; No reads the summary in scribel, and the marker is written.
  ProgrammeLance premier(t.Chemin("manuel.exe").c_str(), nullptr, t.dossier.c_str());
  EXPECT_NE(RepondreAffichee("Manuel", IDNO), "");
  EXPECT_EQ(premier.CodeDeSortie(10000), 0u);
  EXPECT_NE(GetFileAttributesA(Marqueur().c_str()), INVALID_FILE_ATTRIBUTES);
  // Then Firefox at once, on the manual's page.
  ProgrammeLance second(t.Chemin("manuel.exe").c_str(), nullptr, t.dossier.c_str());
  EXPECT_EQ(second.CodeDeSortie(10000), 0u);
  std::vector<std::string> lances = t.Lances(2);
  ASSERT_EQ(lances.size(), 2u);
  EXPECT_EQ(lances[0], "scribel.exe|D:\\Manuel\\LISEZMOI.TXT");
  EXPECT_EQ(lances[1], "firefox.exe|file:///D:/Manuel/index.html");
  // A D: without the manual: the message, exit 1, nothing started.
  DeleteFileA("D:\\Firefox\\firefox.exe");
  DeleteFileA("D:\\Manuel\\index.html");
  DeleteFileA("D:\\Manuel\\LISEZMOI.TXT");
  ProgrammeLance sans(t.Chemin("manuel.exe").c_str(), nullptr, t.dossier.c_str());
  EXPECT_NE(RepondreAffichee("Manuel", IDOK), "");
  EXPECT_EQ(sans.CodeDeSortie(10000), 1u);
  EXPECT_EQ(t.Lances(3, 1000).size(), 2u);
  DeleteFileA(Marqueur().c_str());
}
