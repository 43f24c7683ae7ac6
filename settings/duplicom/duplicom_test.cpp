// duplicom under Wine with the stand-in port service.
#include "duplicom.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "commun.h"
#include "test/fenetre.h"

namespace {

const std::string Fixture = Temporaire("duplicom_test_fixture.txt");
const std::string Journal = Temporaire("duplicom_test_journal.txt");

// Opens the real window in-process against a text fixture. Tests drive it with SendMessageA, which
// returns once the handler is done, so the state can be read straight afterwards.
class FenetreDuplicom : public ::testing::Test {
 protected:
  HWND f = nullptr;
  void Ouvrir(const std::string &fixture) {
    FixerDoublure(Fixture, fixture, Journal);
    f = OuvrirDuplicom(GetModuleHandleA(nullptr));
    ASSERT_NE(f, nullptr);
  }
  // The box goes first, because its WM_DESTROY handler still enables and repaints the main window.
  void TearDown() override {
    if (EtatDuplicom()->boite) DestroyWindow(EtatDuplicom()->boite);
    if (IsWindow(f)) DestroyWindow(f);
    Pomper(20);
  }
  HWND Boite(int id) { return GetDlgItem(EtatDuplicom()->boite, id); }
};

// One USB machine port that is not reserved, and one pair listed from both ends, which becomes a
// single row.
const char Ports[] =
    "QlrPorts\t1\t=>\t1\treel\tCOM3\t1\t0\t0\tCP210x\n"
    "QlrPorts\t2\t=>\t1\tvirtuel\tCOM10\tpaire\tCOM11\t0\twsjtx.exe\t0\n"
    "QlrPorts\t3\t=>\t1\tvirtuel\tCOM11\tpaire\tCOM10\t0\tjournal.exe\t0\n";

TEST_F(FenetreDuplicom, ThePairBoxKeepsOpenOnTheSameNumberAndSendsThePair) {
  Ouvrir(std::string(Ports) + "QlrPortsCommande\tpaire COM12 COM13\t=>\t1\tPaire créée.\n");
  EXPECT_EQ(EtatDuplicom()->ports.nombreRangs, 1);
  SendMessageA(f, WM_COMMAND, IdPaire, 0);
  ASSERT_NE(EtatDuplicom()->boite, nullptr);
  EXPECT_FALSE(IsWindowEnabled(f));
  // COM10 and COM11 are taken, so the first list selects 12 and the second starts looking from 12
  // + 1.
  EXPECT_EQ(EtatDuplicom()->numeros30[static_cast<size_t>(SendMessageA(Boite(30), CB_GETCURSEL, 0, 0))], 12);
  EXPECT_EQ(EtatDuplicom()->numeros31[static_cast<size_t>(SendMessageA(Boite(31), CB_GETCURSEL, 0, 0))], 13);
  // The same number twice: an information box, the box stays.
  SendMessageA(Boite(31), CB_SETCURSEL, SendMessageA(Boite(30), CB_GETCURSEL, 0, 0), 0);
  std::string vu;
  // The message box blocks this thread inside SendMessageA, so a second thread has to be running
  // beforehand to deal with it. The join must precede the reading of vu.
  std::thread t([&] { vu = Avertissement("Ports série virtuels"); });
  SendMessageA(EtatDuplicom()->boite, WM_COMMAND, IdCreer, 0);
  t.join();
  EXPECT_EQ(vu.substr(0, 36), "Les deux bouts d'une paire sont deux");
  ASSERT_NE(EtatDuplicom()->boite, nullptr);
  SendMessageA(Boite(31), CB_SETCURSEL, 2, 0);  // COM13: 9, 12, 13 ... after COM10 and COM11 are taken
  SendMessageA(Boite(30), CB_SETCURSEL, 1, 0);  // COM12
  SendMessageA(EtatDuplicom()->boite, WM_COMMAND, IdCreer, 0);
  // The trailing 400 matches the size of the reply buffer that Creer passes.
  EXPECT_NE(LireFichier(Journal).find("QlrPortsCommande\tpaire COM12 COM13\t400\n"), std::string::npos);
  // Creer closes the box by a sent WM_CLOSE, so it is already gone and the owner enabled again
  // when the command returns.
  EXPECT_EQ(EtatDuplicom()->boite, nullptr);
  EXPECT_TRUE(IsWindowEnabled(f));
  EXPECT_STREQ(EtatDuplicom()->ligne.texte, "Paire créée.");
}

TEST_F(FenetreDuplicom, TheShareBoxOffersTheFreeMachinePortsAndSendsSansLignes) {
  Ouvrir(std::string(Ports) + "QlrPortsCommande\t*\t=>\t1\tPort créé.\n");
  SendMessageA(f, WM_COMMAND, IdPartage, 0);
  ASSERT_NE(EtatDuplicom()->boite, nullptr);
  ASSERT_EQ(SendMessageA(Boite(30), CB_GETCOUNT, 0, 0), 1);
  char b[128];
  SendMessageA(Boite(30), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(b));
  // The list shows the kind of port, not the "CP210x" description from the fixture.
  EXPECT_STREQ(b, "COM3  -  adaptateur série USB");
  SendMessageA(Boite(31), CB_SETCURSEL, 1, 0);  // COM12
  SendMessageA(Boite(32), BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(EtatDuplicom()->boite, WM_COMMAND, IdCreer, 0);
  EXPECT_NE(LireFichier(Journal).find("QlrPortsCommande\tpartage COM12 COM3 sans-lignes\t400\n"), std::string::npos);
}

TEST_F(FenetreDuplicom, AClickSelectsARowBelowTheLastClearsIt) {
  Ouvrir(Ports);
  RECT v = EtatDuplicom()->zoneVirtuels;
  // Rows are 30 pixels high: 10 / 30 is row 0, while 100 / 30 further down is row 3, past the
  // single row, and clears the selection.
  SendMessageA(f, WM_LBUTTONDOWN, 0, MAKELPARAM(v.left + 50, v.top + 10));
  EXPECT_EQ(EtatDuplicom()->selection, 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(f, IdRetirer)));
  SendMessageA(f, WM_LBUTTONDOWN, 0, MAKELPARAM(v.left + 50, v.top + 100));
  EXPECT_EQ(EtatDuplicom()->selection, -1);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(f, IdRetirer)));
}

}  // namespace
