// parametres under Wine with the stand-in platform library: in-process for the window, and as
// its own process where two copies meet.
#include "parametres.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "commun.h"
#include "test/fenetre.h"

namespace {

// Fixture holds the answers scripted for the platform library and Journal receives the calls made
// to it; SetUp passes both paths through the environment.
const std::string Fixture = Temporaire("parametres_test_fixture.txt");
const std::string Journal = Temporaire("parametres_test_journal.txt");

// The profile functions look for a bare file name in the Windows directory, so this is the file
// the program reads and writes.
std::string CheminIni() {
  char d[MAX_PATH];
  GetWindowsDirectoryA(d, sizeof d);
  return std::string(d) + "\\quilor.ini";
}

// The prefix's quilor.ini kept aside for the test and put back after it.
class Reglages : public ::testing::Test {
 protected:
  std::string ini = CheminIni(), copie = CheminIni() + ".essai";
  // The journal is deleted so that counted calls belong to this test alone. The environment
  // variables are also inherited by the processes a test starts, which therefore follow the same
  // fixture.
  void SetUp() override {
    CopyFileA(ini.c_str(), copie.c_str(), FALSE);
    DeleteFileA(Journal.c_str());
    SetEnvironmentVariableA("QUILOR_STANDIN", Fixture.c_str());
    SetEnvironmentVariableA("QUILOR_STANDIN_LOG", Journal.c_str());
  }
  // Closes the window that a failed assertion may have left open, since the next test would find
  // it by its class. One test puts a directory in the place of quilor.ini; it must go before the
  // copy can be put back, and on an ordinary file RemoveDirectoryA simply fails.
  void TearDown() override {
    HWND f = FindWindowA("Parametres", nullptr);
    if (f && IsWindow(f)) DestroyWindow(f);
    Pomper(30);
    RemoveDirectoryA(ini.c_str());
    CopyFileA(copie.c_str(), ini.c_str(), FALSE);
    DeleteFileA(copie.c_str());
  }
  void Fixer(const std::string &texte) { EcrireFichier(Fixture, texte); }
  // The default "?" tells a key that was not written from one written empty.
  std::string Ini(const char *section, const char *cle) {
    char v[64];
    GetPrivateProfileStringA(section, cle, "?", v, sizeof v, "quilor.ini");
    return v;
  }
};

HWND Element(int id) { return GetDlgItem(EtatParametres()->fenetre, id); }
std::string Texte(HWND f) {
  char b[512];
  GetWindowTextA(f, b, sizeof b);
  return b;
}
std::string Ligne(HWND liste, int i) {
  char b[512] = "";
  SendMessageA(liste, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
  return b;
}
// Sends the command straight to the window procedure and returns once it has been handled; if the
// command opens a message box, that is after the box is answered.
void Cliquer(int id) { SendMessageA(EtatParametres()->fenetre, WM_COMMAND, static_cast<WPARAM>(id), 0); }

// Clicks id while another thread answers the box captioned titre with bouton; its text.
std::string CliquerEtRepondre(int id, const char *titre, int bouton) {
  std::string vu;
  // The answering thread has to start before the click, which blocks this thread inside the modal
  // box. The join comes before vu is read.
  std::thread t([&] { vu = Repondre(titre, bouton); });
  Cliquer(id);
  t.join();
  return vu;
}

// Starts from values that need correcting: the unknown keyboard "xx" becomes the first choice and
// 63 becomes 75 %. Each click then moves one step, so the saved values differ from those read.
TEST_F(Reglages, ReadsTheIniAndSavesEveryKeyThenApplies) {
  Fixer("QlrLuminosite\t-1\t=>\t-1\n");
  WritePrivateProfileStringA("Radio", "Indicatif", "F4QLR", "quilor.ini");
  WritePrivateProfileStringA("Systeme", "Clavier", "xx", "quilor.ini");
  WritePrivateProfileStringA("Son", "VolumeMorse", "63", "quilor.ini");
  WritePrivateProfileStringA("Bureau", "Barre", "Gauche", "quilor.ini");
  WritePrivateProfileStringA("Systeme", "Fond", "bleu", "quilor.ini");
  WritePrivateProfileStringA("Systeme", "Langue", "fr", "quilor.ini");
  HWND f = OuvrirParametres(GetModuleHandleA(nullptr), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Texte(Element(10)), "F4QLR");
  EXPECT_EQ(Texte(Element(20)), "Français (AZERTY)");
  EXPECT_EQ(Texte(Element(71)), "Volume du morse : 75 %");
  EXPECT_EQ(Texte(Element(60)), "Programmes à gauche");
  EXPECT_EQ(Texte(Element(21)), "QUILOR (choix des fonds : bientôt)");
  EXPECT_FALSE(IsWindowEnabled(Element(21)));
  EXPECT_FALSE(IsWindowEnabled(EtatParametres()->luminosite));
  Cliquer(70);  // QUILOR
  Cliquer(71);  // 100
  Cliquer(20);  // ch
  Cliquer(61);  // oui
  // Typed text is saved as it stands, in lower case.
  SetWindowTextA(Element(11), "jn36bm");
  EXPECT_EQ(CliquerEtRepondre(1, "Paramètres", IDOK), "Les réglages sont enregistrés et appliqués.");
  EXPECT_EQ(Ini("Radio", "Indicatif"), "F4QLR");
  EXPECT_EQ(Ini("Radio", "Locator"), "jn36bm");
  EXPECT_EQ(Ini("Systeme", "Clavier"), "ch");
  EXPECT_EQ(Ini("Bureau", "Barre"), "gauche");
  EXPECT_EQ(Ini("Bureau", "NomsDansLaBarre"), "oui");
  EXPECT_EQ(Ini("Son", "Demarrage"), "QUILOR");
  EXPECT_EQ(Ini("Son", "VolumeMorse"), "100");
  EXPECT_EQ(Ini("Systeme", "Langue"), "fr");
  // The background is shown but is not among the saved keys, so its value survives the save.
  EXPECT_EQ(Ini("Systeme", "Fond"), "bleu");
  EXPECT_EQ(Occurrences(LireFichier(Journal), "QlrActualiser\n"), 1u);
  EXPECT_TRUE(IsWindow(f));  // the language did not change
  DestroyWindow(f);
}

TEST_F(Reglages, AFailedSaveAppliesNothingAndWarns) {
  Fixer("");
  HWND f = OuvrirParametres(GetModuleHandleA(nullptr), 0);
  ASSERT_NE(f, nullptr);
  Cliquer(101);  // English: no restart may follow
  // A directory with the file's name makes every write fail; the file has to go first for the
  // directory to be created.
  DeleteFileA(ini.c_str());
  ASSERT_TRUE(CreateDirectoryA(ini.c_str(), nullptr));
  EXPECT_EQ(CliquerEtRepondre(1, "Paramètres", IDOK),
            "Les réglages n'ont pas pu être enregistrés : quilor.ini ne peut pas être écrit.");
  EXPECT_EQ(Occurrences(LireFichier(Journal), "QlrActualiser"), 0u);
  EXPECT_EQ(EtatParametres()->relancer, 0);
  EXPECT_EQ(EtatParametres()->langue, 1);
  // Gives a WM_CLOSE posted by mistake the time to arrive before the window is checked.
  Pomper(50);
  EXPECT_TRUE(IsWindow(f));
  DestroyWindow(f);
}

// Fields 52 and 56 hold the bytes done and the total, 3000000000 of 4000000000, hence 750 per
// mille. The word depannage in the reply to rendezvous sets the lock, which disables box 43 and
// changes the text of box 50.
TEST_F(Reglages, UpdatesTabShowsADownloadHalfDone) {
  Fixer("MajInfo\t=>\t1\t4=2\t16=1\t12=1\t24=41\t32=42\t52=3000000000\t56=4000000000\t60=5\t64=5\t68=2.1\t100=2.2\t"
        "352=https://maj.example/\n"
        "MajHistorique\t1\t=>\t1\tRévision 41 installée\n"
        "MajCommande\trendezvous\t=>\t1\tmises à jour depannage\n");
  HWND f = OuvrirParametres(GetModuleHandleA(nullptr), 1);
  ASSERT_NE(f, nullptr);
  Parametres *p = EtatParametres();
  EXPECT_EQ(Texte(p->version), "Version en service : 2.1, révision 41 (version du support de démarrage)");
  EXPECT_EQ(Texte(p->etat), "Disponible : version 2.2 (révision 42)");
  EXPECT_EQ(Texte(p->progres), "Téléchargement : 2929687 Ko sur 3906250 Ko (fichier 5 sur 5)");
  EXPECT_EQ(p->dernierPourMille, 750);
  EXPECT_FALSE(IsWindowEnabled(Element(40)));
  EXPECT_TRUE(IsWindowEnabled(Element(48)));
  EXPECT_EQ(Texte(Element(48)), "Annuler l'opération en cours");
  EXPECT_EQ(Texte(Element(44)), "https://maj.example/");
  EXPECT_EQ(p->verrou, 1);
  EXPECT_FALSE(IsWindowEnabled(Element(43)));
  // The 40 are bytes, not letters: the text has 36 characters and its four accented ones take two
  // bytes each in UTF-8.
  EXPECT_EQ(Texte(Element(50)).substr(0, 40), "téléchargées seules ; mode dépannage");
  // Busy: the history is not read.
  EXPECT_EQ(SendMessageA(Element(46), LB_GETCOUNT, 0, 0), 0);
  // The style bit is read because the main window itself is not shown here, and IsWindowVisible
  // would answer no for its children whatever the tab.
  EXPECT_TRUE(GetWindowLongPtrA(Element(40), GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(GetWindowLongPtrA(Element(10), GWL_STYLE) & WS_VISIBLE);
  Cliquer(30);
  EXPECT_FALSE(GetWindowLongPtrA(Element(40), GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(GetWindowLongPtrA(Element(10), GWL_STYLE) & WS_VISIBLE);
  DestroyWindow(f);
}

TEST_F(Reglages, AScriptedEngineProposesTheRestartExactlyOnce) {
  // Creation reads one record (the address) and tab 0 is in front, so a tick refreshes only when
  // the engine's slow answer spends the budget on a new phase, or when it stops; each refresh
  // reads the next record.
  Fixer("MajInfo\t=>\t1\t4=0\t16=1\n"
        "MajInfo\t=>\t1\t4=1\t16=1\n"
        "MajInfo\t=>\t1\t4=2\t16=1\t56=100\t52=50\n"
        "MajInfo\t=>\t1\t4=3\t16=1\n"
        "MajInfo\t=>\t1\t4=0\t16=1\t36=42\t720=1\n"
        "MajAvance\t=>\t1 attendre=45\nMajAvance\t=>\t2 attendre=45\nMajAvance\t=>\t3 attendre=45\n"
        "MajAvance\t=>\t0\n");
  int propositions = 0;
  bool fini = false;
  std::string texte;
  // Keeps watching after the first answer, so that a second proposal would be counted too.
  std::thread t([&] {
    while (!fini) {
      std::string vu = Repondre("Mise à jour", IDNO, 100);
      if (!vu.empty()) {
        propositions++;
        texte = vu;
      }
    }
  });
  HWND f = OuvrirParametres(GetModuleHandleA(nullptr), 0);
  ASSERT_NE(f, nullptr);
  // The timer runs inside this call, and so does the box that the other thread answers.
  Pomper(1500);
  fini = true;
  t.join();
  EXPECT_EQ(propositions, 1);
  EXPECT_EQ(texte.find("La mise à jour est téléchargée et vérifiée."), 0u);
  DestroyWindow(f);
}

TEST_F(Reglages, MissingFunctionsTabGroupsByNameAndTheConsentFollowsThePlatform) {
  // The two entries differ in case and arrive mention first; the list must show one header, then
  // the stop.
  Fixer("QlrManque\t1\t=>\t1\tGetDpi\tcitation\t1\tnotes.exe\n"
        "QlrManque\t2\t=>\t1\tgetdpi\tappel\t3\tlecteur.exe\n"
        "QlrReleve\taccord\t=>\t1\nQlrReleve\taccord non\t=>\t0\n");
  HWND f = OuvrirParametres(GetModuleHandleA(nullptr), 2);
  ASSERT_NE(f, nullptr);
  HWND liste = Element(51);
  ASSERT_EQ(SendMessageA(liste, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(Ligne(liste, 0), "GetDpi");
  EXPECT_EQ(Ligne(liste, 1), "      l'a arrêté 3 fois :  lecteur.exe");
  EXPECT_EQ(Ligne(liste, 2), "      citée, pas appelée :  notes.exe");
  EXPECT_TRUE(IsWindowEnabled(Element(52)));
  EXPECT_EQ(SendMessageA(Element(96), BM_GETCHECK, 0, 0), BST_CHECKED);
  // Withdrawing refused: the box goes back to what the platform says.
  SendMessageA(Element(96), BM_SETCHECK, BST_UNCHECKED, 0);
  Cliquer(96);
  EXPECT_EQ(SendMessageA(Element(96), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_NE(LireFichier(Journal).find("QlrReleve\taccord non\t0\nQlrReleve\taccord\t0\n"), std::string::npos);
  DestroyWindow(f);
  // The window opened next reads its answers from the rewritten fixture, here without any entry or
  // consent.
  Fixer("");
  f = OuvrirParametres(GetModuleHandleA(nullptr), 2);
  EXPECT_EQ(Ligne(Element(51), 0),
            "(rien : aucun logiciel lancé n'a demandé une fonction que le système n'offre pas)");
  EXPECT_FALSE(IsWindowEnabled(Element(52)));
  EXPECT_EQ(SendMessageA(Element(96), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  DestroyWindow(f);
}

// Starts bin/parametres.exe with its arguments; its exit code, or -1 when it did not end in time.
DWORD Programme(const char *arguments, DWORD attente) {
  std::string ligne = std::string("\"" QUILOR_BIN_DIR "/parametres.exe\" ") + arguments;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // 1000 marks a program that could not be started, apart from the exit codes 0 and 1 of
  // ExecuterParametres.
  if (!CreateProcessA(nullptr, &ligne[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 1000;
  DWORD code = static_cast<DWORD>(-1);
  // The unsigned difference of tick counts stays right when the counter wraps. Messages are pumped
  // during the wait because the first copy's window belongs to this thread and must answer the
  // second copy's calls.
  DWORD debut = GetTickCount();
  while (WaitForSingleObject(pi.hProcess, 10) == WAIT_TIMEOUT && GetTickCount() - debut < attente) Pomper(10);
  GetExitCodeProcess(pi.hProcess, &code);
  if (code == STILL_ACTIVE) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

// The second copy posts command 30 + 1 to the first window and returns 0 without opening its own;
// the pumping afterwards delivers that command.
TEST_F(Reglages, ASecondCopyHandsItsTabToTheFirstAndExits) {
  Fixer("");
  HWND f = OuvrirParametres(GetModuleHandleA(nullptr), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Programme("maj", 10000), 0u);
  Pomper(100);
  EXPECT_EQ(EtatParametres()->onglet, 1);
  DestroyWindow(f);
}

// Every top-level window of class Parametres, with the process that owns it.
BOOL CALLBACK Compter(HWND f, LPARAM l) {
  char classe[32];
  GetClassNameA(f, classe, sizeof classe);
  if (strcmp(classe, "Parametres") == 0) reinterpret_cast<std::vector<HWND> *>(l)->push_back(f);
  // TRUE keeps the enumeration going, so that several windows would all be counted.
  return TRUE;
}

// The program runs in this thread until its window closes, so another thread has to operate it.
TEST_F(Reglages, ALanguageChangeLeavesExactlyOneWindowInTheNewProcess) {
  Fixer("QlrLancer\tparametres.exe\t*\t=>\t1 demarrer\n");
  WritePrivateProfileStringA("Systeme", "Langue", "fr", "quilor.ini");
  std::thread t([] {
    // Until the window exists, then the language button and the save.
    HWND f = nullptr;
    for (int i = 0; i < 200 && !f; i++, Sleep(20)) f = FindWindowA("Parametres", nullptr);
    // The commands are posted, in this order, so that the thread is free to answer the box the
    // save opens.
    PostMessageA(f, WM_COMMAND, 101, 0);
    PostMessageA(f, WM_COMMAND, 1, 0);
    Repondre("Paramètres", IDOK);
  });
  EXPECT_EQ(ExecuterParametres(GetModuleHandleA(nullptr), "", SW_SHOW), 0);
  t.join();
  EXPECT_EQ(Ini("Systeme", "Langue"), "en");
  std::vector<HWND> fenetres;
  // Waits up to 300 times 20 ms, or 6 seconds, for the new process to show its window.
  for (int i = 0; i < 300 && fenetres.empty(); i++) {
    Sleep(20);
    EnumWindows(Compter, reinterpret_cast<LPARAM>(&fenetres));
  }
  // Leaves time for an unwanted second window, then counts afresh, as Compter adds to what the
  // list holds.
  Sleep(300);
  fenetres.clear();
  EnumWindows(Compter, reinterpret_cast<LPARAM>(&fenetres));
  ASSERT_EQ(fenetres.size(), 1u);
  DWORD processus = 0;
  GetWindowThreadProcessId(fenetres[0], &processus);
  EXPECT_NE(processus, GetCurrentProcessId());
  // The handle is taken before the close request, while the process surely exists, and waiting on
  // it keeps the new copy from outliving the test.
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, processus);
  PostMessageA(fenetres[0], WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(h, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(h);
}

}  // namespace
