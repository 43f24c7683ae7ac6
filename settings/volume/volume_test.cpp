// volume under Wine with the stand-in sound service: the window in-process, the console mode as
// its own process.
#include "volume.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "commun.h"
#include "test/fenetre.h"

namespace {

const std::string Fixture = Temporaire("volume_test_fixture.txt");
const std::string Journal = Temporaire("volume_test_journal.txt");

// A line gives the function and its arguments, then after the arrow the result and the returned
// text. The listening link names usb:9, which no device has, to produce the absent entry. "cable
// ajoute" is the one command with an answer, so other commands are refused.
const char Cartes[] =
    "QlrSon\t1\t=>\t1\tSortie\tHP\thaut-parleurs\thda:0\t1\t\n"
    "QlrSon\t2\t=>\t1\tEntree\tPoste\tposte\tusb:1\t2\t\n"
    "QlrSon\t3\t=>\t1\tSortie\tCable 1\tcâble 1\tcable:1\t0\tjournal.exe\n"
    "QlrSonEcoute\t=>\t1\tusb:9\thda:0\n"
    "QlrSonCommande\tcable ajoute\t=>\t1\tCâble 2 créé.\n";

class FenetreSon : public ::testing::Test {
 protected:
  HWND f = nullptr;
  void SetUp() override {
    FixerDoublure(Fixture, Cartes, Journal);
    f = OuvrirSon(GetModuleHandleA(nullptr));
    ASSERT_NE(f, nullptr);
  }
  void TearDown() override {
    if (IsWindow(f)) DestroyWindow(f);
    Pomper(20);
  }
  HWND Element(int id) { return GetDlgItem(f, id); }
  int Nombre(int id) { return static_cast<int>(SendMessageA(Element(id), CB_GETCOUNT, 0, 0)); }
  std::string Choix(int id, int i) {
    char b[256] = "";
    SendMessageA(Element(id), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
    return b;
  }
  int Selection(int id) { return static_cast<int>(SendMessageA(Element(id), CB_GETCURSEL, 0, 0)); }
};

TEST_F(FenetreSon, BoxesShowTheDevicesTheAbsentListeningInputAndTheCable) {
  // The automatic entry plus two outputs, the speakers and the cable.
  ASSERT_EQ(Nombre(IdSortie), 3);
  EXPECT_EQ(Choix(IdSortie, 0), "D'office : Haut-parleurs");
  EXPECT_EQ(Selection(IdSortie), 0);
  EXPECT_EQ(Choix(IdEntree, 0), "Choix d'office");
  EXPECT_EQ(Selection(IdEntree), 1);
  // The real input usb:1, then the added entry for the absent usb:9.
  ASSERT_EQ(Nombre(IdEcouteEntree), 2);
  EXPECT_EQ(Choix(IdEcouteEntree, 1), "(carte absente pour l'instant)");
  EXPECT_EQ(Selection(IdEcouteEntree), 1);
  EXPECT_EQ(Selection(IdEcouteSortie), 0);
  EXPECT_EQ(EtatSon()->cables, (std::vector<int>{1}));
  EXPECT_TRUE(IsWindowEnabled(Element(IdArreter)));
  EXPECT_TRUE(IsWindowEnabled(Element(IdAjouterCable)));
  EXPECT_FALSE(IsWindowEnabled(Element(IdRetirerCable)));
  // A click on the cable's row chooses it.
  SendMessageA(f, WM_LBUTTONDOWN, 0, MAKELPARAM(100, 300));
  EXPECT_EQ(EtatSon()->cableChoisi, 1);
  EXPECT_TRUE(IsWindowEnabled(Element(IdRetirerCable)));
  SendMessageA(f, WM_LBUTTONDOWN, 0, MAKELPARAM(100, 380));
  EXPECT_EQ(EtatSon()->cableChoisi, 0);
}

TEST_F(FenetreSon, ATimersChangeClearsTheStatusACommandsDoesNotAndAnOpenListWaits) {
  SendMessageA(f, WM_COMMAND, IdAjouterCable, 0);
  EXPECT_STREQ(EtatSon()->ligne.texte, "Câble 2 créé.");
  // The logged 400 is the size of the reply buffer that CommandeSon passes.
  EXPECT_NE(LireFichier(Journal).find("QlrSonCommande\tcable ajoute\t400\n"), std::string::npos);
  ActualiserSon(0);  // nothing changed
  EXPECT_STREQ(EtatSon()->ligne.texte, "Câble 2 créé.");
  EcrireFichier(Fixture, std::string(Cartes) + "QlrSon\t4\t=>\t1\tSortie\tCable 2\tcâble 2\tcable:2\t0\t\n");
  ShowWindow(f, SW_SHOW);
  SendMessageA(Element(IdSortie), CB_SHOWDROPDOWN, TRUE, 0);
  ASSERT_TRUE(SendMessageA(Element(IdSortie), CB_GETDROPPEDSTATE, 0, 0));
  // The open list makes the refresh give up before it stores the new snapshot. That is why the
  // same call, once the list is closed, still sees a difference and fills the boxes.
  ActualiserSon(0);
  EXPECT_EQ(Nombre(IdSortie), 3);
  EXPECT_STREQ(EtatSon()->ligne.texte, "Câble 2 créé.");
  SendMessageA(Element(IdSortie), CB_SHOWDROPDOWN, FALSE, 0);
  ActualiserSon(0);
  EXPECT_EQ(Nombre(IdSortie), 4);
  EXPECT_STREQ(EtatSon()->ligne.texte, "");
  EXPECT_EQ(EtatSon()->cables, (std::vector<int>{1, 2}));
}

TEST_F(FenetreSon, ChoosingADefaultSendsItsIdentifierAndARefusalShowsABox) {
  // Entry 2 is cable:1, after the automatic entry and hda:0. CB_SETCURSEL sends no notification,
  // so the test sends CBN_SELCHANGE itself.
  SendMessageA(Element(IdSortie), CB_SETCURSEL, 2, 0);
  std::string vu;
  // The refusal box is modal and holds up SendMessageA until it is closed, so another thread has
  // to deal with it. The text is read after join.
  std::thread t([&] { vu = Avertissement("Son"); });
  SendMessageA(f, WM_COMMAND, MAKEWPARAM(IdSortie, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Element(IdSortie)));
  t.join();
  EXPECT_EQ(vu, "Le système n'a pas pu le faire.");
  EXPECT_NE(LireFichier(Journal).find("QlrSonCommande\tsortie cable:1\t400\n"), std::string::npos);
}

// Runs volume.exe with its arguments, its standard output in a file; the exit code.
DWORD Console(const char *arguments, std::string *sortie) {
  std::string chemin = Temporaire("volume_test_sortie.txt");
  // The handle must be inheritable, and CreateProcessA must also be told to inherit handles, or
  // the child could not write to the file.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE h = CreateFileA(chemin.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  std::string ligne = std::string("\"" QUILOR_BIN_DIR "/volume.exe\" ") + arguments;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = h;
  si.hStdError = h;
  PROCESS_INFORMATION pi = {};
  // Stays at 1000 when the process cannot start, which the tests' expected 0 then exposes.
  DWORD code = 1000;
  if (CreateProcessA(nullptr, &ligne[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, 10000);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(h);
  *sortie = LireFichier(chemin);
  return code;
}

TEST(ConsoleSon, ADigitSetsTheVolumeAnyOtherArgumentOnlyPrintsIt) {
  EcrireFichier(Fixture, "QlrVolume\t-1\t=>\t75\n");
  // The child receives these variables because CreateProcessA is given no environment of its own.
  SetEnvironmentVariableA("QUILOR_STANDIN", Fixture.c_str());
  SetEnvironmentVariableA("QUILOR_STANDIN_LOG", Journal.c_str());
  struct Cas {
    const char *argument, *journal;
  } cas[] = {{"75", "QlrVolume\t75\nQlrVolume\t-1\nQlrLangue\n"},
             {"250", "QlrVolume\t100\nQlrVolume\t-1\nQlrLangue\n"},
             {"abc", "QlrVolume\t-1\nQlrLangue\n"},
             {"-5", "QlrVolume\t-1\nQlrLangue\n"}};
  for (const Cas &c : cas) {
    // The log is compared whole, so the previous case's calls must be gone.
    DeleteFileA(Journal.c_str());
    std::string sortie;
    EXPECT_EQ(Console(c.argument, &sortie), 0u) << c.argument;
    // The fixture answers 75 to the read whatever was set, so even "250" prints 75.
    EXPECT_EQ(sortie, "Volume general : 75 %\r\n") << c.argument;
    EXPECT_EQ(LireFichier(Journal), c.journal) << c.argument;
  }
}

}  // namespace
