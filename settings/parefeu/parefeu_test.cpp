// parefeu under Wine, linked at load time to the stand-in platform library.
#include "parefeu.h"

#include <gtest/gtest.h>

#include <string>

#include "commun.h"
#include "test/fenetre.h"

namespace {

// The fixture file holds the platform's answers for a test; the journal file is where the calls
// made by the window are read back.
const std::string Fixture = Temporaire("parefeu_test_fixture.txt");
const std::string Journal = Temporaire("parefeu_test_journal.txt");

// Opens the window inside the test process and drives it with SendMessage, which returns only
// after the window procedure has finished, so results can be checked at once.
class FenetrePareFeu : public ::testing::Test {
 protected:
  HWND f = nullptr;
  void Ouvrir(const std::string &fixture) {
    // The answers must be in place before the window opens, because its creation already reads the
    // state, the rules and the log.
    FixerDoublure(Fixture, fixture, Journal);
    f = OuvrirPareFeu(GetModuleHandleA(nullptr));
    ASSERT_NE(f, nullptr);
  }
  // WM_DESTROY posts a quit message to this same thread, so messages are pumped before the next
  // test opens its window. The check covers a test whose window did not open.
  void TearDown() override {
    if (f) DestroyWindow(f);
    Pomper(20);
  }
  HWND Element(int id) { return GetDlgItem(f, id); }
  std::string Ligne(int id, int i) {
    // Starts empty because LB_GETTEXT writes nothing for a row that does not exist.
    char b[512] = "";
    SendMessageA(Element(id), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
    return b;
  }
  std::string Texte(HWND h) {
    char b[512];
    GetWindowTextA(h, b, sizeof b);
    return b;
  }
  // A high word of 0 is BN_CLICKED. The control handle can stay 0, since the window procedure
  // passes on only the two halves of wParam.
  void Cliquer(int id) { SendMessageA(f, WM_COMMAND, static_cast<WPARAM>(id), 0); }
};

// Pairs are byte offset and value in the returned record: 28=2 gives the two rules, 32=5 the five
// tracked exchanges and 36=100 the number of log lines.
const char Etat[] = "PareFeuInfo\t=>\t1\t4=1\t16=1\t28=2\t32=5\t36=100\t40=7\t44=10\n";
// Answers are keyed by rule number. The last entry returns 0 for other numbers, and that ends the
// loop that fills the list.
const char Regles[] =
    "PareFeuRegle\t1\t=>\t1\t0=1\t1=0\t2=0\t3=6\t4=1000\t6=2000\t12=192.168.1.0\t16=24\t8=1000\t10=2000\t20=42\t"
    "24=web.exe\t48=club\n"
    "PareFeuRegle\t2\t=>\t1\t0=0\t1=1\t2=1\t3=2\n"
    "PareFeuRegle\t*\t=>\t0\n";

TEST_F(FenetrePareFeu, RulesWrittenByteByByteAreListedAndShownInTheForm) {
  Ouvrir(std::string(Etat) + Regles + "PareFeuJournal\t*\t=>\t1\tligne\n");
  ASSERT_EQ(SendMessageA(Element(IdRegles), LB_GETCOUNT, 0, 0), 2);
  // A text that fills its column keeps one space before the next.
  EXPECT_EQ(Ligne(IdRegles, 0), "1  Bloquer  Entrant TCP  1000-2000 web.exe < 192.168.1.0/24:1000-2000");
  EXPECT_EQ(Ligne(IdRegles, 1).substr(0, 26), "(2) Autoriser Sortant Tous");
  EXPECT_EQ(SendMessageA(Element(IdJournal), LB_GETCOUNT, 0, 0), 40);
  EXPECT_NE(LireFichier(Journal).find("PareFeuJournal\t61\t64\n"), std::string::npos);
  EXPECT_EQ(LireFichier(Journal).find("PareFeuJournal\t60\t"), std::string::npos);
  EXPECT_EQ(Texte(EtatPareFeu()->etat),
            "Pare-feu actif  -  entrant : autorisé ; sortant : bloqué sauf règle ; 2 règle(s), 5 échange(s) suivi(s)");
  EXPECT_EQ(SendMessageA(Element(10), BM_GETCHECK, 0, 0), BST_CHECKED);  // strict: outgoing blocked
  EXPECT_EQ(SendMessageA(Element(11), BM_GETCHECK, 0, 0), BST_CHECKED);
  // Selecting a row by message raises no LBN_SELCHANGE, so the notification a user's click would
  // cause is sent by hand.
  SendMessageA(Element(IdRegles), LB_SETCURSEL, 0, 0);
  SendMessageA(f, WM_COMMAND, MAKEWPARAM(IdRegles, LBN_SELCHANGE), reinterpret_cast<LPARAM>(Element(IdRegles)));
  EXPECT_EQ(Texte(Element(IdAdresse)), "192.168.1.0/24");
  EXPECT_EQ(Texte(Element(IdPortLocal)), "1000-2000");
  EXPECT_EQ(Texte(Element(IdProgramme)), "web.exe");
  EXPECT_EQ(Texte(Element(IdNote)), "club");
  EXPECT_EQ(SendMessageA(Element(IdAction), CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Texte(EtatPareFeu()->message), "Règle 1 : a décidé 42 fois.");
}

TEST_F(FenetrePareFeu, CommandsAreSentAsBuiltAndARefusedFieldSendsNothing) {
  Ouvrir(std::string(Etat) + Regles + "PareFeuCommande\t*\t=>\t1\tFait.\n");
  SetWindowTextA(Element(IdPortLocal), "Tous");
  SetWindowTextA(Element(IdNote), "le serveur du club");
  SendMessageA(Element(IdActive), BM_SETCHECK, BST_UNCHECKED, 0);
  Cliquer(IdAjouter);
  // The 200 at the end is the size of the answer buffer passed with the command.
  EXPECT_NE(LireFichier(Journal).find("PareFeuCommande\tajouter autoriser entrant tcp port Tous inactif note le serveur "
                                      "du club\t200\n"),
            std::string::npos);
  EXPECT_EQ(Texte(EtatPareFeu()->message), "Fait.");
  SetWindowTextA(Element(IdProgramme), "web.exe inactif");
  // The journal is removed so that the count below covers only the refused click.
  DeleteFileA(Journal.c_str());
  Cliquer(IdAjouter);
  EXPECT_EQ(Occurrences(LireFichier(Journal), "PareFeuCommande"), 0u);
  EXPECT_EQ(Texte(EtatPareFeu()->message), "Le champ « Programme (exemple : web.exe) » ne peut pas contenir d'espace.");
  // No rule chosen.
  SendMessageA(Element(IdRegles), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  Cliquer(IdMonter);
  EXPECT_EQ(Texte(EtatPareFeu()->message), "Choisissez d'abord une règle dans la liste.");
  // "Monter" on rule 1 accepted: nothing is selected then.
  SendMessageA(Element(IdRegles), LB_SETCURSEL, 0, 0);
  // The list is refilled with row 0 kept, then the selection moves to row 0 - 1 = -1, which
  // LB_SETCURSEL treats as clearing it.
  Cliquer(IdMonter);
  EXPECT_NE(LireFichier(Journal).find("PareFeuCommande\tmonter 1\t200\n"), std::string::npos);
  EXPECT_EQ(SendMessageA(Element(IdRegles), LB_GETCURSEL, 0, 0), LB_ERR);
  // BM_SETCHECK changes the box without a click, so the state comes first and the click then reads
  // it as "non".
  SendMessageA(Element(11), BM_SETCHECK, BST_UNCHECKED, 0);
  Cliquer(11);
  EXPECT_NE(LireFichier(Journal).find("PareFeuCommande\tping non\t200\n"), std::string::npos);
}

TEST(ProgrammePareFeu, DoesNotStartWithoutThePlatformLibrary) {
  // A child process inherits the environment, so the variable is set just before the launch and
  // removed right after it, before other tests can see it.
  SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", "1");
  std::string ligne = "\"" QUILOR_BIN_DIR "/parefeu.exe\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  BOOL lance = CreateProcessA(nullptr, &ligne[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", nullptr);
  // Both outcomes are accepted: the launch itself fails, or the process ends within ten seconds
  // with a non-zero code. In either case no window of the class may exist.
  if (lance) {
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_NE(code, 0u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  EXPECT_EQ(FindWindowA("PareFeu", nullptr), nullptr);
}

}  // namespace
