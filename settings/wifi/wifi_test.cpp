// wifi under Wine with a stand-in radio whose slow calls wait for the test.
#include "wifi.h"

#include <gtest/gtest.h>

#include <string>

#include "commun.h"
#include "test/fenetre.h"

namespace {

const std::string Fixture = Temporaire("wifi_test_fixture.txt");
const std::string Journal = Temporaire("wifi_test_journal.txt");

// Two networks, the second with an empty name, and a connect call that waits for the event
// essai-wifi.
const char Radio[] =
    "QlrWifiEtat\t=>\t1\tRadio prête.\n"
    "QlrWifiCherche\t=>\t2\n"
    "QlrWifiReseau\t0\t=>\t7\tMaison\t-48\t6\n"
    "QlrWifiReseau\t1\t=>\t0\t\t-80\t1\n"
    "QlrWifiConnecte\t*\t*\t=>\t1 attendre=essai-wifi\tConnecté à « Maison ».\n";

void Fixer(const std::string &texte) { FixerDoublure(Fixture, texte, Journal); }

// Messages must be pumped during the wait, because the busy flag falls when the window handles the
// job's end message. It gives up after 500 rounds.
void AttendreLibre(void) {
  for (int i = 0; i < 500 && EtatWifi()->travail.occupe; i++) Pomper(10);
}

// Calls the loop's function directly, so the connection has been started or refused by the time
// this returns.
void Entree(HWND champ) {
  MSG m = {};
  m.hwnd = champ;
  m.message = WM_KEYDOWN;
  m.wParam = VK_RETURN;
  TraiterMessageWifi(&m);
}

// Looks at all n bytes, since a string emptied by its first byte could still hold the rest of the
// password.
bool Zero(const char *p, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (p[i]) return false;
  return true;
}

TEST(FenetreWifi, ThePasswordReachesThePlatformOnlyAndIsWipedAfterTheCall) {
  Fixer(Radio);
  // Manual reset and not signalled, so the connect call stays blocked until SetEvent and the busy
  // state can be examined.
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, "essai-wifi");
  HWND f = OuvrirWifi(GetModuleHandleA(nullptr));
  ASSERT_NE(f, nullptr);
  Wifi *w = EtatWifi();
  AttendreLibre();
  EXPECT_EQ(w->nombre, 2);
  EXPECT_STREQ(w->etat, "2 réseaux trouvés.");
  HWND mdp = GetDlgItem(f, IdMotDePasse);
  SetWindowTextA(mdp, "secret");
  // The end of the scan selected row 0, so Enter connects to Maison without a choice in the list.
  Entree(mdp);
  EXPECT_EQ(w->travail.occupe, 1);
  EXPECT_EQ(TexteFenetre(mdp), u"");
  EXPECT_STREQ(w->etat, "Connexion à « Maison »...");
  Entree(mdp);  // busy: nothing
  Sleep(200);
  SetEvent(e);
  AttendreLibre();
  std::string j = LireFichier(Journal);
  // One logged call proves that the second Enter, sent while the job was busy, started nothing.
  EXPECT_EQ(Occurrences(j, "QlrWifiConnecte\tMaison\tsecret\t220\n"), 1u);
  EXPECT_TRUE(Zero(w->motDePasse, sizeof w->motDePasse));
  EXPECT_STREQ(w->etat, "Connecté à « Maison ».");
  // A hidden network asks for its name.
  SendMessageA(GetDlgItem(f, IdReseaux), LB_SETCURSEL, 1, 0);
  SendMessageA(f, WM_COMMAND, IdConnecter, 0);
  EXPECT_STREQ(w->etat, "Réseau caché : tapez son nom dans « Réseau caché ».");
  DestroyWindow(f);
  Pomper(20);
  CloseHandle(e);
}

TEST(FenetreWifi, ClosingWhileTheCallWaitsLetsTheJobEndAndWipeThePassword) {
  Fixer(Radio);
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, "essai-wifi");
  // CreateEventA opens an existing event of that name with its state unchanged, so a signal left
  // by an earlier user must be cleared.
  ResetEvent(e);
  HWND f = OuvrirWifi(GetModuleHandleA(nullptr));
  Wifi *w = EtatWifi();
  AttendreLibre();
  SetWindowTextA(GetDlgItem(f, IdMotDePasse), "secret");
  SendMessageA(f, WM_COMMAND, IdConnecter, 0);
  ASSERT_EQ(w->travail.occupe, 1);
  DestroyWindow(f);
  EXPECT_FALSE(IsWindow(f));
  EXPECT_FALSE(Zero(w->motDePasse, sizeof w->motDePasse));  // still the job's
  SetEvent(e);
  // With the window destroyed no end message can clear the flag, so the wait is on the job itself.
  AttendreTravail(&w->travail);
  EXPECT_TRUE(Zero(w->motDePasse, sizeof w->motDePasse));
  CloseHandle(e);
  MSG m;
  // Takes the quit message posted by WM_DESTROY off the queue, so later pumping in this process
  // does not meet it.
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST(ProgrammeWifi, TheRadioTestTakesAllTheDigitsAndClosingDuringAScanExitsCleanly) {
  Fixer("QlrWifiEtat\t=>\t1\tRadio prête.\nQlrWifiCherche\t=>\t1 attendre=essai-scan\n"
        "QlrWifiReseau\t0\t=>\t1\tMaison\t-48\t6\n");
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, "essai-scan");
  std::string ligne = "\"" QUILOR_BIN_DIR "/wifi.exe\" radio-essai COM12";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessA(nullptr, &ligne[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HWND f = nullptr;
  for (int i = 0; i < 300 && !f; i++, Sleep(20)) f = FindWindowA("SansFil", nullptr);
  ASSERT_NE(f, nullptr);
  Sleep(200);
  PostMessageA(f, WM_COMMAND, IdFermer, 0);
  for (int i = 0; i < 500 && IsWindow(f); i++) Sleep(20);  // a loaded machine can take seconds
  EXPECT_FALSE(IsWindow(f));
  // The window is gone, but ExecuterWifi is waiting for its job and keeps the process alive until
  // the event is set.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 300), static_cast<DWORD>(WAIT_TIMEOUT));  // the scan still runs
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(e);
  std::string j = LireFichier(Journal);
  EXPECT_NE(j.find("QlrWifiRadioEssai\tCOM12\n"), std::string::npos);
  EXPECT_NE(j.find("QlrWifiCherche\t=>\t1\n"), std::string::npos);
}

}  // namespace
